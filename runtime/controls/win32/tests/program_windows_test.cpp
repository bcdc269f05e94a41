// The program's About and comparison windows opened with their controls under Wine: the
// logo at its natural size and the comparison picture centred, both with the pixels the
// picture has (the comparison picture also against the file the command-line tool
// converts it into); the About window's raised panel ring and its centred string; the
// close button's icon.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::Window;
using window::win32::testing::PumpFor;
using window::win32::testing::StartGuiRuntime;
using window::win32::testing::TakeReports;
using window::win32::testing::Watchdog;

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class ProgramWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartGuiRuntime();
    StartControls();
  }
  void Open(const char* module) {
    TakeReports();
    m_window = window::win32::DeclareWindow(module, "P1$WINDOW");
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
    window::win32::FirstDisplay(m_window.get());
    RedrawWindow(m_window->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(100);
  }
  void TearDown() override {
    if (m_window) window::win32::CloseWindow(m_window.get());
    m_window.reset();
  }
  ControlObject& C(std::int32_t feq) { return *m_window->ControlByFeq(feq); }
  COLORREF ClientPixel(int x, int y) {
    HDC dc = GetDC(m_window->client_hwnd);
    const COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(m_window->client_hwnd, dc);
    return p;
  }
  // Compares the picture drawn directly at `at` (its own size) with the client area there,
  // on a grid of points that no later control covers. Returns {compared, equal}.
  std::pair<int, int> CompareWithPicture(const ControlObject& control, const char* name, POINT at) {
    images::Image* image =
        images::LoadImageByName(nullptr, images::kResourcesFirst, name, nullptr, images::kDoNotKeepData);
    EXPECT_NE(image, nullptr) << name;
    if (!image) return {0, 0};
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, image->width(), image->height());
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, image->width(), image->height()};
    images::win32::DrawImage(mem, *image, all);
    bool later = false;
    std::vector<RECT> over;
    for (const auto& c : m_window->Controls()) {
      if (c.get() == &control) later = true;
      else if (later || !window::IsGraphicKind(c->kind)) over.push_back(c->rect);
    }
    int compared = 0, equal = 0;
    for (int y = 2; y < image->height(); y += 9)
      for (int x = 2; x < image->width(); x += 11) {
        const POINT p{at.x + x, at.y + y};
        if (!PtInRect(&control.rect, p)) continue;
        bool hidden = false;
        for (const RECT& r : over) hidden = hidden || PtInRect(&r, p);
        if (hidden) continue;
        ++compared;
        if (Near(GetPixel(mem, x, y), ClientPixel(p.x, p.y), 6)) ++equal;
      }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    image->Release();
    return {compared, equal};
  }

  std::unique_ptr<Window> m_window;
  Watchdog m_watchdog{"ProgramWindows test", 60000};
};

TEST_F(ProgramWindows, AboutShowsItsLogoPanelsAndCentredString) {
  Open("Glyphshow$Glyphshow004");
  // The logo has no size in the description: it takes the picture's.
  ControlObject& logo = C(4);
  images::Image* image = images::LoadImageByName(nullptr, images::kResourcesFirst, "ov_small.jpg",
                                                 nullptr, images::kDoNotKeepData);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(logo.rect.right - logo.rect.left, image->width());
  EXPECT_EQ(logo.rect.bottom - logo.rect.top, image->height());
  image->Release();
  const auto [compared, equal] = CompareWithPicture(logo, "ov_small.jpg", {logo.rect.left, logo.rect.top});
  EXPECT_GT(compared, 20);
  EXPECT_EQ(equal, compared);

  // PANEL1: a raised 6-pixel ring around the window.
  const RECT p1 = C(1).rect;
  EXPECT_TRUE(Near(ClientPixel(p1.left + 2, (p1.top + p1.bottom) / 2), GetSysColor(COLOR_3DHILIGHT), 2));
  EXPECT_TRUE(Near(ClientPixel(p1.right - 3, (p1.top + p1.bottom) / 2), GetSysColor(COLOR_3DSHADOW), 2));
  // PANEL2 fills white inside its lowered ring.
  const RECT p2 = C(2).rect;
  EXPECT_TRUE(Near(ClientPixel(p2.left + 10, p2.bottom - 10), RGB(255, 255, 255), 2));

  // STRING1 "Created with Tessel" is centred: its ink is balanced left and right.
  HWND s = C(7).hwnd;
  RECT r;
  GetClientRect(s, &r);
  HDC dc = GetDC(s);
  const COLORREF bg = GetPixel(dc, 0, 0);
  int left = r.right, right = -1;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (!Near(GetPixel(dc, x, y), bg, 40)) {
        left = std::min<int>(left, x);
        right = std::max<int>(right, x);
      }
  ReleaseDC(s, dc);
  ASSERT_GE(right, left);
  EXPECT_NEAR(left, r.right - 1 - right, 4);
  EXPECT_EQ(GetWindowLongA(C(3).hwnd, GWL_STYLE) & 0x3, SS_CENTER);
}

TEST_F(ProgramWindows, ComparisonPictureIsCentred) {
  Open("Glyphshow$Glyphshow003");
  ControlObject& picture = C(1);
  images::Image* image = images::LoadImageByName(nullptr, images::kResourcesFirst, "X6Font.jpg",
                                                 nullptr, images::kDoNotKeepData);
  ASSERT_NE(image, nullptr);
  const POINT at{picture.rect.left + (picture.rect.right - picture.rect.left - image->width()) / 2,
                 picture.rect.top + (picture.rect.bottom - picture.rect.top - image->height()) / 2};
  image->Release();
  const auto [compared, equal] = CompareWithPicture(picture, "X6Font.jpg", at);
  EXPECT_GT(compared, 20);
  EXPECT_EQ(equal, compared);
  // The close button shows its icon at the left: colours the plain face has not.
  HWND button = C(2).hwnd;
  RECT r;
  GetClientRect(button, &r);
  HDC dc = GetDC(button);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  int coloured = 0;
  for (int y = 2; y < r.bottom - 2; ++y)
    for (int x = 4; x < 4 + GetSystemMetrics(SM_CXSMICON); ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (!Near(p, face, 30) && !Near(p, RGB(0, 0, 0), 30) && !Near(p, RGB(255, 255, 255), 30)) ++coloured;
    }
  ReleaseDC(button, dc);
  EXPECT_GT(coloured, 5);
}

// A BMP file's pixels as 0x00RRGGBB, top row first: 24 or 32 bits per pixel, either row
// order. False for anything else.
bool ReadBmp(const char* path, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f[at], 4);
    return v;
  };
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  const std::uint32_t offset = u32(10);
  width = static_cast<std::int32_t>(u32(18));
  const std::int32_t h = static_cast<std::int32_t>(u32(22));
  const int bpp = f[28] | (f[29] << 8);
  height = h < 0 ? -h : h;
  if (width <= 0 || height <= 0 || (bpp != 24 && bpp != 32)) return false;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp / 8) + 3) & ~std::size_t{3};
  if (offset + stride * height > f.size()) return false;
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &f[offset + stride * static_cast<std::size_t>(h < 0 ? y : height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* px = row + static_cast<std::size_t>(x) * (bpp / 8);
      pixels[static_cast<std::size_t>(y) * width + x] = (px[2] << 16) | (px[1] << 8) | px[0];
    }
  }
  return true;
}

// The comparison picture as the control draws it, every pixel, against the file the
// command-line tool decoded it into (TSL_CONVERTED_PICTURE names it; the ctest entry that
// sets it runs the conversion first).
TEST_F(ProgramWindows, ComparisonPictureMatchesTheConvertedFile) {
  const char* path = std::getenv("TSL_CONVERTED_PICTURE");
  if (!path || !*path) GTEST_SKIP() << "TSL_CONVERTED_PICTURE is not set";
  int width = 0, height = 0;
  std::vector<std::uint32_t> expected;
  ASSERT_TRUE(ReadBmp(path, width, height, expected)) << path;
  Open("Glyphshow$Glyphshow003");
  ControlObject& picture = C(1);
  const RECT r = picture.rect;
  const int cw = r.right - r.left, ch = r.bottom - r.top;
  // Centred and clipped: the picture's offset inside the control (negative when larger).
  const int ox = (cw - width) / 2, oy = (ch - height) / 2;

  // What the client shows inside the control, copied once into memory.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cw;
  bi.bmiHeader.biHeight = -ch;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC client = GetDC(m_window->client_hwnd);
  HDC mem = CreateCompatibleDC(client);
  HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(shot, nullptr);
  HGDIOBJ old = SelectObject(mem, shot);
  BitBlt(mem, 0, 0, cw, ch, client, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<RECT> over;  // later controls that lie over the picture
  bool later = false;
  for (const auto& c : m_window->Controls()) {
    if (c.get() == &picture) later = true;
    else if (later || !window::IsGraphicKind(c->kind)) over.push_back(c->rect);
  }
  int compared = 0, differing = 0, worst = 0;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const int px = x - ox, py = y - oy;
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      const POINT at{r.left + x, r.top + y};
      bool covered = false;
      for (const RECT& o : over) covered = covered || PtInRect(&o, at);
      if (covered) continue;
      const std::uint32_t got = static_cast<const std::uint32_t*>(bits)[static_cast<std::size_t>(y) * cw + x] & 0xFFFFFF;
      const std::uint32_t want = expected[static_cast<std::size_t>(py) * width + px];
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
      worst = std::max(worst, d);
      ++compared;
      differing += d > 6;
    }
  SelectObject(mem, old);
  DeleteObject(shot);
  DeleteDC(mem);
  ReleaseDC(m_window->client_hwnd, client);
  EXPECT_GT(compared, (std::min(cw, width) * std::min(ch, height)) / 2);
  EXPECT_EQ(differing, 0) << "of " << compared << " pixels; largest channel difference " << worst;
}

}  // namespace
}  // namespace tsl::controls::win32
