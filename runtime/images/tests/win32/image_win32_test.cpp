// The Win32 side of the image layer under Wine: drawing into DIB sections (opaque, masked
// and alpha-blended), icons and their sizes, metafiles, the system image list and the
// animation timer window.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/scoped_hook.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/tests/gif_writer.h"
#include "runtime/images/tests/test_support.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/images/win32/image_services.h"

#include "runtime/core/win32/windows_api.h"

#include <commctrl.h>
#include <shellapi.h>

namespace tsl::images::testing {
namespace {

using win32::DrawImage;
using win32::DrawOptions;

// A 32-bit top-down DIB section with a memory DC, filled with one colour.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill) : m_w(w), m_h(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<std::uint32_t*>(bits);
    m_old = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC dc() const { return m_dc; }
  // 0x00RRGGBB
  std::uint32_t At(int x, int y) {
    GdiFlush();
    return m_bits[y * m_w + x] & 0xFFFFFF;
  }

 private:
  int m_w, m_h;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  std::uint32_t* m_bits;
};

int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

TEST(Win32Draw, BitmapsFillCentreAndTile) {
  Bytes dib = BuildDib(2, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      std::uint8_t* p = DibRow(dib, y) + 3 * x;
      p[0] = 0, p[1] = 0, p[2] = static_cast<std::uint8_t>(x == y ? 255 : 0);  // red diagonal
    }
  ImageRef image(LoadImageFromData(nullptr, dib.data(), dib.size(), nullptr, 0));
  ASSERT_TRUE(image);
  Canvas fill(8, 8, RGB(0, 0, 255));
  DrawImage(fill.dc(), *image, RECT{0, 0, 8, 8});
  EXPECT_EQ(fill.At(0, 0), 0xFF0000u);
  EXPECT_EQ(fill.At(7, 0), 0x000000u);
  Canvas centre(8, 8, RGB(0, 0, 255));
  DrawOptions centred;
  centred.layout = win32::ImageLayout::kCentred;
  DrawImage(centre.dc(), *image, RECT{0, 0, 8, 8}, centred);
  EXPECT_EQ(centre.At(3, 3), 0xFF0000u);
  EXPECT_EQ(centre.At(0, 0), 0x0000FFu);
  Canvas tile(8, 8, RGB(0, 0, 255));
  DrawOptions tiled;
  tiled.layout = win32::ImageLayout::kTiled;
  DrawImage(tile.dc(), *image, RECT{0, 0, 5, 5}, tiled);
  EXPECT_EQ(tile.At(2, 2), 0xFF0000u);
  EXPECT_EQ(tile.At(4, 4), 0xFF0000u);
  EXPECT_EQ(tile.At(5, 5), 0x0000FFu);  // clipped to the rectangle
  Canvas grey(8, 8, RGB(0, 0, 255));
  DrawOptions greyed;
  greyed.effect = win32::ImageEffect::kGrey;
  DrawImage(grey.dc(), *image, RECT{0, 0, 8, 8}, greyed);
  std::uint32_t g = grey.At(0, 0);
  EXPECT_EQ(Channel(g, 0), Channel(g, 16));
  EXPECT_EQ(Channel(g, 8), Channel(g, 16));
}

TEST(Win32Draw, PngAlphaBlendsOverTheBackground) {
  Bytes half = ReadFileBytes(std::string(TSL_IMAGES_TEST_DIR) + "/data/half.png");
  ImageRef image(LoadImageFromData(nullptr, half.data(), half.size(), nullptr, 0));
  ASSERT_TRUE(image);
  Canvas canvas(6, 5, RGB(0, 0, 255));
  DrawImage(canvas.dc(), *image, RECT{0, 0, 6, 5});
  std::uint32_t c = canvas.At(2, 2);
  // Red at half alpha over blue: about half of each.
  EXPECT_NEAR(Channel(c, 16), 128, 3);
  EXPECT_NEAR(Channel(c, 0), 127, 3);
  Bytes clear = ReadFileBytes(std::string(TSL_IMAGES_TEST_DIR) + "/data/clear.png");
  ImageRef transparent(LoadImageFromData(nullptr, clear.data(), clear.size(), nullptr, 0));
  Canvas untouched(4, 4, RGB(10, 200, 30));
  DrawImage(untouched.dc(), *transparent, RECT{0, 0, 4, 4});
  EXPECT_EQ(untouched.At(1, 1), 0x0AC81Eu);
}

TEST(Win32Draw, TransparentGifPixelsShowTheBackground) {
  GifFrameSpec f;
  f.width = 2, f.height = 1, f.pixels = {2, 0}, f.delay = 0, f.transparent = 0;
  Bytes gif = WriteGif(2, 1, {f});
  ImageRef image(LoadImageFromData(nullptr, gif.data(), gif.size(), nullptr, 0));
  ASSERT_TRUE(image);
  Canvas canvas(2, 1, RGB(0, 255, 0));
  DrawImage(canvas.dc(), *image, RECT{0, 0, 2, 1});
  EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
  EXPECT_EQ(canvas.At(1, 0), 0x00FF00u);
}

// Run-length BMPs whose header claims far more pixel data than they hold, placed so that
// their last byte is the last readable byte before an inaccessible page. The system
// decodes run-length data as far as the header's image size says (Wine reads on until it
// meets an end-of-bitmap code), so drawing the picture or making its device bitmap must
// not hand it that size.
TEST(Win32Draw, TruncatedRunLengthBitmapsDrawOnlyTheirBytes) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const std::size_t page = si.dwPageSize;
  auto* block = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_TRUE(block);
  DWORD old_protect = 0;
  ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old_protect));
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
  for (bool end_code : {true, false}) {
    SCOPED_TRACE(end_code ? "ends with an end-of-bitmap code" : "the data just stop");
    Bytes dib = BuildDib(40, 30, 8, table);
    dib.resize(LoadU32(&dib[10]));
    for (int i = 0; i < 6; ++i) dib.push_back(1), dib.push_back(static_cast<std::uint8_t>(0x40 + i));
    if (end_code) dib.push_back(0), dib.push_back(1);
    StoreU32(&dib[kBmpFileHeaderSize + 16], 1);            // RLE8
    StoreU32(&dib[kBmpFileHeaderSize + 20], 0x7FFFFFF0u);  // the claimed image size
    ASSERT_LE(dib.size(), page);
    std::uint8_t* at = block + page - dib.size();
    std::memcpy(at, dib.data(), dib.size());
    // Decoded straight from the guarded bytes (LoadImageFromData would copy them).
    ImageRef image(Accepted(DecodeBmp(ImageBytes{at, dib.size(), nullptr}, {})));
    ASSERT_TRUE(image);
    Canvas canvas(40, 30, RGB(255, 0, 255));
    DrawImage(canvas.dc(), *image, RECT{0, 0, 40, 30});
    if (end_code) {
      EXPECT_EQ(canvas.At(0, 29), 0x404040u);  // the first run: the bottom row's first pixel
      EXPECT_EQ(canvas.At(5, 29), 0x454545u);
    }
    HDC screen = GetDC(nullptr);
    DrawingDescriptor d;
    EXPECT_TRUE(win32::FillDrawingDescriptor(screen, *image, d));
    win32::ReleaseDrawingDescriptor(d);
    ReleaseDC(nullptr, screen);
  }
  VirtualFree(block, 0, MEM_RELEASE);
}

// Operation 3 of a GIF is the mask of its picture (white where transparent); its drawing
// descriptor still holds the picture itself.
TEST(Win32Draw, AGifsDeviceBitmapIsItsTransparencyMask) {
  GifFrameSpec f;
  f.width = 3, f.height = 2, f.pixels = {2, 0, 2, 0, 3, 3}, f.delay = 0, f.transparent = 0;
  Bytes gif = WriteGif(3, 2, {f});
  ImageRef image(LoadImageFromData(nullptr, gif.data(), gif.size(), nullptr, 0));
  ASSERT_TRUE(image);
  HDC screen = GetDC(nullptr);
  HBITMAP mask = win32::MakeImageBitmap(screen, *image);
  ASSERT_TRUE(mask);
  BITMAP info{};
  GetObject(mask, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  const std::uint32_t want[2][3] = {{0x000000, 0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000000, 0x000000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, want[y][x]) << x << "," << y;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(mask);

  DrawingDescriptor d;
  ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *image, d));
  EXPECT_EQ(d.kind, DrawKind::kBitmap);
  GetObject(reinterpret_cast<HGDIOBJ>(d.handle), sizeof info, &info);
  EXPECT_GT(info.bmBitsPixel, 1);
  HDC pic = CreateCompatibleDC(screen);
  old = SelectObject(pic, reinterpret_cast<HGDIOBJ>(d.handle));
  EXPECT_EQ(GetPixel(pic, 0, 0) & 0xFFFFFF, static_cast<COLORREF>(RGB(255, 0, 0)));
  EXPECT_EQ(GetPixel(pic, 1, 0) & 0xFFFFFF, static_cast<COLORREF>(RGB(255, 255, 255)));  // transparent: white
  SelectObject(pic, old);
  DeleteDC(pic);
  win32::ReleaseDrawingDescriptor(d);
  ReleaseDC(nullptr, screen);
}

TEST(Win32Icons, StockIconsAndTheEmptyIcon) {
  // 255, 1 and the system icon's resource number: 32516 is the information icon.
  std::string info("\xFF\x01\x04\x7F", 4);
  ImageRef image(LoadImageByName(nullptr, kResourcesFirst, info, nullptr, kSmallIconSize));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Kind(), DrawKind::kIcon);
  EXPECT_EQ(image->width(), GetSystemMetrics(SM_CXSMICON));
  image->Resize(32, 32);
  EXPECT_EQ(image->width(), 32);
  ImageRef none(LoadImageByName(nullptr, kFilesFirst, "!ICON:NONE", nullptr, 0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is_empty());
  EXPECT_FALSE(none->CoversRectangle());
}

class IconContext : public ImageContext {
 public:
  explicit IconContext(int side) : m_side(side) {}
  bool PreferredIconSize(int& w, int& h) const override {
    w = h = m_side;
    return true;
  }

 private:
  int m_side;
};

TEST(Win32Icons, IconFilesPickTheEntryForTheRequestedSize) {
  // An icon file with 16, 32 and 48 pixel entries, written by the test.
  const int sides[] = {16, 32, 48};
  Bytes file(6 + 16 * 3, 0);
  StoreU16(&file[2], 1);
  StoreU16(&file[4], 3);
  for (int i = 0; i < 3; ++i) {
    const int s = sides[i];
    Bytes image(40, 0);
    StoreU32(&image[0], 40);
    StoreU32(&image[4], static_cast<std::uint32_t>(s));
    StoreU32(&image[8], static_cast<std::uint32_t>(2 * s));
    StoreU16(&image[12], 1);
    StoreU16(&image[14], 32);
    image.resize(40 + static_cast<std::size_t>(s) * s * 4 + static_cast<std::size_t>(((s + 31) / 32) * 4) * s, 0x80);
    std::uint8_t* e = &file[6 + 16 * i];
    e[0] = e[1] = static_cast<std::uint8_t>(s);
    StoreU16(e + 4, 1);
    StoreU16(e + 6, 32);
    StoreU32(e + 8, static_cast<std::uint32_t>(image.size()));
    StoreU32(e + 12, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), image.begin(), image.end());
  }
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "tsl_sizes.ico";
  WriteFileBytes(path, file);
  struct Row {
    int request, want;
  } const rows[] = {{24, 16}, {64, 48}, {32, 32}};
  for (const Row& r : rows) {
    IconContext context(r.request);
    ImageRef icon(LoadImageByName(&context, kFilesFirst, path, nullptr, 0));
    ASSERT_TRUE(icon) << r.request;
    EXPECT_EQ(icon->width(), r.want) << r.request;
  }
  DeleteFileA(path.c_str());
}

TEST(Win32Metafiles, EnhancedAndPlaceableMetafilesDraw) {
  HDC ref = GetDC(nullptr);
  const int dpi = GetDeviceCaps(ref, LOGPIXELSX);
  ReleaseDC(nullptr, ref);
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT box{0, 0, 40, 40};
  FillRect(rec, &box, red);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
  Bytes bytes(size);
  GetEnhMetaFileBits(emf, size, bytes.data());
  DeleteEnhMetaFile(emf);
  ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->Extension(), ".emf");
  Canvas canvas(20, 20, RGB(0, 0, 255));
  DrawImage(canvas.dc(), *image, RECT{0, 0, 20, 20});
  EXPECT_EQ(canvas.At(10, 10), 0xFF0000u);

  // A placeable metafile one inch wide at 1440 units per inch.
  HDC mrec = CreateMetaFileA(nullptr);
  SelectObject(mrec, red);
  Rectangle(mrec, 0, 0, 1440, 720);
  HMETAFILE wmf = CloseMetaFile(mrec);
  UINT wsize = GetMetaFileBitsEx(wmf, 0, nullptr);
  Bytes placeable(22 + wsize, 0);
  StoreU32(&placeable[0], 0x9AC6CDD7);
  StoreU16(&placeable[10], 1440);
  StoreU16(&placeable[12], 720);
  StoreU16(&placeable[14], 1440);
  GetMetaFileBitsEx(wmf, wsize, &placeable[22]);
  DeleteMetaFile(wmf);
  DeleteObject(red);
  ImageRef w(LoadImageFromData(nullptr, placeable.data(), placeable.size(), nullptr, 0));
  ASSERT_TRUE(w);
  EXPECT_STREQ(w->Extension(), ".wmf");
  EXPECT_EQ(w->width(), dpi);
  EXPECT_EQ(w->height(), dpi / 2);
  Canvas wc(20, 10, RGB(0, 0, 255));
  DrawImage(wc.dc(), *w, RECT{0, 0, 20, 10});
  EXPECT_EQ(wc.At(10, 5), 0xFF0000u);
}

// An enhanced metafile of 40 x 40 that paints only its left half red, as bytes.
Bytes LeftHalfEmf() {
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT half{0, 0, 20, 40};
  FillRect(rec, &half, red);
  DeleteObject(red);
  // An invisible corner point gives the picture its full 40 x 40 bounds.
  SetPixel(rec, 39, 39, RGB(255, 0, 0));
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
  Bytes bytes(size);
  GetEnhMetaFileBits(emf, size, bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

// A placeable metafile 1440 x 720 units at 1440 units per inch, filled red.
Bytes RedPlaceable() {
  HDC mrec = CreateMetaFileA(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mrec, red);
  Rectangle(mrec, 0, 0, 1440, 720);
  HMETAFILE wmf = CloseMetaFile(mrec);
  DeleteObject(red);
  UINT wsize = GetMetaFileBitsEx(wmf, 0, nullptr);
  Bytes placeable(22 + wsize, 0);
  StoreU32(&placeable[0], 0x9AC6CDD7);
  StoreU16(&placeable[10], 1440);
  StoreU16(&placeable[12], 720);
  StoreU16(&placeable[14], 1440);
  GetMetaFileBitsEx(wmf, wsize, &placeable[22]);
  DeleteMetaFile(wmf);
  return placeable;
}

TEST(Win32Metafiles, TheMaskIsWhiteWhereNothingWasDrawn) {
  Bytes bytes = LeftHalfEmf();
  ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
  ASSERT_TRUE(image);
  HDC screen = GetDC(nullptr);
  HBITMAP mask = win32::MakeImageBitmap(screen, *image);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(mask);
  BITMAP info{};
  GetObject(mask, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, image->width());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  const int w = image->width(), h = image->height();
  EXPECT_EQ(GetPixel(dc, w / 4, h / 2) & 0xFFFFFF, 0x000000u);      // drawn
  EXPECT_EQ(GetPixel(dc, 3 * w / 4, h / 2) & 0xFFFFFF, 0xFFFFFFu);  // not drawn
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(mask);
}

// LeftHalfEmf with a palette of `entries` colours: the header counts them and the final
// record holds them (each a grey of its index's low byte).
Bytes EmfWithPalette(std::uint32_t entries) {
  Bytes bytes = LeftHalfEmf();
  constexpr std::size_t kEndRecordSize = 20;  // type, size, count, offset, size again
  bytes.resize(bytes.size() - kEndRecordSize);
  const std::uint32_t size = static_cast<std::uint32_t>(kEndRecordSize + 4 * entries);
  const std::size_t at = bytes.size();
  bytes.resize(at + size, 0);
  StoreU32(&bytes[at], 14);  // the end-of-file record
  StoreU32(&bytes[at + 4], size);
  StoreU32(&bytes[at + 8], entries);
  StoreU32(&bytes[at + 12], 16);  // where the entries start, from the record's start
  for (std::uint32_t i = 0; i < entries; ++i) {
    const auto grey = static_cast<std::uint8_t>(i);
    bytes[at + 16 + 4 * i] = bytes[at + 17 + 4 * i] = bytes[at + 18 + 4 * i] = grey;
  }
  StoreU32(&bytes[at + size - 4], size);
  StoreU32(&bytes[48], static_cast<std::uint32_t>(bytes.size()));  // the file's size
  StoreU32(&bytes[68], entries);                                    // the header's count
  return bytes;
}

// What the palette maker was asked for: the entry count and the last entry's red.
int g_palette_entries = 0;
int g_palette_last_red = -1;
win32::PaletteMaker g_system_palette_maker = nullptr;
HPALETTE RecordingPaletteMaker(const LOGPALETTE* palette) {
  g_palette_entries = palette->palNumEntries;
  // The entries run past the one the structure declares.
  const auto* entries = reinterpret_cast<const PALETTEENTRY*>(
      reinterpret_cast<const char*>(palette) + offsetof(LOGPALETTE, palPalEntry));
  if (g_palette_entries > 0) g_palette_last_red = entries[g_palette_entries - 1].peRed;
  return g_system_palette_maker(palette);
}

// An enhanced metafile's palette is realised when it has 1 to 256 colours; one that lists
// more is drawn without a palette, and the picture still loads and draws.
TEST(Win32Metafiles, APaletteOfMoreThan256ColoursIsNotMade) {
  core::ScopedHook<&win32::SetMetafilePaletteMaker> recording(RecordingPaletteMaker);
  g_system_palette_maker = recording.previous();
  const struct {
    std::uint32_t entries;
    int made;
  } cases[] = {{1, 1}, {256, 256}, {257, 0}, {1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    g_palette_entries = 0;
    g_palette_last_red = -1;
    Bytes bytes = EmfWithPalette(c.entries);
    ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(g_palette_entries, c.made);
    if (c.made) EXPECT_EQ(g_palette_last_red, (c.made - 1) & 0xFF) << "the metafile's colours";
    Canvas canvas(40, 40, RGB(0, 0, 255));
    DrawImage(canvas.dc(), *image, RECT{0, 0, 40, 40});
    EXPECT_EQ(canvas.At(10, 20), 0xFF0000u);
  }
}

TEST(Win32Descriptors, EachKindGivesItsHandle) {
  HDC screen = GetDC(nullptr);
  // Bitmap pictures are made into a device bitmap the caller owns.
  Bytes bmp = BuildDib(6, 4, 24);
  ImageRef bitmap(LoadImageFromData(nullptr, bmp.data(), bmp.size(), nullptr, 0));
  ASSERT_TRUE(bitmap);
  DrawingDescriptor d;
  ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *bitmap, d));
  EXPECT_EQ(d.kind, DrawKind::kBitmap);
  EXPECT_TRUE(d.owned);
  BITMAP info{};
  ASSERT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(d.handle)), static_cast<DWORD>(OBJ_BITMAP));
  GetObject(reinterpret_cast<HGDIOBJ>(d.handle), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 6);
  EXPECT_EQ(info.bmHeight, 4);
  win32::ReleaseDrawingDescriptor(d);
  EXPECT_EQ(d.handle, 0u);

  // Icons give their own icon.
  std::string information("\xFF\x01\x04\x7F", 4);
  ImageRef icon(LoadImageByName(nullptr, kResourcesFirst, information, nullptr, kSmallIconSize));
  ASSERT_TRUE(icon);
  ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *icon, d));
  EXPECT_EQ(d.kind, DrawKind::kIcon);
  EXPECT_FALSE(d.owned);
  EXPECT_EQ(d.handle, reinterpret_cast<std::uintptr_t>(static_cast<win32::IconImage*>(icon.get())->icon()));

  // Metafiles: enhanced kind 4; placeable kind 2 with its size in twips.
  Bytes emf = LeftHalfEmf();
  ImageRef e(LoadImageFromData(nullptr, emf.data(), emf.size(), nullptr, 0));
  ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *e, d));
  EXPECT_EQ(d.kind, DrawKind::kEnhancedMetafile);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(d.handle)), static_cast<DWORD>(OBJ_ENHMETAFILE));
  Bytes wmf = RedPlaceable();
  ImageRef m(LoadImageFromData(nullptr, wmf.data(), wmf.size(), nullptr, 0));
  ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *m, d));
  EXPECT_EQ(d.kind, DrawKind::kMetafile);
  EXPECT_EQ(d.twips_width, 1440);
  EXPECT_EQ(d.twips_height, 720);
  EXPECT_FALSE(d.owned);

  // An empty image has no picture.
  ImageRef none(LoadImageByName(nullptr, kFilesFirst, "!ICON:NONE", nullptr, 0));
  EXPECT_FALSE(win32::FillDrawingDescriptor(screen, *none, d));
  ReleaseDC(nullptr, screen);
}

TEST(Win32Adapt, MonochromePicturesDrawInTheDeviceColours) {
  Bytes mono = BuildDib(8, 1, 1, {0x000000, 0xFFFFFF});
  DibRow(mono, 0)[0] = 0xF0;  // left four pixels bit 1
  ImageRef image(LoadImageFromData(nullptr, mono.data(), mono.size(), nullptr, 0));
  ASSERT_TRUE(image);
  Canvas canvas(8, 1, RGB(0, 0, 0));
  SetTextColor(canvas.dc(), RGB(0, 0, 255));
  SetBkColor(canvas.dc(), RGB(0, 255, 0));
  win32::AdaptToDeviceColours(canvas.dc(), *image);
  DrawImage(canvas.dc(), *image, RECT{0, 0, 8, 1});
  EXPECT_EQ(canvas.At(0, 0), 0x00FF00u);  // bit 1: background
  EXPECT_EQ(canvas.At(7, 0), 0x0000FFu);  // bit 0: text colour

  // A logical palette: a 24-bit picture takes its nearest entries.
  Bytes rgb = BuildDib(2, 1, 24);
  std::uint8_t* p = DibRow(rgb, 0);
  p[0] = 10, p[1] = 10, p[2] = 200;   // reddish
  p[3] = 240, p[4] = 240, p[5] = 240;  // near white
  ImageRef picture(LoadImageFromData(nullptr, rgb.data(), rgb.size(), nullptr, 0));
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = {255, 0, 0, 0};
  lp->palPalEntry[1] = {255, 255, 255, 0};
  HPALETTE palette = CreatePalette(lp);
  win32::AdaptToPalette(*picture, palette);
  DeleteObject(palette);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*picture, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[1] & 0xFFFFFF, 0xFFFFFFu);
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(Win32Clipboard, BitmapsAndMetafilesTakeTheirFormats) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ImageClipboardTestOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(owner);

  Bytes bmp = BuildDib(3, 2, 8, {0x102030, 0x405060});
  ImageRef bitmap(LoadImageFromData(nullptr, bmp.data(), bmp.size(), nullptr, 0));
  ASSERT_TRUE(win32::CopyImageToClipboard(owner, *bitmap));
  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_TRUE(dib);
  const auto* packed = static_cast<const std::uint8_t*>(GlobalLock(dib));
  ASSERT_TRUE(packed);
  EXPECT_EQ(Bytes(packed, packed + (bmp.size() - kBmpFileHeaderSize)), Bytes(bmp.begin() + 14, bmp.end()));
  GlobalUnlock(dib);
  CloseClipboard();

  Bytes emf = LeftHalfEmf();
  ImageRef e(LoadImageFromData(nullptr, emf.data(), emf.size(), nullptr, 0));
  ASSERT_TRUE(win32::CopyImageToClipboard(owner, *e));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));

  Bytes wmf = RedPlaceable();
  ImageRef m(LoadImageFromData(nullptr, wmf.data(), wmf.size(), nullptr, 0));
  ASSERT_TRUE(win32::CopyImageToClipboard(owner, *m));
  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE pict_handle = GetClipboardData(CF_METAFILEPICT);
  ASSERT_TRUE(pict_handle);
  const auto* pict = static_cast<const METAFILEPICT*>(GlobalLock(pict_handle));
  ASSERT_TRUE(pict);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 0);
  EXPECT_EQ(pict->yExt, 0);
  EXPECT_TRUE(pict->hMF);
  GlobalUnlock(pict_handle);
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(owner);
}

// A metafile device context records escapes, so what a printer would receive is seen.
TEST(Win32Printer, TheNameGoesAsAPassThroughRecord) {
  Bytes bmp = BuildDib(4, 4, 24);
  ImageRef image(LoadImageFromData(nullptr, bmp.data(), bmp.size(), nullptr, 0));
  ASSERT_TRUE(image);
  image->set_source("LOGO.BMP", bmp.size(), 0);
  HDC rec = CreateMetaFileA(nullptr);
  EXPECT_FALSE(win32::IsPrinterDc(rec));
  win32::PassNameToPrinter(rec, *image);
  HMETAFILE wmf = CloseMetaFile(rec);
  UINT size = GetMetaFileBitsEx(wmf, 0, nullptr);
  Bytes bits(size);
  GetMetaFileBitsEx(wmf, size, bits.data());
  DeleteMetaFile(wmf);
  const Bytes record = PrinterNameRecord("LOGO.BMP");
  // Records after the 18-byte header: 32-bit size in words, 16-bit function, parameters.
  bool found = false;
  for (std::size_t at = 18; at + 6 <= bits.size();) {
    const std::uint32_t words = LoadU32(&bits[at]);
    if (words < 3 || at + 2 * static_cast<std::size_t>(words) > bits.size()) break;
    if (LoadU16(&bits[at + 4]) == 0x0626 && LoadU16(&bits[at + 6]) == kPassThroughEscape) {
      const std::uint16_t count = LoadU16(&bits[at + 8]);
      EXPECT_EQ(count, record.size());
      EXPECT_EQ(Bytes(bits.begin() + static_cast<std::ptrdiff_t>(at + 10),
                      bits.begin() + static_cast<std::ptrdiff_t>(at + 10 + record.size())),
                record);
      found = true;
    }
    at += 2 * static_cast<std::size_t>(words);
  }
  EXPECT_TRUE(found);

  // An image without a name sends nothing.
  ImageRef unnamed(LoadImageFromData(nullptr, bmp.data(), bmp.size(), nullptr, 0));
  HDC rec2 = CreateMetaFileA(nullptr);
  EXPECT_EQ(win32::PassNameToPrinter(rec2, *unnamed), 0);
  DeleteMetaFile(CloseMetaFile(rec2));
}

class Counter : public ImageClient {
 public:
  void RepaintImage(const Rect*, bool) override { ++repaints; }
  int repaints = 0;
};

// Two frames of 20 ms each, looping.
Bytes TwoFrameGif() {
  GifFrameSpec a, b;
  a.width = b.width = 1, a.height = b.height = 1, a.delay = b.delay = 2;
  a.pixels = {1}, b.pixels = {2};
  return WriteGif(1, 1, {a, b}, 0);
}

// Loads the picture, shows it as a visible control does (drawing it and dispatching the
// thread's messages) until it has asked for `repaints` repaints or 3 s have passed, and
// answers how many it asked for.
int RepaintsWhileShown(const Bytes& gif, int repaints) {
  ImageRef image(LoadImageFromData(nullptr, gif.data(), gif.size(), nullptr, 0));
  auto* g = dynamic_cast<GifImage*>(image.get());
  if (!g) return -1;
  Counter counter;
  g->Attach(&counter, nullptr, false);
  Canvas canvas(1, 1, 0);
  const DWORD until = GetTickCount() + 3000;
  while (counter.repaints < repaints && GetTickCount() < until) {
    DrawImage(canvas.dc(), *g, RECT{0, 0, 1, 1});
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  g->Detach(&counter);
  return counter.repaints;
}

// Placed before the other animation test, so that these are the first images of the
// program to animate: on several threads at once, they race to register the timer's
// window class, and each still gets its timer window on its own thread.
TEST(Win32Animation, ImagesFirstAnimatedOnSeveralThreadsAtOnceEachTick) {
  const Bytes gif = TwoFrameGif();
  constexpr int kThreads = 4;
  std::vector<int> repaints(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { repaints[static_cast<std::size_t>(i)] = RepaintsWhileShown(gif, 2); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_GE(repaints[static_cast<std::size_t>(i)], 2) << "thread " << i;
}

TEST(Win32Animation, TheTimerWindowTicksTheAnimation) {
  EXPECT_GE(RepaintsWhileShown(TwoFrameGif(), 3), 3);
}

// Draws an icon (or an image drawn by the reference) onto magenta and answers the pixels.
std::vector<std::uint32_t> Pixels(int side, const std::function<void(HDC)>& draw) {
  Canvas canvas(side, side, RGB(255, 0, 255));
  draw(canvas.dc());
  std::vector<std::uint32_t> out;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) out.push_back(canvas.At(x, y));
  return out;
}

bool Painted(const std::vector<std::uint32_t>& px) {
  for (std::uint32_t c : px)
    if (c != 0xFF00FFu) return true;
  return false;
}

BOOL CALLBACK FirstFourGroups(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* list = reinterpret_cast<std::vector<std::string>*>(param);
  list->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name));
  return list->size() < 4;
}

// "SHELL32.DLL[3]" is the fourth icon group of the library and "SHELL32.DLL[-3]" the group
// whose resource identifier is 3; both compared with what the system loads for them.
TEST(Win32Icons, NumberedIconsOfALibrary) {
  HMODULE library = LoadLibraryExA("SHELL32.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!library) GTEST_SKIP() << "no SHELL32.DLL to read icons from";
  std::vector<std::string> groups;
  EnumResourceNamesA(library, reinterpret_cast<LPCSTR>(RT_GROUP_ICON), FirstFourGroups,
                     reinterpret_cast<LONG_PTR>(&groups));
  const bool has_id_3 = FindResourceA(library, MAKEINTRESOURCEA(3), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  struct Row {
    const char* name;
    std::string group;  // the group the system is asked for
  };
  std::vector<Row> rows;
  if (groups.size() == 4) rows.push_back({"SHELL32.DLL[3]", groups[3]});
  if (has_id_3) rows.push_back({"SHELL32.DLL[-3]", "#3"});
  if (rows.empty()) {
    FreeLibrary(library);
    GTEST_SKIP() << "SHELL32.DLL has too few icons";
  }
  const int side = 32;
  IconContext context(side);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ExtensionKey(r.name), ".DLL");
    ImageRef icon(LoadImageByName(&context, kFilesFirst, r.name, nullptr, 0));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Kind(), DrawKind::kIcon);
    EXPECT_EQ(icon->width(), side);
    HICON want = static_cast<HICON>(LoadImageA(library, r.group.c_str(), IMAGE_ICON, side, side, 0));
    ASSERT_TRUE(want);
    std::vector<std::uint32_t> ours = Pixels(side, [&](HDC dc) { DrawImage(dc, *icon, RECT{0, 0, side, side}); });
    std::vector<std::uint32_t> theirs =
        Pixels(side, [&](HDC dc) { DrawIconEx(dc, 0, 0, want, side, side, 0, nullptr, DI_NORMAL); });
    DestroyIcon(want);
    EXPECT_TRUE(Painted(ours));
    EXPECT_EQ(ours, theirs);
  }
  // A number past the library's icons gives nothing.
  EXPECT_EQ(LoadImageByName(&context, kFilesFirst, "SHELL32.DLL[100000]", nullptr, 0), nullptr);
  FreeLibrary(library);
}

// The shell fills its image lists as icons are asked for; a fresh one may hold fewer than
// six. Its cached-image-index entry (ordinal 72) adds icons of the shell's own library.
void FillShellImageLists() {
  using CachedImageIndex = int(WINAPI*)(const wchar_t*, int, UINT);
  auto add = reinterpret_cast<CachedImageIndex>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("shell32.dll"), MAKEINTRESOURCEA(72))));
  for (int i = 0; add && i < 8; ++i) add(L"shell32.dll", i, 0);
}

// The number of entries in the system's small or large image list, -1 without one.
int ShellListCount(UINT list_flag) {
  SHFILEINFOA info{};
  auto list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | list_flag));
  return list ? ImageList_GetImageCount(list) : -1;
}

// Entry 0 is no image; a negative number is an entry of the small list, at the small icon
// size; a number past the list's last entry is no image.
TEST(Win32SystemImages, NumbersOfTheSmallList) {
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, "!IMAGE:0", nullptr, 0), nullptr);
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, "!IMAGE:-0", nullptr, 0), nullptr);
  FillShellImageLists();
  const int count = ShellListCount(SHGFI_SMALLICON);
  if (count <= 3) GTEST_SKIP() << "the shell's small image list has no entry 3 (" << count << " entries)";
  ImageRef small(LoadImageByName(nullptr, kFilesFirst, "!IMAGE:-3", nullptr, 0));
  ASSERT_TRUE(small);
  EXPECT_STREQ(small->Extension(), ".i$$");
  EXPECT_EQ(small->width(), GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(small->height(), GetSystemMetrics(SM_CYSMICON));
  const std::string past_last = "!IMAGE:-" + std::to_string(count);
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, past_last.c_str(), nullptr, 0), nullptr) << past_last;
}

// "!IMAGE:5" is entry 5 of the system's large image list, "!IMAGE:-5" entry 5 of the small
// one: each drawn as the list draws that entry.
TEST(Win32SystemImages, EntryFiveOfTheLargeAndSmallLists) {
  struct Row {
    const char* name;
    UINT list_flag;
    int side;
  } const rows[] = {{"!IMAGE:5", SHGFI_LARGEICON, GetSystemMetrics(SM_CXICON)},
                    {"!IMAGE:-5", SHGFI_SMALLICON, GetSystemMetrics(SM_CXSMICON)}};
  FillShellImageLists();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SHFILEINFOA info{};
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | r.list_flag));
    if (!list || ImageList_GetImageCount(list) <= 5) GTEST_SKIP() << "the shell's image list has no entry 5 " << (list ? ImageList_GetImageCount(list) : -1);
    ImageRef image(LoadImageByName(nullptr, kFilesFirst, r.name, nullptr, 0));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->Extension(), ".i$$");
    EXPECT_EQ(image->width(), r.side);
    std::vector<std::uint32_t> ours =
        Pixels(r.side, [&](HDC dc) { DrawImage(dc, *image, RECT{0, 0, r.side, r.side}); });
    std::vector<std::uint32_t> theirs =
        Pixels(r.side, [&](HDC dc) { ImageList_Draw(list, 5, dc, 0, 0, ILD_TRANSPARENT); });
    EXPECT_TRUE(Painted(ours));
    EXPECT_EQ(ours, theirs);
    // Its drawing descriptor is a copy of the entry as an icon.
    HDC screen = GetDC(nullptr);
    DrawingDescriptor d;
    ASSERT_TRUE(win32::FillDrawingDescriptor(screen, *image, d));
    EXPECT_EQ(d.kind, DrawKind::kIcon);
    EXPECT_TRUE(d.owned);
    win32::ReleaseDrawingDescriptor(d);
    ReleaseDC(nullptr, screen);
  }
}

}  // namespace
}  // namespace tsl::images::testing

namespace tsl::images::testing {
namespace {

// The names the window descriptions use, found among the program's resources first.
TEST(Win32ProgramPictures, LoadFromResources) {
  struct Row {
    const char* name;
    const char* extension;
  } const rows[] = {{"X6Font.jpg", ".jpg"}, {"NewLogo.bmp", ".bmp"}, {"ov_small.jpg", ".jpg"},
                    {"banner.bmp", ".bmp"}, {"X7.ico", ".ico"}, {"waclose.ico", ".ico"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ImageRef image(LoadImageByName(nullptr, kResourcesFirst, r.name, nullptr, kDoNotKeepData));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->Extension(), r.extension);
    EXPECT_GT(image->width(), 0);
    // BMP pictures are drawn straight from the resource.
    if (r.extension[1] == 'b') {
      EXPECT_TRUE(image->image_flags() & kDataIsResource);
    }
  }
}

// The image control loads with its default print mode; its JPEGs must draw their pixels
// (not an empty, size-only image).
TEST(Win32ProgramPictures, JpegsDrawWithTheImageControlsLoaderFlags) {
  const std::uint16_t flags = ImageControlLoaderFlags(0, 0);
  for (const char* name : {"X6Font.jpg", "ov_small.jpg"}) {
    SCOPED_TRACE(name);
    ImageRef image(LoadImageByName(nullptr, kResourcesFirst, name, nullptr, flags));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->is_empty());
    const int w = image->width(), h = image->height();
    Canvas canvas(w, h, RGB(255, 0, 255));
    DrawImage(canvas.dc(), *image, RECT{0, 0, w, h});
    int painted = 0;
    for (int y = 0; y < h; y += 4)
      for (int x = 0; x < w; x += 4) painted += canvas.At(x, y) != 0xFF00FFu;
    EXPECT_EQ(painted, ((w + 3) / 4) * ((h + 3) / 4));  // every sampled pixel is the picture's
  }
}

TEST(Win32ProgramPictures, IconsPickTheirSizes) {
  struct Row {
    std::uint16_t flags;
    int side;
  } const rows[] = {{kSmallIconSize, 16}, {kDefaultIconSize, 32}};
  for (const Row& r : rows) {
    for (const char* name : {"X7.ico", "waclose.ico"}) {
      ImageRef icon(LoadImageByName(nullptr, kResourcesFirst, name, nullptr, r.flags));
      ASSERT_TRUE(icon) << name;
      EXPECT_EQ(icon->width(), r.side) << name;
    }
  }
  IconContext twenty(20);
  ImageRef icon(LoadImageByName(&twenty, kResourcesFirst, "X7.ico", nullptr, 0));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 16);
}

}  // namespace
}  // namespace tsl::images::testing
