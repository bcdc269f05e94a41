// The program's About and comparison windows opened with their controls under Wine: the
// logo at its natural size and the comparison picture centred, both with the pixels the
// picture has; the About window's raised panel ring and its centred string; the close
// button's icon.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace tsl::controls::win32
