// Drawing images with GDI (Win32): stretched DIBs, masked DIBs, alpha blending, layouts
// and effects.
#include "runtime/images/win32/gdi_surface.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "runtime/images/byte_reader.h"
#include "runtime/images/pixel_buffer.h"
#include "runtime/images/win32/image_services.h"

namespace tsl::images::win32 {
namespace {

// Recursive, so a thread already inside DrawImage can take the lock again without deadlocking.
std::recursive_mutex& DrawLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Width and height of a packed DIB's header (core or information header).
void HeaderSize(const std::uint8_t* info, int& w, int& h) {
  // Size 12 marks the core header with 16-bit fields; otherwise signed 32-bit fields are read and
  // a negative (top-down) height keeps only its magnitude, so -48 gives 48.
  if (LoadU32(info) == 12) {
    w = LoadU16(info + 4);
    h = LoadU16(info + 6);
  } else {
    w = LoadS32(info + 4);
    h = LoadS32(info + 8);
    if (h < 0) h = -h;
  }
}

// A 32-bit DIB section with its memory DC; the pixels are reachable for effects.
struct MemoryCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint8_t* bits = nullptr;
  int width = 0, height = 0;

  MemoryCanvas(HDC reference, int w, int h) : width(w), height(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // With 32 bits per pixel each row is exactly 4 * width bytes, which AlphaBlend and ApplyEffect
    // rely on when they index bits directly.
    bi.bmiHeader.biHeight = -h;  // top-down: row 0 first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    dc = CreateCompatibleDC(reference);
    bitmap = dc ? CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &p, nullptr, 0) : nullptr;
    bits = static_cast<std::uint8_t*>(p);
    // The previous bitmap is restored in the destructor first, since GDI will not delete a bitmap
    // still selected into a DC.
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~MemoryCanvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return bits != nullptr; }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
};

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Pixels are in blue, green, red order and the fourth byte is left untouched; lightened halves the
// distance to white, so 0 becomes 128 and 255 stays 255.
void ApplyEffect(MemoryCanvas& canvas, const DrawOptions& o) {
  // Makes batched GDI drawing reach the DIB memory before the loop reads it.
  GdiFlush();
  const std::size_t n = static_cast<std::size_t>(canvas.width) * canvas.height;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = canvas.bits + 4 * i;
    switch (o.effect) {
      case ImageEffect::kLightened:
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(128 + p[c] / 2);
        break;
      case ImageEffect::kGrey: {
        std::uint8_t y = static_cast<std::uint8_t>((p[2] * 30 + p[1] * 59 + p[0] * 11) / 100);
        p[0] = p[1] = p[2] = y;
        break;
      }
      case ImageEffect::kBrightnessContrast:
        // For a channel of 200 with contrast 50 and brightness 20: 72 * 150 / 100 = 108, plus 128
        // and 51 gives 287, clamped to 255.
        for (int c = 0; c < 3; ++c)
          p[c] = Clamp((p[c] - 128) * (100 + o.contrast) / 100 + 128 + o.brightness * 255 / 100);
        break;
      case ImageEffect::kNone: break;
    }
  }
}

// The rectangles the picture is drawn into for a layout.
std::vector<Rect> Placements(const Image& image, const RECT& r, const DrawOptions& o) {
  const int w = image.width(), h = image.height();
  std::vector<Rect> out;
  // Centred splits the spare room evenly: a 40-wide picture in a 100-wide rectangle starts 30 in,
  // and a larger picture gets a negative offset and overhangs both sides.
  switch (o.layout) {
    case ImageLayout::kFill:
      if (o.own_size) out.push_back({r.left, r.top, r.left + w, r.top + h});
      else out.push_back({r.left, r.top, r.right, r.bottom});
      break;
    case ImageLayout::kCentred: {
      const int x = r.left + (r.right - r.left - w) / 2, y = r.top + (r.bottom - r.top - h) / 2;
      out.push_back({x, y, x + w, y + h});
      break;
    }
    case ImageLayout::kTiled:
      // Tiles step by the picture's size and may overhang: in a 100-wide rectangle with width 40
      // they start at 0, 40 and 80. A zero size would never advance, hence the break.
      if (w <= 0 || h <= 0) break;
      for (int y = r.top; y < r.bottom; y += h)
        for (int x = r.left; x < r.right; x += w) out.push_back({x, y, x + w, y + h});
      break;
  }
  return out;
}

}  // namespace

void GdiSurface::StretchDib(const std::uint8_t* info, const std::uint8_t* bits, const Rect& dst) {
  int w = 0, h = 0;
  HeaderSize(info, w, h);
  // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
  SetStretchBltMode(m_dc, COLORONCOLOR);
  StretchDIBits(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), 0, 0, w, h, bits,
                reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS, SRCCOPY);
}

// The mask is white where the picture is transparent: AND-ing it keeps the background
// there and clears the rest, and OR-ing a copy of the picture whose transparent pixels
// are black paints the visible pixels.
void GdiSurface::StretchDibMasked(const std::uint8_t* info, const std::uint8_t* bits, const PixelBuffer& mask,
                                  const Rect& dst) {
  int w = 0, h = 0;
  HeaderSize(info, w, h);
  const int bpp = LoadU16(info + 14);
  std::unique_ptr<PixelBuffer> copy = PixelBuffer::Create(w, h, 32);
  // Depths other than 8 and 32, or a failed copy, fall back to a plain stretch without
  // transparency.
  if (!copy || (bpp != 8 && bpp != 32)) return StretchDib(info, bits, dst);
  // Source rows are padded to four bytes: 10 pixels at 8 bits take (80 + 31) / 32 * 4 = 12 bytes.
  const std::size_t stride = static_cast<std::size_t>(((w * bpp + 31) / 32) * 4);
  // A used-colours count of zero means 256; the palette follows the header, whose size is its
  // first field, and indices past it give black.
  const std::uint32_t colours = LoadU32(info + 32) ? LoadU32(info + 32) : 256;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = bits + static_cast<std::size_t>(h - 1 - y) * stride;
    const std::uint8_t* m = mask.Row(y);
    std::uint8_t* out = copy->Row(y);
    for (int x = 0; x < w; ++x) {
      // One mask bit per pixel, most significant bit first: pixel 10 is bit 0x20 of byte 1.
      if (m[x / 8] & (0x80 >> (x % 8))) continue;  // transparent: stays black
      std::uint32_t c;
      if (bpp == 8) c = src[x] < colours ? LoadU32(info + LoadU32(info) + 4 * src[x]) : 0;
      else c = LoadU32(src + 4 * x);
      StoreU32(out + 4 * x, c & 0xFFFFFF);
    }
  }
  SetStretchBltMode(m_dc, COLORONCOLOR);
  // The mask's colour table maps 0 to black and 1 to white.
  StretchDIBits(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), 0, 0, w, h, mask.bits(),
                reinterpret_cast<const BITMAPINFO*>(mask.info()), DIB_RGB_COLORS, SRCAND);
  // ORing adds nothing where the copy is black, so masked pixels keep the background the AND pass
  // left.
  StretchDIBits(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), 0, 0, w, h, copy->bits(),
                reinterpret_cast<const BITMAPINFO*>(copy->info()), DIB_RGB_COLORS, SRCPAINT);
}

void GdiSurface::AlphaBlend(const PixelBuffer& pixels, const Rect& dst) {
  MemoryCanvas src(m_dc, pixels.width(), pixels.height());
  if (!src.ok()) return;
  for (int y = 0; y < pixels.height(); ++y)
    std::copy_n(pixels.Row(y), static_cast<std::size_t>(pixels.width()) * 4,
                src.bits + static_cast<std::size_t>(y) * pixels.width() * 4);
  // AC_SRC_ALPHA blends by each pixel's own alpha, which GDI expects premultiplied into the colour
  // channels.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), src.dc, 0, 0, pixels.width(),
                pixels.height(), blend);
}

void DrawImage(HDC dc, Image& image, const RECT& rect, const DrawOptions& options) {
  std::lock_guard<std::recursive_mutex> hold(DrawLock());
  // Animated pictures play on enabled controls and rest on their first frame otherwise.
  image.Animate(options.effect != ImageEffect::kLightened);
  // Animation is set before this check, so even empty images or empty rectangles switch between
  // playing and resting.
  if (image.is_empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  std::vector<Rect> places = Placements(image, rect, options);
  if (IsPrinterDc(dc)) PassNameToPrinter(dc, image);
  // Centred and tiled placements can overhang rect, so they are clipped to it inside a saved DC
  // state that is restored afterwards.
  const bool clip = options.layout != ImageLayout::kFill;
  if (options.effect == ImageEffect::kNone) {
    const int saved = clip ? SaveDC(dc) : 0;
    if (clip) IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    GdiSurface surface(dc);
    for (const Rect& r : places) image.Draw(surface, r);
    if (clip) RestoreDC(dc, saved);
    return;
  }
  // Effects are computed on a copy of the destination with the picture drawn into it.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  MemoryCanvas canvas(dc, w, h);
  if (!canvas.ok()) return;
  // Copying the destination in first lets masked and blended pictures combine with the real
  // background before the effect is applied.
  BitBlt(canvas.dc, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  GdiSurface surface(canvas.dc);
  for (Rect r : places) {
    // Shifting by rect's top left moves placements onto the canvas, whose bounds clip any
    // overhang.
    r.left -= rect.left, r.right -= rect.left, r.top -= rect.top, r.bottom -= rect.top;
    image.Draw(surface, r);
  }
  ApplyEffect(canvas, options);
  // The whole rectangle goes back with the effect applied, background included.
  BitBlt(dc, rect.left, rect.top, w, h, canvas.dc, 0, 0, SRCCOPY);
}

HBITMAP MakePictureBitmap(HDC dc, Image& image) {
  if (image.is_empty() || image.width() <= 0 || image.height() <= 0) return nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, image.width(), image.height());
  if (!mem || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (mem) DeleteDC(mem);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all{0, 0, image.width(), image.height()};
  // Transparent parts of the picture come out white.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawImage(mem, image, all);
  // Deselected before the DC is deleted so the caller gets a bitmap held by no DC.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bitmap;
}

HBITMAP MakeImageBitmap(HDC dc, Image& image) {
  if (image.is_empty() || image.width() <= 0 || image.height() <= 0) return nullptr;
  // A metafile's bitmap is its mask: it draws only part of its rectangle.
  if (image.Kind() == DrawKind::kMetafile || image.Kind() == DrawKind::kEnhancedMetafile)
    return MakeMaskByPlaying(dc, image);
  // Pictures drawn through a transparency mask (GIF) give that mask.
  if (std::unique_ptr<PixelBuffer> mask = image.MakeTransparencyMask())
    return MakeMaskBitmap(dc, *mask, image.width(), image.height());
  return MakePictureBitmap(dc, image);
}

}  // namespace tsl::images::win32
