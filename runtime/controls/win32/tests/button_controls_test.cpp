// Buttons, check boxes and option groups under Wine: clicks through the native controls
// with their events and bound variables, read-only controls, the default button and its
// look, auto-repeat, REQ and standard-action buttons, the themed group box (in a run with
// a theme on), and what the properties' functions read and set.
#include "runtime/controls/win32/button_controls.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/visual_styles.h"
#include "runtime/window/description_layout.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/events.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::testing::PumpFor;
using window::win32::testing::PumpUntil;
using window::win32::testing::StartGuiRuntime;
using window::win32::testing::TakeReports;
using window::win32::testing::Watchdog;

struct Event {
  std::int32_t feq;
  std::uint16_t code;
  DWORD at;
};
std::vector<Event> g_events;
void RecordEvent(ControlObject& c, std::uint16_t code) { g_events.push_back({c.feq, code, GetTickCount()}); }

std::vector<std::int32_t> g_actions;
bool RecordAction(Window&, std::int32_t number) {
  g_actions.push_back(number);
  return true;
}

struct Variables {
  char yes_no[1] = {'Y'};
  std::int32_t number = 0;
  std::int32_t locked = 1;
  std::int32_t level = 2;
  char word[4] = {'L', 'o', ' ', ' '};
  std::int32_t fixed = 1;
};

class Buttons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    TakeReports();
    g_events.clear();
    g_actions.clear();
    m_old_sink = SetFieldEventSink(RecordEvent);
    m_old_actions = SetStandardActionHandler(RecordAction);
    m_window = window::win32::DeclareWindow(
        "BUTTONTEST", "W$BUTTONS",
        {v.yes_no, &v.number, &v.locked, &v.level, v.word, &v.fixed});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
    window::win32::FirstDisplay(m_window.get());
    PumpFor(50);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    m_window.reset();
    SetFieldEventSink(m_old_sink);
    SetStandardActionHandler(m_old_actions);
  }

  ControlObject& C(std::int32_t feq) {
    ControlObject* c = m_window->ControlByFeq(feq);
    EXPECT_NE(c, nullptr) << feq;
    return *c;
  }
  void Click(std::int32_t feq) {
    SendMessageA(C(feq).hwnd, BM_CLICK, 0, 0);
    PumpFor(20);
  }
  LRESULT Check(std::int32_t feq) { return SendMessageA(C(feq).hwnd, BM_GETCHECK, 0, 0); }
  std::vector<std::pair<std::int32_t, std::uint16_t>> Events() const {
    std::vector<std::pair<std::int32_t, std::uint16_t>> out;
    for (const Event& e : g_events) out.emplace_back(e.feq, e.code);
    return out;
  }
  using EventList = std::vector<std::pair<std::int32_t, std::uint16_t>>;

  Variables v;
  std::unique_ptr<Window> m_window;
  FieldEventSink m_old_sink = nullptr;
  StandardActionHandler m_old_actions = nullptr;
  Watchdog m_watchdog{"Buttons test", 60000};
};

TEST_F(Buttons, CheckBoxesFollowAndWriteTheirVariables) {
  // "Y" is the true text; 0 without texts is unchecked.
  EXPECT_EQ(Check(3), BST_CHECKED);
  EXPECT_EQ(Check(4), BST_UNCHECKED);
  Click(3);
  EXPECT_EQ(v.yes_no[0], 'N');
  EXPECT_EQ(Check(3), BST_UNCHECKED);
  Click(4);
  EXPECT_EQ(v.number, 1);
  Click(4);
  EXPECT_EQ(v.number, 0);
  EXPECT_EQ(Events(), (EventList{{3, kEventAccepted}, {4, kEventAccepted}, {4, kEventAccepted}}));

  // The program's variables reach the checks on a refresh, within its range only.
  v.number = 77;
  v.yes_no[0] = 'Y';
  RefreshWindowControls(*m_window, 4, 4);
  EXPECT_EQ(Check(4), BST_CHECKED);
  EXPECT_EQ(Check(3), BST_UNCHECKED);
  RefreshWindowControls(*m_window);
  EXPECT_EQ(Check(3), BST_CHECKED);
  v.yes_no[0] = 'N';
  EXPECT_TRUE(IsChecked(C(4)));
  // New texts re-read the variable.
  v.yes_no[0] = 'J';
  SetCheckText(C(3), true, "J");
  EXPECT_EQ(Check(3), BST_CHECKED);
  EXPECT_EQ(CheckText(C(3), true), "J");
  EXPECT_EQ(CheckText(C(3), false), "N");
}

TEST_F(Buttons, ReadOnlyCheckAndOptionSwallowClicksAndSpace) {
  EXPECT_EQ(Check(5), BST_CHECKED);
  Click(5);
  SendMessageA(C(5).hwnd, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(C(5).hwnd, WM_KEYUP, VK_SPACE, 0);
  PumpFor(20);
  EXPECT_EQ(Check(5), BST_CHECKED);
  EXPECT_EQ(v.locked, 1);
  EXPECT_EQ(SendMessageA(C(5).hwnd, WM_GETDLGCODE, 0, 0), 0x100);
  EXPECT_EQ(SendMessageA(C(4).hwnd, WM_GETDLGCODE, 0, 0), 0x2000);

  // The read-only option keeps its first radio.
  EXPECT_EQ(Check(14), BST_CHECKED);
  Click(15);
  EXPECT_EQ(Check(15), BST_UNCHECKED);
  EXPECT_EQ(v.fixed, 1);
  EXPECT_EQ(SendMessageA(C(15).hwnd, WM_GETDLGCODE, 0, 0), 0x100);
  EXPECT_EQ(SendMessageA(C(8).hwnd, WM_GETDLGCODE, 0, 0), 0x2040);
  EXPECT_TRUE(g_events.empty());

  // Switching read-only off lets the click through.
  SetReadOnly(C(5), false);
  Click(5);
  EXPECT_EQ(v.locked, 0);
}

TEST_F(Buttons, OptionsChooseByPositionAndByText) {
  // Level 2 checks the second radio; only it is a tab stop.
  EXPECT_EQ(Check(7), BST_UNCHECKED);
  EXPECT_EQ(Check(8), BST_CHECKED);
  EXPECT_EQ(Check(9), BST_UNCHECKED);
  EXPECT_FALSE(GetWindowLongA(C(7).hwnd, GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongA(C(8).hwnd, GWL_STYLE) & WS_TABSTOP);
  // "Lo" chooses the later of "Low" and "Long".
  EXPECT_EQ(Check(11), BST_UNCHECKED);
  EXPECT_EQ(Check(12), BST_CHECKED);

  // Choosing the third radio stores 3 and posts Accepted for the option.
  Click(9);
  EXPECT_EQ(v.level, 3);
  EXPECT_EQ(Check(8), BST_UNCHECKED);
  EXPECT_EQ(Check(9), BST_CHECKED);
  EXPECT_TRUE(GetWindowLongA(C(9).hwnd, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(C(8).hwnd, GWL_STYLE) & WS_TABSTOP);
  // Clicking the chosen radio again posts nothing.
  Click(9);
  EXPECT_EQ(Events(), (EventList{{6, kEventAccepted}}));
  // A text option stores the radio's text.
  Click(11);
  EXPECT_EQ(std::string(v.word, 4), "Low ");
  EXPECT_EQ(Events().back(), (std::pair<std::int32_t, std::uint16_t>{10, kEventAccepted}));
  // The native button unchecks the automatic radios among its siblings when one is
  // clicked; the other groups keep their choices all the same.
  EXPECT_EQ(Check(9), BST_CHECKED);
  EXPECT_EQ(Check(14), BST_CHECKED);
  EXPECT_EQ(Check(12), BST_UNCHECKED);
  Click(8);
  EXPECT_EQ(Check(11), BST_CHECKED);
  EXPECT_EQ(Check(14), BST_CHECKED);
  EXPECT_EQ(Check(9), BST_UNCHECKED);
  EXPECT_EQ(v.level, 2);

  // The program's choice: radios only, above the count the last, below 1 none.
  SelectPosition(C(6), 1);
  EXPECT_EQ(SelectedPosition(C(6)), 1);
  EXPECT_EQ(SelectedFeq(C(6)), 7);
  EXPECT_EQ(v.level, 1);
  SelectPosition(C(6), 9);
  EXPECT_EQ(SelectedFeq(C(6)), 9);
  SelectPosition(C(6), 0);
  EXPECT_EQ(SelectedPosition(C(6)), 0);
  EXPECT_EQ(Check(7) | Check(8) | Check(9), BST_UNCHECKED);
  // With nothing chosen every radio is a tab stop.
  EXPECT_TRUE(GetWindowLongA(C(7).hwnd, GWL_STYLE) & WS_TABSTOP);

  // A Value replaces the radio's text for the binding.
  SetRadioValue(C(12), "Lon");
  std::memcpy(v.word, "Lon ", 4);
  RefreshWindowControls(*m_window);
  EXPECT_EQ(Check(12), BST_CHECKED);
  EXPECT_EQ(RadioValue(C(11)), "Low");
  EXPECT_TRUE(IsChecked(C(12)));
}

TEST_F(Buttons, DefaultButtonAndItsLookFollowTheFocus) {
  ControlObject& first = C(1);
  ControlObject& second = C(2);
  auto def_border = [](ControlObject& c) { return (GetWindowLongA(c.hwnd, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON; };
  // First display focused the first button, which therefore shows the default look; with
  // the focus on a check box the look is the default button's.
  EXPECT_TRUE(def_border(first));
  SetFocus(C(4).hwnd);
  PumpFor(20);
  // The later DEFAULT that is SKIP is refused; the second button is the default.
  EXPECT_EQ(m_window->default_button, &second);
  EXPECT_FALSE(IsDefault(C(17)));
  EXPECT_TRUE(def_border(second));
  EXPECT_EQ(SendMessageA(second.hwnd, WM_GETDLGCODE, 0, 0), 0x2010);
  EXPECT_EQ(SendMessageA(first.hwnd, WM_GETDLGCODE, 0, 0), 0x2020);

  // The focus on the first button moves the border to it; on to a check box, back.
  SetFocus(first.hwnd);
  PumpFor(20);
  EXPECT_TRUE(def_border(first));
  EXPECT_FALSE(def_border(second));
  SetFocus(C(4).hwnd);
  PumpFor(20);
  EXPECT_FALSE(def_border(first));
  EXPECT_TRUE(def_border(second));
  // From button to button: the first holder drops it, the new one takes it.
  SetFocus(first.hwnd);
  SetFocus(C(16).hwnd);
  PumpFor(20);
  EXPECT_FALSE(def_border(first));
  EXPECT_TRUE(def_border(C(16)));
  EXPECT_FALSE(def_border(second));
  // A SKIP button refuses the style.
  SendMessageA(C(17).hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_FALSE(def_border(C(17)));

  // Default moved to the first button, then cleared.
  SetFocus(C(4).hwnd);
  SetDefault(first, true);
  EXPECT_TRUE(IsDefault(first));
  EXPECT_FALSE(IsDefault(second));
  EXPECT_TRUE(def_border(first));
  EXPECT_FALSE(def_border(second));
  SetDefault(first, false);
  EXPECT_EQ(m_window->default_button, nullptr);
  EXPECT_FALSE(def_border(first));

  // Hidden or disabled: 0x80.
  EnableWindow(first.hwnd, FALSE);
  EXPECT_EQ(SendMessageA(first.hwnd, WM_GETDLGCODE, 0, 0), 0x80);
}

TEST_F(Buttons, PressPostsAcceptedOrRunsTheStandardAction) {
  Click(1);
  Click(18);
  EXPECT_EQ(Events(), (EventList{{1, kEventAccepted}}));
  EXPECT_EQ(g_actions, (std::vector<std::int32_t>{15}));
}

// The engine's own standard actions: STD 15 closes the window without an event; a copy
// with the focus outside the engine's controls counts as done.
TEST_F(Buttons, StandardActionCloseEndsTheWindow) {
  SetStandardActionHandler(nullptr);
  SetFocus(nullptr);  // the window's first display focused its first control
  EXPECT_TRUE(RunStandardAction(*m_window, 11));
  EXPECT_FALSE(RunStandardAction(*m_window, 19));
  Click(18);
  PumpFor(30);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(m_window->hwnd, nullptr) << "closed";
}

// A required control that is not satisfied stops a REQ button: a beep and the focus.
TEST_F(Buttons, ReqButtonFocusesTheLowestUnsatisfiedControl) {
  static std::int32_t unsatisfied_feq = 0;
  unsatisfied_feq = 0;
  const RequirementQuery old = SetRequirementQuery(
      static_cast<std::uint8_t>(window::Kind::kCheck),
      [](const ControlObject& c) { return c.feq == unsatisfied_feq || c.feq == 5; });
  unsatisfied_feq = 4;
  Click(19);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(GetFocus(), C(4).hwnd);
  SetRequirementQuery(static_cast<std::uint8_t>(window::Kind::kCheck), old);
  Click(19);
  EXPECT_EQ(Events(), (EventList{{19, kEventAccepted}}));
}

// Held down: Accepted at the press, after the delay (200 ms), then every 50 ms until the
// release; nothing on the release itself.
TEST_F(Buttons, ImmButtonRepeatsWhileHeld) {
  HWND b = C(16).hwnd;
  const DWORD start = GetTickCount();
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PumpFor(420);
  SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  const std::size_t held = g_events.size();
  PumpFor(150);
  EXPECT_EQ(g_events.size(), held) << "no press after the release";
  ASSERT_GE(held, 4u);
  EXPECT_LE(held, 7u);
  EXPECT_LT(g_events[0].at - start, 100u);
  EXPECT_GE(g_events[1].at - start, 180u);
  for (std::size_t i = 2; i < held; ++i) EXPECT_GE(g_events[i].at - g_events[i - 1].at, 30u);
  for (const Event& e : g_events) EXPECT_EQ(e.feq, 16);
  EXPECT_EQ(RepeatDelay(C(16), false), 20);
  EXPECT_EQ(RepeatDelay(C(16), true), 5);
}

// Whether this run draws with visual styles; a run that sets TSL_EXPECT_THEME ("on" or
// "off") insists on its choice, so that each path is known to have been taken.
bool ThemedRun() {
  const bool themed = VisualStylesApply();
  if (const char* expect = std::getenv("TSL_EXPECT_THEME"); expect && *expect)
    EXPECT_EQ(themed, std::strcmp(expect, "on") == 0) << "TSL_EXPECT_THEME=" << expect;
  return themed;
}

// The engine draws the caption in the font's colour (red here), which the native group
// box would draw in the button text colour, and the frame below it: the theme's group-box
// part with visual styles (compared with the part drawn into memory, which must differ
// from an etched edge for the comparison to tell), else an etched edge.
TEST_F(Buttons, GroupBoxIsDrawnByTheEngine) {
  HWND g = C(20).hwnd;
  RedrawWindow(g, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  PumpFor(30);
  HDC dc = GetDC(g);
  RECT r;
  GetClientRect(g, &r);
  int red = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (GetRValue(p) > 160 && GetGValue(p) < 90 && GetBValue(p) < 90) ++red;
    }
  EXPECT_GT(red, 10);
  if (!ThemedRun()) {
    int shadow = 0;
    for (int y = r.bottom / 2; y < r.bottom - 4; ++y)
      if (GetPixel(dc, 0, y) == GetSysColor(COLOR_BTNSHADOW)) ++shadow;
    EXPECT_GT(shadow, 0);
    ReleaseDC(g, dc);
    return;
  }
  // The frame starts half the caption's height down.
  HGDIOBJ old_font = C(20).font ? SelectObject(dc, C(20).font->handle) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32A(dc, "Group", 5, &extent);
  if (old_font) SelectObject(dc, old_font);
  RECT frame = r;
  frame.top += extent.cy / 2;
  const ThemeData theme(g, ThemeClass::kButton);
  ASSERT_TRUE(theme);
  const ThemeLook box = GroupBoxThemeLook(true);
  // The lower band of the frame, away from the corners (where the parent shows through).
  auto matches = [&](auto draw) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap);
    FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
    draw(mem);
    int compared = 0, equal = 0;
    for (int y = r.bottom - 4; y < r.bottom; ++y)
      for (int x = 8; x < r.right - 8; ++x) {
        ++compared;
        equal += GetPixel(mem, x, y) == GetPixel(dc, x, y);
      }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return std::pair<int, int>{compared, equal};
  };
  const auto [n, themed] = matches([&](HDC mem) { theme.DrawBackground(mem, box.part, box.state, frame); });
  const auto [m, etched] = matches([&](HDC mem) {
    RECT e = frame;
    DrawEdge(mem, &e, EDGE_ETCHED, BF_RECT);
  });
  ReleaseDC(g, dc);
  EXPECT_GT(n, 100);
  EXPECT_EQ(themed, n) << "the frame is the theme's group box";
  EXPECT_LT(etched, m) << "the theme's frame must differ from an etched edge for this to tell";
}

// A later control lies over an earlier one; the prompt lets clicks through where another
// control is on top of it.
TEST_F(Buttons, LaterControlsLieAboveAndPromptsLetClicksThrough) {
  HWND prompt = C(21).hwnd, button = C(22).hwnd;
  POINT overlap{340, 275}, alone{305, 265};
  EXPECT_EQ(ChildWindowFromPointEx(m_window->client_hwnd, overlap, CWP_SKIPINVISIBLE), button);
  auto hit = [&](POINT p) {
    ClientToScreen(m_window->client_hwnd, &p);
    return SendMessageA(prompt, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  };
  EXPECT_EQ(hit(overlap), HTTRANSPARENT);
  EXPECT_EQ(hit(alone), HTCLIENT);
  EXPECT_EQ(SendMessageA(prompt, WM_GETDLGCODE, 0, 0), 0x100);
}

// Without a sink, clicks reach the procedure through the event loop: Accepted for the
// check box and the button with their field equates.
TEST_F(Buttons, ClicksReachTheEventLoop) {
  SetFieldEventSink(nullptr);
  std::vector<std::string> seen;
  bool clicked = false;
  window::win32::Accept([&] {
    if (!clicked) {
      clicked = true;
      PostMessageA(C(4).hwnd, BM_CLICK, 0, 0);
      PostMessageA(C(1).hwnd, BM_CLICK, 0, 0);
    }
    if (window::win32::Event() != kEventAccepted) return window::kOutcomeNormal;
    seen.push_back(std::to_string(window::win32::Field()));
    return window::win32::Field() == 1 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"4", "1"}));
  EXPECT_EQ(v.number, 1);
}

// Tab through the engine's navigation: from the first button to the default one, which
// takes the border back, then to a check box, where the default keeps it.
TEST_F(Buttons, TabMovesTheDefaultBorder) {
  auto border = [&](std::int32_t feq) {
    return (GetWindowLongA(C(feq).hwnd, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
  };
  SetFocus(C(1).hwnd);
  ASSERT_TRUE(border(1));
  ASSERT_FALSE(border(2));
  std::vector<std::string> seen;
  bool keys = false;
  window::win32::Accept([&] {
    if (!keys) {
      keys = true;
      PostMessageA(C(1).hwnd, WM_KEYDOWN, VK_TAB, 0);
      PostMessageA(C(1).hwnd, WM_KEYDOWN, VK_TAB, 0);
    }
    if (window::win32::Event() != static_cast<std::uint32_t>(window::EventCode::kSelected))
      return window::kOutcomeNormal;
    seen.push_back(std::to_string(window::win32::Field()) + ":" + (border(1) ? "1" : "") +
                   (border(2) ? "2" : ""));
    return seen.size() == 2 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"2:2", "3:2"}));
}

// Gets and sets through the handlers the kinds register with the property interface.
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

TEST_F(Buttons, PropertiesThroughTheKindHandlers) {
  struct Get {
    std::int32_t feq, code;
    const char* expected;
  };
  const Get gets[] = {
      {2, 31838, "1"},        {1, 31838, ""},        // Default
      {19, 31868, "1"},       {1, 31868, ""},        // Req
      {16, 31247, "20"},      {16, 31240, "5"},      // Delay, Repeat
      {3, 31236, "1"},        {4, 31236, ""},        // Checked of a CHECK
      {8, 31236, "1"},        {7, 31236, ""},        // Checked of a RADIO
      {3, 31935, "Y"},        {3, 31936, "N"},       // TrueValue, FalseValue
      {7, 31935, "One"},                             // a RADIO's Value is its text
      {5, 31867, "1"},        {13, 31867, "1"},      // ReadOnly
      {6, 31887, "2"},        {6, 31914, "8"},       // Selected, ChoiceFEQ
      {1, 31236, "<none>"},   {7, 31887, "<none>"},  // not theirs
  };
  for (const Get& g : gets) EXPECT_EQ(GetProperty(C(g.feq), g.code), g.expected) << g.feq << "/" << g.code;

  EXPECT_TRUE(SetProperty(C(6), 31887, "3"));
  EXPECT_EQ(v.level, 3);
  EXPECT_EQ(GetProperty(C(6), 31914), "9");
  EXPECT_TRUE(SetProperty(C(1), 31838, "1"));
  EXPECT_EQ(GetProperty(C(1), 31838), "1");
  EXPECT_EQ(GetProperty(C(2), 31838), "");
  EXPECT_TRUE(SetProperty(C(16), 31247, "7"));
  EXPECT_EQ(GetProperty(C(16), 31247), "7");
  EXPECT_FALSE(SetProperty(C(3), 31887, "1"));
  EXPECT_EQ(core::StringStackDepth(), 0);

  // The same through the engine's property interface, by name.
  auto get = [&](std::int32_t feq, const char* name) {
    core::PushZText(name);
    window::win32::GetProperty(feq, 0, window::win32::RefOf(m_window.get()));
    return core::PopString();
  };
  EXPECT_EQ(get(3, "Checked"), "1");
  EXPECT_EQ(get(6, "ChoiceFEQ"), "9");
  EXPECT_EQ(get(3, "PROP:TrueValue"), "Y");
  core::PushZText("Selected");
  core::PushZText("1");
  window::win32::SetProperty(6, 0, window::win32::RefOf(m_window.get()));
  EXPECT_EQ(v.level, 1);
  EXPECT_EQ(get(6, "ChoiceFEQ"), "7");
  EXPECT_EQ(core::StringStackDepth(), 0);
}

}  // namespace
}  // namespace tsl::controls::win32
