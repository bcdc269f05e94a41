// Strings, shapes and the image control under Wine, read back by pixels: a transparent
// and an opaque STRING over a filled BOX, a bevelled PANEL, a LINE to the left, a rounded
// BOX, an empty REGION, the image at its natural size against the same picture drawn
// directly, an animated GIF playing and frozen while hidden, ImageBits; a STRING showing
// a variable; the shape and image properties' functions.
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/image_control.h"
#include "runtime/controls/win32/shape_controls.h"
#include "runtime/controls/win32/visual_styles.h"
#include "runtime/format/format.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::testing::PumpFor;
using window::win32::testing::StartGuiRuntime;
using window::win32::testing::TakeReports;
using window::win32::testing::Watchdog;

bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class Shapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    TakeReports();
    m_window = window::win32::DeclareWindow("BUTTONTEST", "W$SHAPES", {&m_sized, &m_price});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
    window::win32::FirstDisplay(m_window.get());
    RedrawWindow(m_window->hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(80);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    m_window.reset();
  }
  ControlObject& C(std::int32_t feq) {
    ControlObject* c = m_window->ControlByFeq(feq);
    EXPECT_NE(c, nullptr) << feq;
    return *c;
  }
  // A pixel of the client area (windowless controls) or of a control's own window.
  COLORREF Pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    const COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return p;
  }
  COLORREF ClientPixel(int x, int y) { return Pixel(m_window->client_hwnd, x, y); }
  void Redraw() {
    RedrawWindow(m_window->client_hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(40);
  }

  std::int32_t m_sized = 42;
  std::int32_t m_price = 123456;
  std::unique_ptr<Window> m_window;
  Watchdog m_watchdog{"Shapes test", 60000};
};

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

TEST_F(Shapes, TransparentStringShowsTheFillAroundItsGlyphsOnly) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Right of the text, inside each string's rectangle: the box's fill shows through the
  // transparent one; the opaque one fills its background.
  EXPECT_TRUE(Near(Pixel(C(2).hwnd, 55, 8), kRed)) << std::hex << Pixel(C(2).hwnd, 55, 8);
  EXPECT_TRUE(Near(Pixel(C(3).hwnd, 55, 8), face)) << std::hex << Pixel(C(3).hwnd, 55, 8);
  // Glyphs are drawn in both: some pixels are neither fill nor background.
  auto inked = [&](HWND h, COLORREF around) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 30; ++x)
        if (!Near(Pixel(h, x, y), around, 60)) ++n;
    return n;
  };
  EXPECT_GT(inked(C(2).hwnd, kRed), 5);
  EXPECT_GT(inked(C(3).hwnd, face), 5);
  // The box's fill outside the strings, drawn by the client window.
  EXPECT_TRUE(Near(ClientPixel(120, 60), kRed));
  EXPECT_FALSE(GetWindowLongA(C(1).hwnd, GWL_STYLE) & WS_VISIBLE) << "windowless";
}

TEST_F(Shapes, PanelLineRoundBoxAndEmptyRegion) {
  // Raised 6-pixel ring: light left and top, dark right and bottom; inside untouched.
  EXPECT_TRUE(Near(ClientPixel(152, 35), GetSysColor(COLOR_3DHILIGHT), 2));
  EXPECT_TRUE(Near(ClientPixel(200, 12), GetSysColor(COLOR_3DHILIGHT), 2));
  EXPECT_TRUE(Near(ClientPixel(247, 35), GetSysColor(COLOR_3DSHADOW), 2));
  EXPECT_TRUE(Near(ClientPixel(200, 57), GetSysColor(COLOR_3DSHADOW), 2));
  EXPECT_TRUE(Near(ClientPixel(200, 35), GetSysColor(COLOR_BTNFACE), 2));
  // The line runs 50 pixels to the left of its position, 3 pixels thick.
  EXPECT_TRUE(Near(ClientPixel(120, 80), kGreen));
  EXPECT_TRUE(Near(ClientPixel(102, 81), kGreen));
  EXPECT_FALSE(Near(ClientPixel(160, 80), kGreen));
  EXPECT_FALSE(Near(ClientPixel(95, 80), kGreen));
  // The ROUND box: filled in the middle, its corner cut away.
  EXPECT_TRUE(Near(ClientPixel(230, 190), kGreen));
  EXPECT_FALSE(Near(ClientPixel(200, 170), kGreen));
  std::int32_t corner = 0;
  ASSERT_TRUE(ShapeGet(C(8), ShapeProperty::kRound, corner));
  EXPECT_EQ(corner, LOWORD(GetDialogBaseUnits()));
  // Round 0 squares it; Round 1 takes the base unit width again.
  ShapeSet(C(8), ShapeProperty::kRound, 0);
  Redraw();
  EXPECT_TRUE(Near(ClientPixel(201, 171), kGreen));
  ShapeSet(C(8), ShapeProperty::kRound, 1);
  ShapeGet(C(8), ShapeProperty::kRound, corner);
  EXPECT_EQ(corner, LOWORD(GetDialogBaseUnits()));
  // The region with neither colour nor bevel draws nothing, but has its window.
  EXPECT_TRUE(Near(Pixel(C(7).hwnd, 30, 20), GetSysColor(COLOR_BTNFACE), 2));
  EXPECT_TRUE(GetWindowLongA(C(7).hwnd, GWL_STYLE) & WS_VISIBLE);
  // A fill set at run time shows.
  ShapeSet(C(7), ShapeProperty::kFill, 0x0000FF);
  Redraw();
  EXPECT_TRUE(Near(Pixel(C(7).hwnd, 30, 20), kRed));
}

TEST_F(Shapes, ImageTakesItsNaturalSizeAndDrawsItsPixels) {
  ControlObject& pic = C(6);
  images::Image* reference = images::LoadImageByName(nullptr, images::kResourcesFirst, "banner.bmp",
                                                     nullptr, images::kDoNotKeepData);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(pic.rect.right - pic.rect.left, reference->width());
  EXPECT_EQ(pic.rect.bottom - pic.rect.top, reference->height());
  EXPECT_FALSE(GetWindowLongA(pic.hwnd, GWL_STYLE) & WS_VISIBLE) << "drawn by its parent";

  // The same picture drawn directly gives the same pixels where the control stands.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, reference->width(), reference->height());
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all{0, 0, reference->width(), reference->height()};
  images::win32::DrawImage(mem, *reference, all);
  // Where no other control lies over it.
  auto covered = [&](int x, int y) {
    const POINT p{x, y};
    for (const auto& c : m_window->Controls())
      if (c.get() != &pic && PtInRect(&c->rect, p)) return true;
    return false;
  };
  int compared = 0, equal = 0;
  for (int y = 1; y < reference->height(); y += 7)
    for (int x = 1; x < reference->width(); x += 13) {
      if (covered(pic.rect.left + x, pic.rect.top + y)) continue;
      ++compared;
      if (Near(GetPixel(mem, x, y), ClientPixel(pic.rect.left + x, pic.rect.top + y), 4)) ++equal;
    }
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  reference->Release();
  EXPECT_GT(compared, 20);
  EXPECT_EQ(equal, compared);

  EXPECT_EQ(ImageName(pic), "banner.bmp");
  // Tiled on then Centered off stays tiled; Tiled off while centred stays centred.
  std::int32_t v = 0;
  ImageSet(pic, ImageProperty::kTiled, 1);
  ImageSet(pic, ImageProperty::kCentred, 0);
  ImageGet(pic, ImageProperty::kTiled, v);
  EXPECT_EQ(v, 1);
  ImageSet(pic, ImageProperty::kCentred, 1);
  ImageSet(pic, ImageProperty::kTiled, 0);
  ImageGet(pic, ImageProperty::kCentred, v);
  EXPECT_EQ(v, 1);
  // Angle 3700 turns by 100 tenths of a degree: only right angles rotate a bitmap, so it
  // stays as it is; 900 turns it.
  ImageSet(pic, ImageProperty::kAngle, 3700);
  ImageGet(pic, ImageProperty::kAngle, v);
  EXPECT_EQ(v % 900, 0);
  // A name that cannot be loaded leaves an empty control and no error.
  LoadNamedImage(pic, "no such picture.bmp");
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(ImageEncodedBytes(pic), "");
  EXPECT_TRUE(WriteTempImage(pic).empty());
  ImageGet(pic, ImageProperty::kTempImageResult, v);
  EXPECT_EQ(v, 0);
}

TEST_F(Shapes, ImageBlobChecksItsHandleAndLeavesItToTheCaller) {
  ControlObject& pic = C(6);
  // An empty block and a block that cannot be locked give an empty control.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  EXPECT_FALSE(LoadImageBlob(pic, empty));
  EXPECT_FALSE(LoadImageBlob(pic, nullptr));
  EXPECT_EQ(GlobalFree(empty), nullptr) << "the control never frees the block";

  // A 2x2 24-bit BMP in a block: loaded, and the block stays usable afterwards.
  const std::uint8_t bmp[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 0, 0,  // bottom row: red, green, padding
      255, 0, 0, 255, 255, 255, 0, 0};  // top row: blue, white, padding
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof bmp);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), bmp, sizeof bmp);
  GlobalUnlock(block);
  EXPECT_TRUE(LoadImageBlob(pic, block));
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "unlocked again";
  std::int32_t w = 0;
  ImageGet(pic, ImageProperty::kMaxWidth, w);
  EXPECT_EQ(w, 2);  // pixels are the window's units here
  // The picture is drawn from its copy even once the block changes.
  std::memset(GlobalLock(block), 0, sizeof bmp);
  GlobalUnlock(block);
  Redraw();
  EXPECT_TRUE(Near(ClientPixel(pic.rect.left, pic.rect.top + 1), kRed, 4));
  EXPECT_TRUE(Near(ClientPixel(pic.rect.left + 1, pic.rect.top), RGB(255, 255, 255), 4));
  EXPECT_EQ(GlobalFree(block), nullptr);

  // TempImage writes a file and 31263 reads 1.
  const std::string file = WriteTempImage(pic);
  EXPECT_FALSE(file.empty());
  std::int32_t result = 0;
  ImageGet(pic, ImageProperty::kTempImageResult, result);
  EXPECT_EQ(result, 1);
  if (!file.empty()) DeleteFileA(file.c_str());
}

TEST_F(Shapes, StringShowsItsVariableThroughItsPicture) {
  ControlObject& price = C(9);
  EXPECT_EQ(StringShownText(price), format::FormatValue("123456", "@N10.2"));
  m_price = 42;
  RefreshWindowControls(*m_window);
  EXPECT_EQ(StringShownText(price), format::FormatValue("42", "@N10.2"));
  EXPECT_EQ(StringText(price), "@N10.2");
  // Without a size a STRING with a variable takes the extent of its shown text.
  ControlObject& sized = C(14);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sized.font->handle);
  const std::string shown = format::FormatValue("42", "@N6");
  SIZE extent{};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(sized.rect.right - sized.rect.left, extent.cx);
  EXPECT_EQ(sized.rect.bottom - sized.rect.top, extent.cy);
  // Text replaces the picture, not the shown text.
  SetStringText(price, "@N6");
  EXPECT_EQ(StringText(price), "@N6");
  EXPECT_EQ(StringShownText(price), format::FormatValue("42", "@N6"));
  // A constant string's Text is its text.
  SetStringText(C(3), "New");
  EXPECT_EQ(StringText(C(3)), "New");
  EXPECT_EQ(StringShownText(C(3)), "New");
}

// A TRN button shows the box's fill through its face; a FLAT one has no face until it is
// pressed: then, with visual styles, the theme's pressed push button (compared with the
// part drawn into memory), else a sunken edge.
TEST_F(Shapes, TransparentAndFlatButtons) {
  const bool themed = VisualStylesApply();
  if (const char* expect = std::getenv("TSL_EXPECT_THEME"); expect && *expect)
    EXPECT_EQ(themed, std::strcmp(expect, "on") == 0) << "TSL_EXPECT_THEME=" << expect;
  EXPECT_TRUE(Near(Pixel(C(10).hwnd, 15, 10), kRed)) << std::hex << Pixel(C(10).hwnd, 15, 10);
  HWND flat = C(11).hwnd;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_TRUE(Near(Pixel(flat, 0, 12), face, 2));
  EXPECT_TRUE(Near(Pixel(flat, 25, 12), face, 2));
  SendMessageA(flat, BM_SETSTATE, TRUE, 0);
  UpdateWindow(flat);
  PumpFor(30);
  if (themed) {
    RECT r;
    GetClientRect(flat, &r);
    const ThemeData theme(flat, ThemeClass::kButton);
    ASSERT_TRUE(theme);
    const ThemeLook pressed = ButtonThemeLook({ButtonKind::kButton, true, false, false, true});
    HDC dc = GetDC(flat);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap);
    FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
    theme.DrawBackground(mem, pressed.part, pressed.state, r);
    // The left edge's middle, clear of the text and of the rounded corners.
    int equal = 0;
    for (int y = 6; y < r.bottom - 6; ++y) equal += GetPixel(mem, 0, y) == GetPixel(dc, 0, y);
    EXPECT_EQ(equal, r.bottom - 12);
    EXPECT_FALSE(Near(Pixel(flat, 0, 12), face, 2)) << "the pressed face differs from the plain one";
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(flat, dc);
  } else {
    EXPECT_TRUE(Near(Pixel(flat, 0, 12), shadow, 2)) << std::hex << Pixel(flat, 0, 12);
  }
  SendMessageA(flat, BM_SETSTATE, FALSE, 0);
  UpdateWindow(flat);
  PumpFor(30);
  EXPECT_TRUE(Near(Pixel(flat, 0, 12), face, 2));
}

// A TRN check box is drawn by the engine: with visual styles its glyph is the theme's
// check-box part (unchecked, then checked), else it looks like a latching button whose
// checked state is a sunken edge.
TEST_F(Shapes, TransparentCheckBoxDrawnByTheEngine) {
  const bool themed = VisualStylesApply();
  if (const char* expect = std::getenv("TSL_EXPECT_THEME"); expect && *expect)
    EXPECT_EQ(themed, std::strcmp(expect, "on") == 0) << "TSL_EXPECT_THEME=" << expect;
  HWND check = C(15).hwnd;
  RECT r;
  GetClientRect(check, &r);
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    SendMessageA(check, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    RedrawWindow(check, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpFor(30);
    HDC dc = GetDC(check);
    if (themed) {
      const ThemeData theme(check, ThemeClass::kButton);
      ASSERT_TRUE(theme);
      const ThemeLook look = ButtonThemeLook({ButtonKind::kCheck, true, false, false, false, false, checked});
      EXPECT_EQ(look.state, checked ? 5 : 1);
      const SIZE g = theme.PartSize(dc, look.part, look.state).value_or(SIZE{13, 13});
      const RECT box{2, (r.bottom - g.cy) / 2, 2 + g.cx, (r.bottom - g.cy) / 2 + g.cy};
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
      HGDIOBJ old = SelectObject(mem, bitmap);
      BitBlt(mem, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
      theme.DrawBackground(mem, look.part, look.state, box);
      int compared = 0, equal = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
          ++compared;
          equal += GetPixel(mem, x, y) == GetPixel(dc, x, y);
        }
      EXPECT_EQ(equal, compared) << "the glyph is the theme's check box";
      SelectObject(mem, old);
      DeleteObject(bitmap);
      DeleteDC(mem);
    } else {
      const bool sunken = GetPixel(dc, 0, r.bottom / 2) == GetSysColor(COLOR_BTNSHADOW);
      EXPECT_EQ(sunken, checked);
    }
    ReleaseDC(check, dc);
  }
  if (themed) {
    // The glyph differs between the two states, so the comparison above tells them apart.
    const ThemeData theme(check, ThemeClass::kButton);
    HDC dc = GetDC(check);
    const SIZE g = theme.PartSize(dc, 3, 1).value_or(SIZE{13, 13});
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2 * g.cx, g.cy);
    HGDIOBJ old = SelectObject(mem, bitmap);
    theme.DrawBackground(mem, 3, 1, RECT{0, 0, g.cx, g.cy});
    theme.DrawBackground(mem, 3, 5, RECT{g.cx, 0, 2 * g.cx, g.cy});
    int differing = 0;
    for (int y = 0; y < g.cy; ++y)
      for (int x = 0; x < g.cx; ++x) differing += GetPixel(mem, x, y) != GetPixel(mem, g.cx + x, y);
    EXPECT_GT(differing, 4);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(check, dc);
  }
}

std::vector<std::pair<std::int32_t, std::uint16_t>> g_region_events;
void RecordRegionEvent(ControlObject& c, std::uint16_t code) { g_region_events.emplace_back(c.feq, code); }

// An empty REGION draws nothing but reports the mouse over its area.
TEST_F(Shapes, RegionReportsTheMouse) {
  HWND r = C(7).hwnd;
  const FieldEventSink old = SetFieldEventSink(RecordRegionEvent);
  // The real cursor may rest over the region (earlier cases use real input), which then
  // counts the mouse as inside already: the region sees it leave first, and nothing is
  // pumped from here on, so no real mouse message comes between the ones below.
  SendMessageA(r, WM_MOUSELEAVE, 0, 0);
  g_region_events.clear();
  SendMessageA(r, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessageA(r, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
  SendMessageA(r, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 5));
  SendMessageA(r, WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
  SendMessageA(r, WM_MOUSELEAVE, 0, 0);
  SendMessageA(r, WM_MOUSELEAVE, 0, 0);
  SetFieldEventSink(old);
  using E = std::vector<std::pair<std::int32_t, std::uint16_t>>;
  EXPECT_EQ(g_region_events, (E{{7, 11}, {7, 13}, {7, 13}, {7, kEventAccepted}, {7, 10}, {7, 12}}));
}

// A STRING at 90 degrees runs upwards inside its rectangle: its ink is taller than wide.
TEST_F(Shapes, StringAtAnAngle) {
  HWND h = C(13).hwnd;
  RECT r;
  GetClientRect(h, &r);
  const COLORREF bg = Pixel(h, r.right - 1, 0);
  int left = r.right, right = -1, top = r.bottom, bottom = -1;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (!Near(Pixel(h, x, y), bg, 60)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left) << "nothing drawn";
  EXPECT_GT(bottom - top, 2 * (right - left));
  EXPECT_EQ(StringAngle(C(13)), 900);
}

// A scroll bit gives the image a window of its own with the bars it asks for, sized from
// the picture against the client; positions are clamped to the range and move the picture.
TEST_F(Shapes, ScrollingImageHasItsOwnWindow) {
  ControlObject& pic = C(12);
  HWND h = pic.hwnd;
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE);
  images::Image* image = images::LoadImageByName(nullptr, images::kResourcesFirst, "ov_small.jpg",
                                                 nullptr, images::kDoNotKeepData);
  ASSERT_NE(image, nullptr);
  const int picture_height = image->height();
  image->Release();
  RECT client;
  GetClientRect(h, &client);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  EXPECT_EQ(si.nMax, picture_height - 1);
  EXPECT_EQ(static_cast<int>(si.nPage), client.bottom);
  EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &si) && si.nMax > 0) << "no horizontal bar asked for";

  const COLORREF row7 = Pixel(h, 10, 7), row8 = Pixel(h, 30, 8);
  ImageSet(pic, ImageProperty::kVScrollPos, 100000);
  std::int32_t pos = 0;
  ImageGet(pic, ImageProperty::kVScrollPos, pos);
  EXPECT_EQ(pos, picture_height - client.bottom);
  ImageSet(pic, ImageProperty::kVScrollPos, -5);
  ImageGet(pic, ImageProperty::kVScrollPos, pos);
  EXPECT_EQ(pos, 0);
  ImageSet(pic, ImageProperty::kVScrollPos, 7);
  UpdateWindow(h);
  PumpFor(30);
  // Rows 7 and 8 of the picture are now rows 0 and 1.
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 7);
  EXPECT_TRUE(Near(Pixel(h, 10, 0), row7, 4)) << std::hex << Pixel(h, 10, 0) << " " << row7;
  EXPECT_TRUE(Near(Pixel(h, 30, 1), row8, 4));
  // Without its scroll bit and not Active it goes back to being drawn by its parent.
  ImageSet(pic, ImageProperty::kVScroll, 0);
  EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE);
  ImageSet(pic, ImageProperty::kActive, 1);
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE);
}

// A 4x4 picture with distinct corners (red, green / blue, white over black) in each mode:
// at the top left, centred, tiled, stretched by MaxWidth and MaxHeight, and turned.
// A 4 x 4 BMP file, 24 bits, black with distinct corners: red top left, green top right,
// blue bottom left, white bottom right.
std::vector<std::uint8_t> CornersBmp() {
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                   40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0,
                                   0, 0, 0, 0, 48, 0, 0, 0};
  bmp.resize(54, 0);
  bmp[2] = 54 + 48;
  // Rows bottom-up, pixels as blue, green, red.
  const std::uint8_t black[3] = {0, 0, 0}, red[3] = {0, 0, 255}, green[3] = {0, 255, 0},
                     blue[3] = {255, 0, 0}, white[3] = {255, 255, 255};
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = black;
      if (row == 3 && x == 0) p = red;
      if (row == 3 && x == 3) p = green;
      if (row == 0 && x == 0) p = blue;
      if (row == 0 && x == 3) p = white;
      bmp.insert(bmp.end(), p, p + 3);
    }
  return bmp;
}

// Loads `bytes` into an image control through a memory block, as ImageBlob does.
bool LoadBytes(ControlObject& pic, const std::uint8_t* bytes, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  const bool loaded = LoadImageBlob(pic, block);
  GlobalFree(block);
  return loaded;
}

TEST_F(Shapes, ImageModesPlaceTheCorners) {
  const std::vector<std::uint8_t> bmp = CornersBmp();
  ControlObject& pic = C(6);
  ASSERT_TRUE(LoadBytes(pic, bmp.data(), bmp.size()));
  const COLORREF kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);
  const int l = pic.rect.left, t = pic.rect.top;
  const int w = pic.rect.right - l, h = pic.rect.bottom - t;
  auto corners = [&](int x, int y, int size, COLORREF tl, COLORREF tr, COLORREF bl, COLORREF br) {
    Redraw();
    EXPECT_TRUE(Near(ClientPixel(x, y), tl, 4)) << x << "," << y;
    EXPECT_TRUE(Near(ClientPixel(x + size - 1, y), tr, 4)) << x << "," << y;
    EXPECT_TRUE(Near(ClientPixel(x, y + size - 1), bl, 4)) << x << "," << y;
    EXPECT_TRUE(Near(ClientPixel(x + size - 1, y + size - 1), br, 4)) << x << "," << y;
  };
  corners(l, t, 4, kRed, kGreen, kBlue, kWhite);
  EXPECT_FALSE(Near(ClientPixel(l + 4, t), kRed, 4)) << "nothing beyond the picture";
  // Disabled: drawn lightened.
  ImageSet(pic, ImageProperty::kDisable, 1);
  Redraw();
  const COLORREF light = ClientPixel(l, t);
  EXPECT_GT(GetGValue(light), 60) << std::hex << light;
  EXPECT_GT(GetRValue(light), GetGValue(light));
  ImageSet(pic, ImageProperty::kDisable, 0);
  ImageSet(pic, ImageProperty::kCentred, 1);
  corners(l + (w - 4) / 2, t + (h - 4) / 2, 4, kRed, kGreen, kBlue, kWhite);
  ImageSet(pic, ImageProperty::kTiled, 1);
  corners(l + 4, t, 4, kRed, kGreen, kBlue, kWhite);
  corners(l + 8, t + 4, 4, kRed, kGreen, kBlue, kWhite);
  ImageSet(pic, ImageProperty::kTiled, 0);
  ImageSet(pic, ImageProperty::kMaxWidth, 8);  // the window's units are pixels
  ImageSet(pic, ImageProperty::kMaxHeight, 8);
  corners(l, t, 8, kRed, kGreen, kBlue, kWhite);
  EXPECT_TRUE(Near(ClientPixel(l + 1, t + 1), kRed, 4)) << "a corner pixel doubled";
  ImageSet(pic, ImageProperty::kMaxWidth, 0);
  ImageSet(pic, ImageProperty::kMaxHeight, 0);
  // Turned a quarter counter-clockwise: the top right corner comes to the top left.
  ImageSet(pic, ImageProperty::kAngle, 900);
  corners(l, t, 4, kGreen, kWhite, kRed, kBlue);
}

// ImageBits: the kept encoded bytes of the file; a turned bitmap, which keeps none, gives
// its picture as a BMP file; an empty control gives nothing.
TEST_F(Shapes, ImageBitsGiveTheEncodedBytesOrThePicture) {
  const std::vector<std::uint8_t> bmp = CornersBmp();
  ControlObject& pic = C(6);
  ASSERT_TRUE(LoadBytes(pic, bmp.data(), bmp.size()));
  EXPECT_EQ(ImageBits(pic), std::string(bmp.begin(), bmp.end()));
  ASSERT_TRUE(ImageSet(pic, ImageProperty::kAngle, 900));
  const std::string turned = ImageBits(pic);
  ASSERT_GE(turned.size(), 54u + 48u);
  EXPECT_EQ(turned.substr(0, 2), "BM");
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, turned.data() + at, 4);
    return v;
  };
  EXPECT_EQ(u32(18), 4u);
  EXPECT_EQ(u32(22), 4u);
  // Turned a quarter counter-clockwise: green comes to the top left (the last row of a
  // bottom-up file), white to the top right.
  const std::size_t top = u32(10) + 3 * 12;
  EXPECT_EQ(static_cast<unsigned char>(turned[top + 1]), 255);
  EXPECT_EQ(static_cast<unsigned char>(turned[top + 2]), 0);
  EXPECT_EQ(turned.substr(top + 9, 3), std::string(3, '\xFF'));
  LoadNamedImage(pic, "no such picture.bmp");
  EXPECT_EQ(ImageBits(pic), "");
  EXPECT_EQ(core::StringStackDepth(), 0);
}

// A two-frame animated GIF (red, then green, 100 ms each).
const std::uint8_t kTwoFrameGif[] = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,  // 1x1, 2-colour table
    255, 0, 0, 0, 255, 0,                                   // red, green
    0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
    0x21, 0xF9, 4, 0, 10, 0, 0, 0,                          // 100 ms
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,   // pixel 0
    0x21, 0xF9, 4, 0, 10, 0, 0, 0,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,   // pixel 1
    0x3B};

// The GIF plays while it is drawn: the control is the image's client and repaints through
// its parent.
TEST_F(Shapes, AnimatedGifPlaysThroughItsParent) {
  ControlObject& pic = C(6);
  ASSERT_TRUE(LoadBytes(pic, kTwoFrameGif, sizeof kTwoFrameGif));
  int red = 0, green = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 700) {
    PumpFor(15);
    const COLORREF p = ClientPixel(pic.rect.left, pic.rect.top);
    red += Near(p, kRed);
    green += Near(p, kGreen);
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
}

// Hidden, the GIF stops advancing (its frame stays, nothing is drawn); shown again, it
// plays on.
TEST_F(Shapes, HiddenGifFreezesAndPlaysOnWhenShown) {
  ControlObject& pic = C(6);
  ASSERT_TRUE(LoadBytes(pic, kTwoFrameGif, sizeof kTwoFrameGif));
  auto* gif = dynamic_cast<images::GifImage*>(ShownImage(pic));
  ASSERT_NE(gif, nullptr);
  // Frame changes seen in `ms` of pumping, and the colours seen at the control's corner.
  struct Seen {
    int changes = 0, red = 0, green = 0;
  };
  auto watch = [&](DWORD ms) {
    Seen seen;
    int frame = gif->current();
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      PumpFor(15);
      seen.changes += gif->current() != frame;
      frame = gif->current();
      const COLORREF p = ClientPixel(pic.rect.left, pic.rect.top);
      seen.red += Near(p, kRed);
      seen.green += Near(p, kGreen);
    }
    return seen;
  };
  const Seen playing = watch(500);
  EXPECT_GE(playing.changes, 2);

  SetImageHidden(pic, true);
  PumpFor(40);
  const Seen hidden = watch(600);
  EXPECT_EQ(hidden.changes, 0);
  EXPECT_EQ(hidden.red + hidden.green, 0) << "a hidden control draws nothing";
  EXPECT_FALSE(gif->gif_flags() & images::kGifRunning);

  SetImageHidden(pic, false);
  const Seen shown = watch(600);
  EXPECT_GE(shown.changes, 2);
  EXPECT_GT(shown.red, 0);
  EXPECT_GT(shown.green, 0);
  EXPECT_EQ(ShownImage(pic), gif) << "the same picture plays on";
}

// Hide through the property interface: a windowless box vanishes from its parent and
// comes back; its own window never shows.
TEST_F(Shapes, HidingAWindowlessControl) {
  auto set = [&](std::int32_t feq, const char* name, const char* value) {
    core::PushZText(name);
    core::PushZText(value);
    window::win32::SetProperty(feq, 0, window::win32::RefOf(m_window.get()));
    PumpFor(40);
  };
  set(1, "Hide", "1");
  EXPECT_TRUE(Near(ClientPixel(120, 60), GetSysColor(COLOR_BTNFACE), 2));
  set(1, "Hide", "");
  EXPECT_TRUE(Near(ClientPixel(120, 60), kRed));
  EXPECT_FALSE(IsWindowVisible(C(1).hwnd));
  ShowWindow(C(1).hwnd, SW_SHOW);
  EXPECT_FALSE(GetWindowLongA(C(1).hwnd, GWL_STYLE) & WS_VISIBLE);
  set(6, "Hide", "1");
  EXPECT_FALSE(IsWindowVisible(C(6).hwnd));
  EXPECT_EQ(core::StringStackDepth(), 0);
}

std::string GetProperty(ControlObject& c, std::int32_t code) {
  window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  if (!h.get || !h.get(c, call)) return "<none>";
  return core::PopString();
}
bool SetProperty(ControlObject& c, std::int32_t code, std::string_view value) {
  window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  return h.set && h.set(c, call, value);
}

TEST_F(Shapes, PropertiesThroughTheKindHandlers) {
  struct Get {
    std::int32_t feq, code;
    const char* expected;
  };
  const Get gets[] = {
      {1, 31841, "255"},       // Fill of the BOX
      {1, 30981, "-1"},        // GradientToColor
      {4, 31972, "6"},         // BevelOuter of the PANEL
      {4, 31974, "0"},         // BevelStyle
      {1, 31972, "<none>"},    // a BOX has no bevel
      {4, 31870, "<none>"},    // a PANEL has no Round
      {3, 31744, "OO"},        // Text of a STRING
      {9, 31744, "@N10.2"},    // Text of a STRING with a variable: its picture
      {6, 31744, "banner.bmp"},
      {6, 31254, "0"},         // Tiled
  };
  for (const Get& g : gets) EXPECT_EQ(GetProperty(C(g.feq), g.code), g.expected) << g.feq << "/" << g.code;
  EXPECT_EQ(GetProperty(C(9), 31930), format::FormatValue("123456", "@N10.2"));  // ScreenText

  EXPECT_TRUE(SetProperty(C(4), 31972, "-2"));
  EXPECT_EQ(GetProperty(C(4), 31972), "-2");
  EXPECT_TRUE(SetProperty(C(6), 31254, "1"));
  EXPECT_EQ(GetProperty(C(6), 31254), "1");
  // Angle taken modulo 3600: a bitmap turns by right angles only.
  EXPECT_TRUE(SetProperty(C(6), 31977, "-2700"));
  EXPECT_EQ(GetProperty(C(6), 31977), "900");
  EXPECT_EQ(core::StringStackDepth(), 0);
}

}  // namespace
}  // namespace tsl::controls::win32
