// Sheets under Wine: tabs clicked and stepped by the keyboard (page visibility, the
// variable), a disabled tab, a REQ tab refusing with its empty entry, TabChanging refused
// by CYCLE in the ACCEPT loop, a text variable; the strip's layout (one row with arrows,
// sides, turned text, wizard mode) as drawn, hit tests, tab tips and the properties.
#include "runtime/controls/win32/sheet_control.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::PumpFor;
using window::win32::testing::Watchdog;

class SheetControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    std::memcpy(m_name, "Filled    ", 10);
    m_window = window::win32::DeclareWindow("SHEETTEST", "W$SHEET", {&m_choice, m_name, &m_age});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    ShowWindow(m_window->hwnd, SW_SHOW);
    PumpFor(50);  // the first selection waits for the tabs
  }
  void TearDown() override { window::win32::CloseWindow(m_window.get()); }

  HWND Control(int feq) const {
    const ControlObject* c = m_window->ControlByFeq(feq);
    return c ? c->hwnd : nullptr;
  }
  HWND Sheet() const { return Control(1); }
  int Current() const { return SheetOf(Sheet())->current(); }
  void Click(int tab) {
    RECT r{};
    ASSERT_TRUE(SheetTabRect(Sheet(), tab, &r)) << tab;
    SendMessageA(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  void Key(WPARAM vk) { SendMessageA(Sheet(), WM_KEYDOWN, vk, 1); }
  // Which pages show: one letter per tab, "x" shown, "." hidden.
  std::string Pages() const {
    std::string out;
    for (int feq : {2, 4, 6, 7}) out += IsWindowVisible(Control(feq)) ? 'x' : '.';
    return out;
  }

  int32_t m_choice = 2;
  char m_name[10];
  uint8_t m_age = 7;
  std::unique_ptr<window::win32::Window> m_window;
  Watchdog m_watchdog{"SheetControl test", 60000};
};

TEST_F(SheetControl, VariableSelectsTheFirstPageAndClicksChangeIt) {
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(Pages(), ".x..");
  EXPECT_EQ(SheetOf(Sheet())->NumTabs(), 4);
  Click(3);
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(m_choice, 4);
  EXPECT_EQ(Pages(), "...x");
  Click(2);  // a disabled tab can be clicked
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(m_choice, 3);
}

TEST_F(SheetControl, NativeTabMessages) {
  EXPECT_EQ(SendMessageA(Sheet(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(Sheet(), TCM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(Sheet(), TCM_SETCURSEL, 3, 0), 1);
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(m_choice, 2);  // without notification: the variable is not touched
  EXPECT_EQ(Pages(), "...x");
  SendMessageA(Sheet(), TCM_SETCURSEL, 9, 0);  // no such tab: no page
  EXPECT_EQ(SendMessageA(Sheet(), TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(Pages(), "....");
}

TEST_F(SheetControl, KeyboardStepsSkipTheDisabledTabAndWrap) {
  EXPECT_EQ(SendMessageA(Sheet(), WM_GETDLGCODE, 0, 0), 129);
  struct Step {
    WPARAM vk;
    int current;
  } steps[] = {{VK_RIGHT, 3}, {VK_RIGHT, 0}, {VK_LEFT, 3}, {VK_LEFT, 1}};
  for (const Step& s : steps) {
    Key(s.vk);
    EXPECT_EQ(Current(), s.current);
  }
  EXPECT_EQ(m_choice, 2);
}

TEST_F(SheetControl, ClosingWindowKeepsItsTab) {
  m_window->closing = true;
  Click(3);
  Key(VK_RIGHT);
  m_window->closing = false;
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(m_choice, 2);
  Click(3);
  EXPECT_EQ(Current(), 3);
}

TEST_F(SheetControl, RequiredTabWithAnEmptyEntryRefusesTheChange) {
  Click(0);
  ASSERT_EQ(Current(), 0);
  const HWND name = Control(3);
  SetFocus(name);
  SendMessageA(name, EM_SETSEL, 0, -1);
  SendMessageA(name, WM_CHAR, '\b', 1);
  Click(1);
  PumpFor(50);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(Pages(), "x...");
}

TEST_F(SheetControl, RejectedEntryKeepsItsPage) {
  Click(0);
  ASSERT_EQ(Current(), 0);
  const HWND age = Control(9);
  EditCore* core = EntryCoreOf(age);
  ASSERT_NE(core, nullptr);
  SetFocus(age);
  SendMessageA(age, EM_SETSEL, 0, -1);
  for (char c : std::string("1x")) SendMessageA(age, WM_CHAR, c, 1);
  Click(1);
  PumpFor(50);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(GetFocus(), age);
  EXPECT_EQ(core->reject_code(), RejectCode::kBadCharacter);
  EXPECT_EQ(m_age, 7);
  EXPECT_EQ(Pages(), "x...");
}

TEST_F(SheetControl, CycleOnTabChangingKeepsTheTab) {
  std::vector<std::uint32_t> seen;
  // The click is handled while the loop waits; TabChanging arrives at once and the body
  // refuses it. A second loop then takes whatever the refusal left queued.
  window::win32::Post(1023);
  window::win32::Accept([&] {
    const std::uint32_t e = window::win32::Event();
    if (window::win32::Field() == 1) seen.push_back(e);
    if (e == 1023) {
      RECT r{};
      SheetTabRect(Sheet(), 3, &r);
      PostMessageA(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
    }
    if (e == 21) {
      window::win32::Post(1024);
      return window::kOutcomeCycle;
    }
    return e == 1024 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  window::win32::Post(1025);
  window::win32::Accept([&] {
    const std::uint32_t e = window::win32::Event();
    if (window::win32::Field() == 1) seen.push_back(e);
    return e == 1025 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(m_choice, 2);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{21}));  // TabChanging, no NewSelection
}

TEST_F(SheetControl, TextVariableNamesTheTab) {
  char named[10];
  std::memcpy(named, "Beta      ", 10);
  auto w = window::win32::DeclareWindow("SHEETTEST", "W$NAMED", {named});
  window::win32::OpenWindow(w.get());
  PumpFor(50);
  const HWND sheet = w->ControlByFeq(1)->hwnd;
  EXPECT_EQ(SheetOf(sheet)->current(), 1);
  RECT r{};
  ASSERT_TRUE(SheetTabRect(sheet, 0, &r));
  SendMessageA(sheet, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
  EXPECT_EQ(std::string(named, 10), "Alpha     ");
  window::win32::CloseWindow(w.get());
}

// ---- layout, drawing, hit tests, tips and properties ------------------------------------

// A window of the test module opened for one test.
class OpenSheet {
 public:
  explicit OpenSheet(const char* label) {
    m_window = window::win32::DeclareWindow("SHEETTEST", label, {&m_choice});
    window::win32::OpenWindow(m_window.get());
    ShowWindow(m_window->hwnd, SW_SHOW);
    PumpFor(50);
  }
  ~OpenSheet() { window::win32::CloseWindow(m_window.get()); }
  HWND sheet() const { return m_window->ControlByFeq(1)->hwnd; }
  HWND control(int feq) const { return m_window->ControlByFeq(feq)->hwnd; }
  int current() const { return SheetOf(sheet())->current(); }
  bool TabRect(int tab, RECT* r) const { return SheetTabRect(sheet(), tab, r); }
  RECT Page() const {
    RECT r{};
    SheetPageRect(sheet(), &r);
    return r;
  }
  std::string Get(const char* property) {
    core::PushTextCopy(property);
    window::win32::GetProperty(1, 0, window::win32::RefOf(m_window.get()));
    return core::PopString();
  }
  void Set(const char* property, const std::string& value) {
    core::PushTextCopy(property);
    core::PushTextCopy(value);
    window::win32::SetProperty(1, 0, window::win32::RefOf(m_window.get()));
  }
  void Click(POINT p) { SendMessageA(sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  window::win32::Window* window() const { return m_window.get(); }
  std::int32_t m_choice = 0;

 private:
  std::unique_ptr<window::win32::Window> m_window;
};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The sheet drawn into a bitmap through WM_PRINTCLIENT; reads back dark pixels.
class Drawing {
 public:
  explicit Drawing(HWND hwnd) {
    GetClientRect(hwnd, &m_client);
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    m_bitmap = CreateCompatibleBitmap(screen, m_client.right, m_client.bottom);
    ReleaseDC(nullptr, screen);
    m_old = SelectObject(m_dc, m_bitmap);
    SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
  }
  ~Drawing() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // How many pixels of `r` differ from `other`'s.
  int Differences(const Drawing& other, const RECT& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) != other.At(x, y);
    return n;
  }
  // The box around the pixels in `r` much darker than the button face (text, arrows).
  RECT DarkBox(const RECT& r) const {
    // Inside the outline's edges, whose darkest shadow is lighter than text.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) {
        const COLORREF c = GetPixel(m_dc, x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) > 120) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    return box;
  }

 private:
  RECT m_client{};
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

TEST_F(SheetControl, OneRowStripScrollsWithItsArrows) {
  OpenSheet w("W$JOIN");
  const HWND sheet = w.sheet();
  RECT back{}, forward{}, r{};
  ASSERT_TRUE(SheetArrowRects(sheet, &back, &forward));  // JOIN: one row although two fit
  EXPECT_EQ(w.Get("TabRows"), "1");
  EXPECT_EQ(w.Get("Join"), "1");
  EXPECT_TRUE(w.TabRect(0, &r));
  EXPECT_FALSE(w.TabRect(1, &r));  // hidden
  EXPECT_FALSE(w.TabRect(5, &r));  // beyond the arrows
  {
    // The forward arrow is drawn live, the back one greyed: only the forward one is dark.
    Drawing d(sheet);
    EXPECT_LT(d.DarkBox(forward).left, forward.right);
    EXPECT_EQ(d.DarkBox(back).left, INT_MAX);
  }
  w.Click(Centre(forward));
  EXPECT_FALSE(w.TabRect(0, &r));
  EXPECT_TRUE(w.TabRect(2, &r));  // the hidden tab is passed over
  EXPECT_EQ(w.current(), 0);      // scrolling selects nothing
  w.Click(Centre(back));
  EXPECT_TRUE(w.TabRect(0, &r));

  // Left from the first tab wraps to the last, which is scrolled into view.
  SendMessageA(sheet, WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(w.current(), 5);
  EXPECT_EQ(w.m_choice, 6);
  ASSERT_TRUE(w.TabRect(5, &r));
  EXPECT_LE(r.right, back.left);
  // The native messages count the tabs that are not hidden.
  EXPECT_EQ(SendMessageA(sheet, TCM_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(SendMessageA(sheet, TCM_GETITEMCOUNT, 0, 0), 5);
  TCHITTESTINFO hit{Centre(r), 0};
  EXPECT_EQ(SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEM));
  hit.pt = Centre(w.Page());
  EXPECT_EQ(SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
  // TCM_SETCURSEL with lParam scrolls the chosen tab into view.
  SendMessageA(sheet, TCM_SETCURSEL, 0, 1);
  EXPECT_EQ(w.current(), 0);
  EXPECT_TRUE(w.TabRect(0, &r));

  // Without JOIN the tabs wrap into rows and the arrows go.
  w.Set("Join", "");
  EXPECT_FALSE(SheetArrowRects(sheet, &back, &forward));
  EXPECT_GT(std::stoi(w.Get("TabRows")), 1);
  EXPECT_TRUE(w.TabRect(5, &r));
  // HScroll selects one row too.
  w.Set("HScroll", "1");
  EXPECT_TRUE(SheetArrowRects(sheet, &back, &forward));
  EXPECT_EQ(w.Get("TabRows"), "1");
}

TEST_F(SheetControl, StripGoesOnTheSideItsPropertiesName) {
  OpenSheet w("W$SIDE");
  EXPECT_EQ(w.Get("Left"), "1");
  EXPECT_EQ(w.Get("Above"), "");
  EXPECT_EQ(w.Get("Up"), "1");
  EXPECT_EQ(w.Get("Angle"), "900");
  struct Case {
    const char* property;
    const char* angle;
    bool along_is_vertical;  // the two tabs follow each other down the sheet
    bool tall;               // a tab is taller than wide
  } cases[] = {
      {"Left", "900", true, true},  {"Right", "0", true, false},
      {"Above", "0", false, false}, {"Below", "900", false, true},
      {"Above", "2700", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.angle);
    w.Set(c.property, "1");
    w.Set("Angle", c.angle);
    EXPECT_EQ(w.Get(c.property), "1");
    RECT a{}, b{};
    ASSERT_TRUE(w.TabRect(0, &a));
    ASSERT_TRUE(w.TabRect(1, &b));
    const RECT page = w.Page();
    const std::string side = c.property;
    // The tab lies wholly on its side of the page.
    const bool beside = side == "Left"    ? a.right <= page.left
                        : side == "Right" ? a.left >= page.right
                        : side == "Above" ? a.bottom <= page.top
                                          : a.top >= page.bottom;
    EXPECT_TRUE(beside);
    if (c.along_is_vertical) {
      EXPECT_GE(b.top, a.bottom);
    } else {
      EXPECT_GE(b.left, a.right);
    }
    // The text as drawn runs the way the angle turns it.
    Drawing d(w.sheet());
    const RECT text = d.DarkBox(w.current() == 0 ? b : a);
    ASSERT_LT(text.left, text.right) << "no text drawn";
    const bool text_tall = text.bottom - text.top > text.right - text.left;
    EXPECT_EQ(text_tall, c.tall);
    EXPECT_EQ(a.bottom - a.top > a.right - a.left, c.tall);
  }
  // An icon goes before the text: the third tab, the first's text with an icon, is longer
  // by the icon's square (the text's height) and a margin.
  w.Set("Above", "1");
  w.Set("Angle", "0");
  RECT plain{}, with_icon{};
  ASSERT_TRUE(w.TabRect(0, &plain));
  ASSERT_TRUE(w.TabRect(2, &with_icon));
  const int height = plain.bottom - plain.top;
  EXPECT_GE(with_icon.right - with_icon.left - (plain.right - plain.left), height / 2);
  w.Set("UpsideDown", "1");
  EXPECT_EQ(w.Get("Angle"), "1800");
  w.Set("UpsideDown", "");
  EXPECT_EQ(w.Get("Angle"), "0");
}

TEST_F(SheetControl, MinWidthSpreadAndTheAnswersNobodyGives) {
  OpenSheet w("W$SHEET");
  RECT r{};
  ASSERT_TRUE(w.TabRect(0, &r));
  w.Set("MinWidth", "100");
  EXPECT_NEAR(std::stoi(w.Get("MinWidth")), 100, 1);
  ASSERT_TRUE(w.TabRect(0, &r));
  EXPECT_GE(r.right - r.left, w.window()->ToPixelsX(100));
  w.Set("MinWidth", "0");
  w.Set("Spread", "1");
  EXPECT_EQ(w.Get("Spread"), "1");
  RECT client{};
  GetClientRect(w.sheet(), &client);
  ASSERT_TRUE(w.TabRect(3, &r));
  EXPECT_EQ(r.right, client.right);  // the last tab of the row reaches the end
  EXPECT_EQ(w.Get("NumTabs"), "4");
  EXPECT_EQ(w.Get("Boxed"), "");
  w.Set("Boxed", "1");
  EXPECT_EQ(w.Get("Boxed"), "");
  w.Set("NumTabs", "9");  // read-only
  EXPECT_EQ(w.Get("NumTabs"), "4");
  // The choice as an option group's: selected without events, the variable following.
  w.Set("Selected", "4");
  EXPECT_EQ(w.current(), 3);
  EXPECT_EQ(w.m_choice, 4);
  EXPECT_EQ(w.Get("ChoiceFEQ"), "7");
  // Visual styles apply when the system has an active theme with a "TAB" class.
  bool themed = false;
  if (HMODULE ux = LoadLibraryA("uxtheme.dll")) {
    auto proc = [ux](const char* name) { return reinterpret_cast<void*>(GetProcAddress(ux, name)); };
    auto active = reinterpret_cast<BOOL(WINAPI*)()>(proc("IsThemeActive"));
    auto open = reinterpret_cast<HANDLE(WINAPI*)(HWND, LPCWSTR)>(proc("OpenThemeData"));
    auto close = reinterpret_cast<HRESULT(WINAPI*)(HANDLE)>(proc("CloseThemeData"));
    if (active && open && close && active()) {
      if (HANDLE t = open(w.sheet(), L"TAB")) {
        themed = true;
        close(t);
      }
    }
  }
  EXPECT_EQ(w.Get("ThemeActive"), themed ? "1" : "");
}

// With visual styles the tabs come from the "TAB" theme class and the arrows are "BUTTON"
// push buttons; a sheet whose window has them switched off draws its outlines and arrows
// itself in the system colours.
TEST_F(SheetControl, PlainDrawingWithoutVisualStyles) {
  OpenSheet w("W$JOIN");
  const HWND sheet = w.sheet();
  RECT tab{}, back{}, forward{};
  ASSERT_TRUE(w.TabRect(0, &tab));
  ASSERT_TRUE(SheetArrowRects(sheet, &back, &forward));
  const bool themed = w.Get("ThemeActive") == "1";
  Drawing before(sheet);
  HMODULE ux = LoadLibraryA("uxtheme.dll");
  ASSERT_NE(ux, nullptr);
  auto set_theme = reinterpret_cast<HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR)>(
      reinterpret_cast<void*>(GetProcAddress(ux, "SetWindowTheme")));
  ASSERT_NE(set_theme, nullptr);
  set_theme(sheet, L" ", L" ");  // no class list names a class: no theme for the window
  SendMessageA(sheet, WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(w.Get("ThemeActive"), "");
  Drawing after(sheet);
  if (themed) {
    EXPECT_GT(after.Differences(before, tab), 0);
    EXPECT_GT(after.Differences(before, forward), 0);  // a themed button before
  }
  // The plain outline: a raised edge, its inner line on the left in the highlight colour.
  EXPECT_EQ(after.At(tab.left + 1, (tab.top + tab.bottom) / 2), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_LT(after.DarkBox(tab).left, tab.right);  // the text
  EXPECT_LT(after.DarkBox(forward).left, forward.right);  // the live arrow
  // The current tab's background fills the page, drawn by the sheet and by the TAB.
  const RECT page = w.Page();
  const COLORREF green = RGB(192, 255, 192);
  EXPECT_EQ(after.At(Centre(page).x, Centre(page).y), green);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(SendMessageA(w.control(2), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(GetPixel(dc, 1, 1), green);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // NOSHEET leaves out the page's frame: its inner highlight line becomes page.
  const int mid = Centre(page).y;
  EXPECT_EQ(after.At(page.left + 1, mid), GetSysColor(COLOR_BTNHIGHLIGHT));
  w.Set("NoSheet", "1");
  EXPECT_EQ(w.Get("NoSheet"), "1");
  Drawing bare(sheet);
  EXPECT_EQ(bare.At(page.left + 1, mid), green);
  // BrokenTabs cuts the outer corner at the end of each tab.
  EXPECT_NE(bare.At(tab.right - 2, tab.top + 1), GetSysColor(COLOR_BTNFACE));
  w.Set("BrokenTabs", "1");
  EXPECT_EQ(w.Get("BrokenTabs"), "1");
  Drawing broken(sheet);
  EXPECT_EQ(broken.At(tab.right - 2, tab.top + 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(SheetControl, WizardModeHasNoStripAndCannotBeClicked) {
  OpenSheet w("W$WIZARD");
  const HWND sheet = w.sheet();
  RECT r{}, client{};
  EXPECT_EQ(w.current(), 0);
  EXPECT_FALSE(w.TabRect(0, &r));
  EXPECT_FALSE(IsWindowEnabled(sheet));
  GetClientRect(sheet, &client);
  const RECT page = w.Page();
  EXPECT_TRUE(EqualRect(&client, &page));  // the page is the whole sheet
  // The program turns the pages.
  SendMessageA(sheet, TCM_SETCURSEL, 1, 0);
  EXPECT_EQ(w.current(), 1);
  EXPECT_TRUE(IsWindowVisible(w.control(3)));
  EXPECT_FALSE(IsWindowVisible(w.control(2)));
  w.Set("Wizard", "");
  EXPECT_TRUE(IsWindowEnabled(sheet));
  EXPECT_TRUE(w.TabRect(0, &r));
  EXPECT_TRUE(IsWindowVisible(w.control(3)));
  w.Set("Wizard", "1");
  EXPECT_EQ(w.Get("Wizard"), "1");
  EXPECT_FALSE(IsWindowEnabled(sheet));
  EXPECT_FALSE(w.TabRect(0, &r));
  EXPECT_TRUE(IsWindowVisible(w.control(3)));
}

TEST_F(SheetControl, HitTestsLetThePageControlsHaveTheMouse) {
  const HWND sheet = Sheet();
  auto hit = [&](POINT p) {
    ClientToScreen(sheet, &p);
    return SendMessageA(sheet, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  };
  RECT tab{}, last{}, client{}, page{};
  ASSERT_TRUE(SheetTabRect(sheet, 1, &tab));
  ASSERT_TRUE(SheetTabRect(sheet, 3, &last));
  GetClientRect(sheet, &client);
  ASSERT_TRUE(SheetPageRect(sheet, &page));
  EXPECT_EQ(hit(Centre(tab)), HTCLIENT);
  EXPECT_EQ(hit(POINT{(last.right + client.right) / 2, Centre(last).y}), HTTRANSPARENT);
  // The second page's button takes the mouse; the empty page is the sheet's.
  RECT button{};
  GetWindowRect(Control(5), &button);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&button), 2);
  EXPECT_EQ(hit(Centre(button)), HTTRANSPARENT);
  EXPECT_EQ(hit(POINT{page.right - 5, page.bottom - 5}), HTCLIENT);

  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(SendMessageA(sheet, WM_GETDLGCODE, 0, 0), 131);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(SendMessageA(sheet, WM_GETDLGCODE, 0, 0), 129);
}

TEST_F(SheetControl, TipIsTheTextOfTheTabUnderTheMouse) {
  OpenSheet w("W$JOIN");
  const HWND sheet = w.sheet();
  const HWND tip = ThreadTipWindow();
  ASSERT_NE(tip, nullptr);  // the sheet registered itself
  auto ask = [&](int tab) {
    RECT r{};
    EXPECT_TRUE(w.TabRect(tab, &r));
    const POINT p = Centre(r);
    SendMessageA(sheet, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(sheet);
    info.hdr.code = TTN_NEEDTEXTA;
    SendMessageA(sheet, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "");
  };
  EXPECT_EQ(ask(0), "The first month");
  EXPECT_EQ(ask(2), "");
  SendMessageA(sheet, TCM_SETCURSEL, 3, 1);  // May
  EXPECT_EQ(ask(4), "The fifth month");
}

}  // namespace
}  // namespace tsl::controls::win32
