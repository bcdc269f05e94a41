// Enhanced and placeable metafile images (Win32): validated headers, playback into a
// rectangle, and their by-name creators.
#include <new>
#include <utility>
#include <vector>

#include "runtime/images/image_error.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/metafile_header.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/image_services.h"
#include "runtime/images/win32/platform_types.h"

namespace tsl::images::win32 {
namespace {

// The palVersion value written into each LOGPALETTE.
constexpr WORD kPaletteVersion = 0x300;
// A logical palette for playback holds at most as many colours as a palette device shows;
// a larger count, read from the file's header, is not used to size anything.
constexpr UINT kMaxPaletteEntries = 256;

// The default maker, restored when SetMetafilePaletteMaker is given null.
HPALETTE SystemPaletteMaker(const LOGPALETTE* palette) { return CreatePalette(palette); }
// The current maker, read by each EnhancedMetafileImage constructor.
PaletteMaker g_make_palette = SystemPaletteMaker;

class EnhancedMetafileImage final : public Image {
 public:
  // The metafile is null for kEmptyImage requests; such an image has no palette and draws nothing.
  EnhancedMetafileImage(HENHMETAFILE metafile, const EmfHeader& header)
      : m_metafile(metafile), m_header(header) {
    SetSize(header.width, header.height);
    // Called with no buffer, it answers the palette entry count, or GDI_ERROR on failure.
    UINT n = metafile ? GetEnhMetaFilePaletteEntries(metafile, 0, nullptr) : 0;
    if (n > 0 && n != GDI_ERROR && n <= kMaxPaletteEntries) {
      // The block is sized for the LOGPALETTE header plus n entries.
      std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
      auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
      pal->palVersion = kPaletteVersion;
      pal->palNumEntries = static_cast<WORD>(n);
      GetEnhMetaFilePaletteEntries(metafile, n, pal->palPalEntry);
      // A null result leaves m_palette null, so the picture plays without a palette.
      m_palette = g_make_palette(pal);
    }
  }
  const char* Extension() const override { return ".emf"; }
  DrawKind Kind() const override { return DrawKind::kEnhancedMetafile; }
  int Query() const override { return 1; }
  bool Describe(DrawingDescriptor& d) override {
    if (!m_metafile) return false;
    d.kind = DrawKind::kEnhancedMetafile;
    d.handle = reinterpret_cast<std::uintptr_t>(m_metafile);
    return true;
  }
  bool CopyToClipboard(ClipboardTarget& target) override {
    auto* clipboard = dynamic_cast<SystemClipboard*>(&target);
    if (!clipboard || !m_metafile || is_empty()) return false;
    // The clipboard receives a copy, so the image keeps its own handle.
    HENHMETAFILE copy = CopyEnhMetaFileA(m_metafile, nullptr);
    if (clipboard->PutEnhancedMetafile(copy)) return true;
    if (copy) DeleteEnhMetaFile(copy);
    return false;
  }
  void Draw(DrawSurface& surface, const Rect& dst) override {
    auto* gdi = dynamic_cast<GdiSurface*>(&surface);
    if (!gdi || !m_metafile || is_empty()) return;
    HDC dc = gdi->dc();
    // SaveDC and RestoreDC undo the palette selection and mapping mode after playback.
    const int saved = SaveDC(dc);
    if (m_palette) {
      // The palette is selected as a foreground palette and realised before playback, so its
      // colours are mapped in first.
      SelectPalette(dc, m_palette, FALSE);
      RealizePalette(dc);
    }
    // Anisotropic mapping lets the picture stretch to fill dst at any aspect ratio.
    SetMapMode(dc, MM_ANISOTROPIC);
    RECT r{dst.left, dst.top, dst.right, dst.bottom};
    PlayEnhMetaFile(dc, m_metafile, &r);
    RestoreDC(dc, saved);
  }

 protected:
  ~EnhancedMetafileImage() override {
    if (m_metafile) DeleteEnhMetaFile(m_metafile);
    if (m_palette) DeleteObject(m_palette);
  }

 private:
  HENHMETAFILE m_metafile;
  EmfHeader m_header;
  HPALETTE m_palette = nullptr;
};

class PlaceableMetafileImage final : public Image {
 public:
  PlaceableMetafileImage(HMETAFILE metafile, const PlaceableHeader& header, int dpi_x, int dpi_y)
      : m_metafile(metafile), m_header(header) {
    int w = 0, h = 0;
    // Converts the header's bounds to pixels at the given DPI.
    PlaceableSizePixels(header, dpi_x, dpi_y, w, h);
    SetSize(w, h);
  }
  const char* Extension() const override { return ".wmf"; }
  DrawKind Kind() const override { return DrawKind::kMetafile; }
  int Query() const override { return 1; }
  bool Describe(DrawingDescriptor& d) override {
    if (!m_metafile) return false;
    d.kind = DrawKind::kMetafile;
    d.handle = reinterpret_cast<std::uintptr_t>(m_metafile);
    // Also reports the picture's size in twips.
    TwipsSize(d.twips_width, d.twips_height);
    return true;
  }
  bool CopyToClipboard(ClipboardTarget& target) override {
    auto* clipboard = dynamic_cast<SystemClipboard*>(&target);
    if (!clipboard || !m_metafile || is_empty()) return false;
    HMETAFILE copy = CopyMetaFileA(m_metafile, nullptr);
    if (clipboard->PutMetafilePicture(copy)) return true;
    if (copy) DeleteMetaFile(copy);
    return false;
  }
  void TwipsSize(int& w, int& h) const { PlaceableSizeTwips(m_header, w, h); }
  void Draw(DrawSurface& surface, const Rect& dst) override {
    auto* gdi = dynamic_cast<GdiSurface*>(&surface);
    if (!gdi || !m_metafile || is_empty()) return;
    HDC dc = gdi->dc();
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    // The window covers the header's logical bounds and the viewport covers dst; for example,
    // bounds 0,0 to 1440,720 drawn into a 100x50 rectangle at (10,20) put logical (1440,720) at
    // (110,70).
    SetWindowOrgEx(dc, m_header.left, m_header.top, nullptr);
    SetWindowExtEx(dc, m_header.right - m_header.left, m_header.bottom - m_header.top, nullptr);
    SetViewportOrgEx(dc, dst.left, dst.top, nullptr);
    SetViewportExtEx(dc, dst.Width(), dst.Height(), nullptr);
    // Clips in logical units to the header's bounds, so records outside the placeable frame do not
    // draw.
    IntersectClipRect(dc, m_header.left, m_header.top, m_header.right, m_header.bottom);
    PlayMetaFile(dc, m_metafile);
    RestoreDC(dc, saved);
  }

 protected:
  ~PlaceableMetafileImage() override {
    if (m_metafile) DeleteMetaFile(m_metafile);
  }

 private:
  HMETAFILE m_metafile;
  PlaceableHeader m_header;
};

// Screen DPI is the default; a context that reports positive values for both axes overrides it.
void DeviceDpi(const ImageContext* context, int& x, int& y) {
  HDC screen = GetDC(nullptr);
  x = GetDeviceCaps(screen, LOGPIXELSX);
  y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  int px = 0, py = 0;
  if (context && context->ScaleToDevice(px, py) && px > 0 && py > 0) x = px, y = py;
}

// Each by-name creator hands the request to LoadBytes with its matching decoder.
Image* CreateEmfByName(const LoadRequest& r) { return LoadBytes(r, DecodeEmf); }
Image* CreateWmfByName(const LoadRequest& r) { return LoadBytes(r, DecodeWmf); }

}  // namespace

Decoded DecodeEmf(const ImageBytes& bytes, const DecodeRequest& request) {
  std::optional<EmfHeader> h = ParseEmfHeader(bytes.data, bytes.size);
  // Bytes without a valid header give null.
  if (!h) return nullptr;
  try {
    HENHMETAFILE metafile = nullptr;
    // With kEmptyImage, the image keeps the header's size but gets no metafile handle.
    if (!(request.flags & kEmptyImage)) {
      // Uses the size recorded in the header, not bytes.size.
      metafile = SetEnhMetaFileBits(h->bytes, bytes.data);
      if (!metafile) return nullptr;
    }
    Image* image = new EnhancedMetafileImage(metafile, *h);
    image->set_image_flags(request.flags);
    return image;
  } catch (const std::bad_alloc&) {
    // Allocation failure answers an error, which is distinct from the null returned for bad bytes.
    return ImageError::kInsufficientMemory;
  }
}

Decoded DecodeWmf(const ImageBytes& bytes, const DecodeRequest& request) {
  std::optional<PlaceableHeader> h = ParsePlaceableHeader(bytes.data, bytes.size);
  if (!h) return nullptr;
  try {
    HMETAFILE metafile = nullptr;
    if (!(request.flags & kEmptyImage)) {
      // The metafile's bits start after the placeable header, at bits_offset.
      metafile = SetMetaFileBitsEx(static_cast<UINT>(h->bits_size), bytes.data + h->bits_offset);
      if (!metafile) return nullptr;
    }
    int dpi_x = 96, dpi_y = 96;
    // DeviceDpi always overwrites the 96 defaults with the screen's values or the context's.
    DeviceDpi(request.context, dpi_x, dpi_y);
    Image* image = new PlaceableMetafileImage(metafile, *h, dpi_x, dpi_y);
    image->set_image_flags(request.flags);
    return image;
  } catch (const std::bad_alloc&) {
    return ImageError::kInsufficientMemory;
  }
}

PaletteMaker SetMetafilePaletteMaker(PaletteMaker make) {
  // Returns the previous maker, so a test can restore it afterwards.
  return std::exchange(g_make_palette, make ? make : SystemPaletteMaker);
}

ByNameCreator EnhancedMetafileCreator() { return CreateEmfByName; }
ByNameCreator MetafileCreator() { return CreateWmfByName; }

}  // namespace tsl::images::win32
