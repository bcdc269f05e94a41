// The Win32 side of the image layer under Wine: drawing into DIB sections (opaque, masked
// and alpha-blended), icons and their sizes, metafiles, the system image list and the
// animation timer window.
#include <gtest/gtest.h>

#include "runtime/images/byte_reader.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/tests/gif_writer.h"
#include "runtime/images/tests/test_support.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/icon_image.h"

#include "runtime/core/win32/windows_api.h"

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

class Counter : public ImageClient {
 public:
  void RepaintImage(const Rect*, bool) override { ++repaints; }
  int repaints = 0;
};

TEST(Win32Animation, TheTimerWindowTicksTheAnimation) {
  GifFrameSpec a, b;
  a.width = b.width = 1, a.height = b.height = 1, a.delay = b.delay = 2;
  a.pixels = {1}, b.pixels = {2};
  Bytes gif = WriteGif(1, 1, {a, b}, 0);
  ImageRef image(LoadImageFromData(nullptr, gif.data(), gif.size(), nullptr, 0));
  auto* g = dynamic_cast<GifImage*>(image.get());
  ASSERT_TRUE(g);
  Counter counter;
  g->Attach(&counter, nullptr, false);
  Canvas canvas(1, 1, 0);
  const DWORD until = GetTickCount() + 3000;
  while (counter.repaints < 3 && GetTickCount() < until) {
    DrawImage(canvas.dc(), *g, RECT{0, 0, 1, 1});
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  EXPECT_GE(counter.repaints, 3);
  g->Detach(&counter);
}

TEST(Win32SystemImages, NumberZeroGivesNothing) {
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, "!IMAGE:0", nullptr, 0), nullptr);
  // Entry 3 of the small list, when the shell offers one, is the small icon size.
  ImageRef small(LoadImageByName(nullptr, kFilesFirst, "!IMAGE:-3", nullptr, 0));
  if (small) {
    EXPECT_EQ(small->width(), GetSystemMetrics(SM_CXSMICON));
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
  // The JPEG draws its pixels (not an empty, size-only image).
  ImageRef x6(LoadImageByName(nullptr, kResourcesFirst, "X6Font.jpg", nullptr, kDoNotKeepData));
  ASSERT_TRUE(x6);
  Canvas canvas(x6->width(), x6->height(), RGB(255, 0, 255));
  DrawImage(canvas.dc(), *x6, RECT{0, 0, x6->width(), x6->height()});
  EXPECT_NE(canvas.At(x6->width() / 2, x6->height() / 2), 0xFF00FFu);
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
