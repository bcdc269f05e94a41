// Image services of the Win32 side: drawing descriptors, colour and palette adaptation,
// the clipboard, played masks and the printer's name record.
#include "runtime/images/win32/image_services.h"

#include <cstring>
#include <vector>

#include "runtime/images/pixel_buffer.h"
#include "runtime/images/win32/gdi_surface.h"

namespace tsl::images::win32 {

bool FillDrawingDescriptor(HDC dc, Image& image, DrawingDescriptor& d) {
  // Resets the descriptor first, so a false return never leaves a stale handle or owned flag
  // behind.
  d = DrawingDescriptor{};
  if (image.is_empty()) return false;
  // An image that describes itself supplies its handle, or an owned copy; a description with a
  // zero handle still counts as failure.
  if (image.Describe(d)) return d.handle != 0;
  // Only bitmap images are rendered into a new device bitmap; any other kind without a description
  // gives false.
  if (image.Kind() != DrawKind::kBitmap) return false;
  HBITMAP bitmap = MakePictureBitmap(dc, image);
  if (!bitmap) return false;
  d.kind = DrawKind::kBitmap;
  d.handle = reinterpret_cast<std::uintptr_t>(bitmap);
  // Tells ReleaseDrawingDescriptor to delete the bitmap made here.
  d.owned = true;
  return true;
}

void ReleaseDrawingDescriptor(DrawingDescriptor& d) {
  // Unowned handles belong to the image and are left alone; an owned handle of any other kind is
  // only cleared.
  if (d.owned && d.handle) {
    if (d.kind == DrawKind::kIcon) DestroyIcon(reinterpret_cast<HICON>(d.handle));
    else if (d.kind == DrawKind::kBitmap) DeleteObject(reinterpret_cast<HBITMAP>(d.handle));
  }
  // Clearing the descriptor makes a second release do nothing.
  d = DrawingDescriptor{};
}

void AdaptToDeviceColours(HDC dc, Image& image) {
  // COLORREF values are 0x00BBGGRR, as the image takes them.
  image.AdaptToColours(GetTextColor(dc), GetBkColor(dc));
}

void AdaptToPalette(Image& image, HPALETTE palette) {
  if (!palette) return;
  // Called with a count of 0 and no buffer, GetPaletteEntries answers the number of entries in the
  // palette.
  const UINT n = GetPaletteEntries(palette, 0, 0, nullptr);
  // A palette with no entries or more than 256 leaves the image unchanged.
  if (n == 0 || n > 256) return;
  std::vector<PALETTEENTRY> entries(n);
  GetPaletteEntries(palette, 0, n, entries.data());
  std::vector<std::uint32_t> colours;
  for (const PALETTEENTRY& e : entries)
    colours.push_back((static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue);
  image.AdaptToPalette(colours);
}

bool SystemClipboard::PutDib(const std::uint8_t* packed, std::size_t size) {
  // Clipboard data must be movable global memory.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(p, packed, size);
  GlobalUnlock(block);
  // Once SetClipboardData succeeds, the system owns the block; it is freed here only on failure.
  if (!SetClipboardData(CF_DIB, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

bool SystemClipboard::PutEnhancedMetafile(HENHMETAFILE metafile) {
  // On failure the handle stays with the caller, which is why CopyToClipboard deletes its copy.
  return metafile && SetClipboardData(CF_ENHMETAFILE, metafile) != nullptr;
}

bool SystemClipboard::PutMetafilePicture(HMETAFILE metafile) {
  if (!metafile) return false;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* pict = static_cast<METAFILEPICT*>(block ? GlobalLock(block) : nullptr);
  if (!pict) {
    if (block) GlobalFree(block);
    return false;
  }
  pict->mm = MM_ANISOTROPIC;
  // Zero extents give no suggested size for the picture.
  pict->xExt = 0;
  pict->yExt = 0;
  pict->hMF = metafile;
  GlobalUnlock(block);
  // On success the clipboard owns the block and the metafile it names.
  if (!SetClipboardData(CF_METAFILEPICT, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

bool CopyImageToClipboard(HWND owner, Image& image) {
  // Fails while another window holds the clipboard open.
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  SystemClipboard target;
  const bool ok = image.CopyToClipboard(target);
  // The clipboard is closed whether or not the copy succeeded.
  CloseClipboard();
  return ok;
}

namespace {

// Bytes per row of a monochrome device bitmap: rows are padded to 16 bits.
std::size_t MonochromeStride(int width) { return static_cast<std::size_t>((width + 15) / 16) * 2; }

// A 32-bit top-down DIB section filled with one colour, for playing a picture on.
struct PlayCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  const std::uint32_t* bits = nullptr;
  // The stock brush fills the whole canvas before the picture is played onto it.
  PlayCanvas(HDC reference, int w, int h, int stock_brush) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so bits[y * w + x] is row y counted from the
    // top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    dc = CreateCompatibleDC(reference);
    bitmap = dc ? CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &p, nullptr, 0) : nullptr;
    bits = static_cast<const std::uint32_t*>(p);
    // If creation fails, bits may be null; the destructor frees whatever was made.
    if (!bitmap) return;
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(stock_brush)));
  }
  ~PlayCanvas() {
    // The original bitmap is selected back first, because a bitmap still selected into a DC cannot
    // be deleted.
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  PlayCanvas(const PlayCanvas&) = delete;
  PlayCanvas& operator=(const PlayCanvas&) = delete;
};

}  // namespace

HBITMAP MakeMaskByPlaying(HDC dc, Image& image) {
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0 || image.is_empty()) return nullptr;
  PlayCanvas black(dc, w, h, BLACK_BRUSH), white(dc, w, h, WHITE_BRUSH);
  // Both canvases are needed for the comparison.
  if (!black.bits || !white.bits) return nullptr;
  const Rect all{0, 0, w, h};
  GdiSurface on_black(black.dc), on_white(white.dc);
  image.Draw(on_black, all);
  image.Draw(on_white, all);
  // Finishes pending GDI drawing before the bits are read directly.
  GdiFlush();
  // Monochrome device bitmaps take top-down rows padded to 16 bits; bit 1 is white.
  const std::size_t stride = MonochromeStride(w);
  // For example, width 20 gives (20 + 15) / 16 = 2 words, which is 4 bytes per row; rows start at
  // zero, which is black.
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      // Where the picture drew, both canvases hold the same colour and the XOR is 0; where it did
      // not, one is black and one white, so the low 24 bits differ; the top byte is ignored.
      if (((black.bits[i] ^ white.bits[i]) & 0xFFFFFF) != 0)
        rows[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return CreateBitmap(w, h, 1, 1, rows.data());
}

HBITMAP MakeMaskBitmap(HDC dc, const PixelBuffer& mask, int width, int height) {
  const int w = mask.width(), h = mask.height();
  // Only 1-bit masks and positive sizes are accepted.
  if (mask.bits_per_pixel() != 1 || w <= 0 || h <= 0 || width <= 0 || height <= 0) return nullptr;
  // The buffer's rows are bottom-up and padded to 32 bits; the bitmap's are top-down and
  // padded to 16. Both take bit 1 as white.
  const std::size_t stride = MonochromeStride(w);
  // Bytes that hold pixels in each row; width 20 gives 3, so each row's remaining padding stays
  // zero.
  const std::size_t used = static_cast<std::size_t>((w + 7) / 8);
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) std::memcpy(&rows[static_cast<std::size_t>(y) * stride], mask.Row(y), used);
  HBITMAP bitmap = CreateBitmap(w, h, 1, 1, rows.data());
  // When the requested size matches the mask, the bitmap is returned unstretched.
  if (!bitmap || (w == width && h == height)) return bitmap;
  // Another size (a picture scaled for a printer): stretched into a bitmap of that size.
  HBITMAP sized = CreateBitmap(width, height, 1, 1, nullptr);
  HDC from = CreateCompatibleDC(dc), to = CreateCompatibleDC(dc);
  if (sized && from && to) {
    HGDIOBJ old_from = SelectObject(from, bitmap), old_to = SelectObject(to, sized);
    // COLORONCOLOR drops rows and columns instead of blending them, so the stretched mask stays
    // pure black and white.
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, w, h, SRCCOPY);
    SelectObject(from, old_from);
    SelectObject(to, old_to);
  } else if (sized) {
    DeleteObject(sized);
    sized = nullptr;
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  // On this path the unstretched bitmap is always deleted; only the stretched one is returned.
  DeleteObject(bitmap);
  return sized;
}

bool IsPrinterDc(HDC dc) { return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER; }

int PassNameToPrinter(HDC dc, const Image& image) {
  std::vector<std::uint8_t> record = PrinterNameRecord(image.name());
  // An empty record, from an image without a name, sends nothing and answers 0.
  if (record.empty()) return 0;
  // The record goes as the escape's input data, with no output buffer.
  return Escape(dc, kPassThroughEscape, static_cast<int>(record.size()), reinterpret_cast<LPCSTR>(record.data()),
                nullptr);
}

}  // namespace tsl::images::win32
