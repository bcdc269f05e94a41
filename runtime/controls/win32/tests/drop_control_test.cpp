// Drop-down lists under Wine, driven by real mouse and keyboard input: a DROPLIST dropped
// by a click and by Alt+Down, rows chosen in its popup, and a COMBO whose entry follows
// the list. Events are recorded through the field-event poster.
#include "runtime/controls/win32/drop_control.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/property_chain.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::ClickAt;
using window::win32::testing::KeyInput;
using window::win32::testing::MouseInput;
using window::win32::testing::PressKey;
using window::win32::testing::PumpFor;
using window::win32::testing::PumpUntil;
using window::win32::testing::TypeText;
using window::win32::testing::Watchdog;

using Posted = std::vector<std::tuple<int, FieldEvent>>;
Posted g_posted;
void Record(ControlObject& control, FieldEvent event, int) { g_posted.emplace_back(control.feq, event); }

void AltDown() {
  KeyInput(VK_MENU, false);
  PressKey(VK_DOWN);
  KeyInput(VK_MENU, true);
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}
// The middle of a row of a popup list, on the screen.
POINT RowPoint(HWND popup, int row) {
  RECT r{};
  EXPECT_TRUE(ListRowRect(popup, row, &r)) << row;
  return ScreenPoint(popup, r.left + 5, (r.top + r.bottom) / 2);
}

class DropControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    m_old = SetFieldEventPoster(&Record);
    g_posted.clear();
    std::memcpy(m_answer, "Green   ", 8);
    m_window = window::win32::DeclareWindow("LISTTEST", "W$DROP", {&m_pick, m_answer});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    ShowWindow(m_window->hwnd, SW_SHOW);
    SetForegroundWindow(m_window->hwnd);
    SetFocus(Control(3));
    PumpFor(50);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    SetFieldEventPoster(m_old);
  }
  HWND Control(int feq) const {
    const ControlObject* c = m_window->ControlByFeq(feq);
    return c ? c->hwnd : nullptr;
  }
  std::string Text(HWND hwnd) const {
    char buffer[64] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
  }

  char m_pick = 'N';
  char m_answer[8];
  FieldEventPoster m_old = nullptr;
  std::unique_ptr<window::win32::Window> m_window;
  Watchdog m_watchdog{"DropControl test", 60000};
};

// A click on the field takes the focus and drops the list (DroppingDown, then DroppedDown)
// at the dropped width; a click on a row stores its value, posts NewSelection and closes
// the list. Alt+Down drops it again, Down moves the selection, Enter closes it; a click
// outside closes it without a change.
TEST_F(DropControl, DropListByMouseAndKeys) {
  const HWND field = Control(1);
  ASSERT_NE(field, nullptr);
  const HWND popup = DropListOf(field);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(ListSelectionOf(popup)->selected(), 1);  // the variable's item, no event
  EXPECT_EQ(Text(field), "No");  // the window text is what the field shows

  RECT fr{};
  GetWindowRect(field, &fr);
  ClickAt(ScreenPoint(field, 10, 5));
  ASSERT_TRUE(PumpUntil([&] { return IsDroppedDown(field); }, 3000));
  EXPECT_EQ(GetFocus(), field);
  EXPECT_TRUE(IsWindowVisible(popup));
  RECT pr{};
  GetWindowRect(popup, &pr);
  EXPECT_EQ(pr.top, fr.bottom);
  EXPECT_EQ(pr.right - pr.left, m_window->ToPixelsX(90));
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kDroppingDown}, {1, FieldEvent::kDroppedDown}}));

  // The mouse over a row frames it without choosing it; the click chooses.
  g_posted.clear();
  MouseInput(RowPoint(popup, 0), 0);
  ASSERT_TRUE(PumpUntil([&] { return DropHotRow(field) == 0; }, 3000));
  RECT hot{};
  ASSERT_TRUE(ListRowRect(popup, 0, &hot));
  const auto framed = [&] {
    HDC dc = GetDC(popup);
    const COLORREF c = GetPixel(dc, (hot.left + hot.right) / 2, hot.top);
    ReleaseDC(popup, dc);
    return c == RGB(0, 0, 0);
  };
  EXPECT_TRUE(PumpUntil(framed, 3000));  // the frame over the row
  EXPECT_EQ(m_pick, 'N');
  EXPECT_TRUE(g_posted.empty());
  ClickAt(RowPoint(popup, 2));
  ASSERT_TRUE(PumpUntil([&] { return !IsDroppedDown(field); }, 3000));
  EXPECT_EQ(m_pick, 'M');
  EXPECT_EQ(Text(field), "Maybe");
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kNewSelection}}));

  g_posted.clear();
  AltDown();
  ASSERT_TRUE(PumpUntil([&] { return IsDroppedDown(field); }, 3000));
  PressKey(VK_UP);
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'N'; }, 3000));
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !IsDroppedDown(field); }, 3000));
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kDroppingDown},
                              {1, FieldEvent::kDroppedDown},
                              {1, FieldEvent::kNewSelection}}));

  // Closed: the keys still move the selection; the same row again posts nothing.
  g_posted.clear();
  PressKey(VK_HOME);
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'Y'; }, 3000));
  PressKey(VK_HOME);
  PumpFor(50);
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kNewSelection}}));

  // A click outside the dropped list closes it and changes nothing.
  g_posted.clear();
  PressKey(VK_F4);
  ASSERT_TRUE(PumpUntil([&] { return IsDroppedDown(field); }, 3000));
  RECT client{};
  GetClientRect(m_window->hwnd, &client);
  ClickAt(ScreenPoint(m_window->hwnd, client.right - 5, client.bottom - 5));
  ASSERT_TRUE(PumpUntil([&] { return !IsDroppedDown(field); }, 3000));
  EXPECT_EQ(m_pick, 'Y');
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kDroppingDown}, {1, FieldEvent::kDroppedDown}}));
}

// A field near the bottom of the screen drops its list above itself.
TEST_F(DropControl, ListDropsAboveWhenTheScreenEndsBelow) {
  const HWND field = Control(1);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(field, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT fr{}, wr{};
  GetWindowRect(field, &fr);
  GetWindowRect(m_window->hwnd, &wr);
  // The field's bottom 5 pixels above the work area's end.
  SetWindowPos(m_window->hwnd, nullptr, wr.left,
               wr.top + (monitor.rcWork.bottom - 5 - fr.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(field, &fr);
  ASSERT_EQ(fr.bottom, monitor.rcWork.bottom - 5);
  DropDown(field);
  RECT pr{};
  GetWindowRect(DropListOf(field), &pr);
  EXPECT_EQ(pr.bottom, fr.top);
  CloseDropDown(field);
}

// A character typed into a DROPLIST selects the next row beginning with it, in either
// case, wrapping; one that begins no row changes nothing. The wheel steps the rows.
TEST_F(DropControl, CharactersAndWheelMoveTheClosedField) {
  const HWND field = Control(1);
  SetFocus(field);
  PumpFor(30);
  TypeText("m");
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'M'; }, 3000));
  TypeText("Y");
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'Y'; }, 3000));
  TypeText("xN");
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'N'; }, 3000));
  TypeText("n");  // wraps round to the same row
  PumpFor(50);
  EXPECT_EQ(m_pick, 'N');
  EXPECT_EQ(g_posted, (Posted(3, {1, FieldEvent::kNewSelection})));

  // The wheel over the closed field: a row per notch. The notches are delivered as the
  // system delivers them, to the focus: SendInput's wheel notches were seen lost now and
  // then under Wine in full runs, and this case is about what the field does with them.
  const POINT over = ScreenPoint(field, 10, 5);
  auto notch = [&](int delta) {
    PostMessageA(field, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(over.x, over.y));
  };
  notch(-WHEEL_DELTA);
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'M'; }, 3000));
  notch(WHEEL_DELTA);
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'N'; }, 3000));
  notch(WHEEL_DELTA);
  ASSERT_TRUE(PumpUntil([&] { return m_pick == 'Y'; }, 3000));
  EXPECT_FALSE(IsDroppedDown(field));
}

// A variable the program changed shows in the closed fields at the next refresh, quietly;
// one that holds no item shows nothing.
TEST_F(DropControl, RefreshShowsTheProgramsValue) {
  const HWND pick = Control(1);
  m_pick = 'M';
  std::memcpy(m_answer, "Red     ", 8);
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(DropListOf(pick))->selected(), 2);
  EXPECT_EQ(ListSelectionOf(DropListOf(Control(2)))->selected(), 0);
  EXPECT_EQ(Text(Control(2)), "Red");
  m_pick = 'Q';
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(DropListOf(pick))->selected(), -1);
  EXPECT_TRUE(g_posted.empty());
}

// A drop-down over a queue shows the record whose field the variable holds: at open, and
// at each refresh after the program changes the variable or the queue; a value no record
// holds shows none. All quietly.
TEST(DropQueue, FieldFollowsTheVariableThroughTheQueue) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  FieldEventPoster old = SetFieldEventPoster(&Record);
  g_posted.clear();
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "NAME", core::FieldShape().Size(10));
  const std::vector<std::uint8_t> layout = b.Build();
  core::Queue* queue = core::QueueNew(layout.data());
  ASSERT_NE(queue, nullptr);
  auto add = [&](const char* name) {
    std::memset(core::QueueBuffer(queue), ' ', 10);
    std::memcpy(core::QueueBuffer(queue), name, std::strlen(name));
    core::QueueAdd(queue);
  };
  for (const char* name : {"Apple", "Banana", "Cherry"}) add(name);
  char fruit[10];
  std::memcpy(fruit, "Banana    ", 10);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$DROPQ", {fruit, &queue});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND field = w->ControlByFeq(1)->hwnd;
  const HWND list = DropListOf(field);
  ASSERT_NE(list, nullptr);
  auto shown = [&] {
    char text[32] = {};
    GetWindowTextA(field, text, sizeof text);
    return std::string(text);
  };
  EXPECT_EQ(ListSelectionOf(list)->selected(), 1);
  EXPECT_EQ(shown(), "Banana");

  std::memcpy(fruit, "Cherry    ", 10);
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(list)->selected(), 2);
  EXPECT_EQ(shown(), "Cherry");

  std::memcpy(fruit, "Durian    ", 10);
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(list)->selected(), -1);
  window::win32::Display();  // the same value over the same queue: still none
  EXPECT_EQ(ListSelectionOf(list)->selected(), -1);
  add("Durian");  // the queue changed: searched again
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(list)->selected(), 3);
  EXPECT_EQ(shown(), "Durian");
  EXPECT_EQ(std::string(fruit, 10), "Durian    ");
  EXPECT_TRUE(g_posted.empty());

  window::win32::CloseWindow(w.get());
  core::QueueDispose(queue);
  SetFieldEventPoster(old);
}

// A dropped list with more rows than it shows has a scroll bar: the wheel and the bar's
// arrow scroll it without changing the selection or closing it, and a click then picks
// the row shown there.
TEST_F(DropControl, DroppedListScrolls) {
  const HWND field = Control(1);
  const HWND popup = DropListOf(field);
  ASSERT_NE(popup, nullptr);
  SetListItemsText(popup, "A|#1|B|#2|C|#3|D|#4|E|#5|F|#6|G|#7");
  SetDropRows(field, 3);
  SetFocus(field);
  PumpFor(30);
  PressKey(VK_F4);
  ASSERT_TRUE(PumpUntil([&] { return IsDroppedDown(field); }, 3000));
  EXPECT_NE(GetWindowLongA(popup, GWL_STYLE) & WS_VSCROLL, 0);
  const ListSelection* selection = ListSelectionOf(popup);
  EXPECT_EQ(selection->first_visible(), 0);
  EXPECT_EQ(selection->selected(), -1);  // the variable holds none of the new items

  INPUT wheel{};
  wheel.type = INPUT_MOUSE;
  wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);  // one notch towards the user
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &wheel, sizeof wheel);
  ASSERT_TRUE(PumpUntil([&] { return selection->first_visible() == 3; }, 3000));

  RECT wr{};
  GetWindowRect(popup, &wr);
  const POINT up_arrow{wr.right - GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXVSCROLL) / 2,
                       wr.top + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYVSCROLL) / 2};
  ClickAt(up_arrow);
  ASSERT_TRUE(PumpUntil([&] { return selection->first_visible() == 2; }, 3000));
  PumpFor(50);
  EXPECT_TRUE(IsDroppedDown(field));
  EXPECT_EQ(GetCapture(), popup);
  EXPECT_EQ(selection->selected(), -1);

  ClickAt(RowPoint(popup, 2));  // the first row shown
  ASSERT_TRUE(PumpUntil([&] { return !IsDroppedDown(field); }, 3000));
  EXPECT_EQ(m_pick, '3');
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kDroppingDown},
                              {1, FieldEvent::kDroppedDown},
                              {1, FieldEvent::kNewSelection}}));
}

// The COMBO's entry shows the variable; Down in the entry steps through the list, and a
// row picked from the list dropped by its button lands in the entry and the variable.
TEST_F(DropControl, ComboEntryFollowsTheList) {
  const HWND combo = Control(2);
  ASSERT_NE(combo, nullptr);
  EXPECT_NE(EntryCoreOf(combo), nullptr);
  EXPECT_EQ(Text(combo), "Green");
  const HWND popup = DropListOf(combo);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(ListSelectionOf(popup)->selected(), 1);

  SetFocus(combo);
  PumpFor(30);
  PressKey(VK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return Text(combo) == "Blue"; }, 3000));
  EXPECT_EQ(std::string(m_answer, 8), "Blue    ");

  // The button sits right of the entry's client area, inside its border.
  SetFocus(Control(3));
  PumpFor(30);
  RECT client{};
  GetClientRect(combo, &client);
  ClickAt(ScreenPoint(combo, client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.bottom / 2));
  ASSERT_TRUE(PumpUntil([&] { return IsDroppedDown(combo); }, 3000));
  EXPECT_EQ(GetFocus(), combo);
  ClickAt(RowPoint(popup, 0));
  ASSERT_TRUE(PumpUntil([&] { return !IsDroppedDown(combo); }, 3000));
  EXPECT_EQ(Text(combo), "Red");
  EXPECT_EQ(std::string(m_answer, 8), "Red     ");
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kNewSelection},
                              {2, FieldEvent::kDroppingDown},
                              {2, FieldEvent::kDroppedDown},
                              {2, FieldEvent::kNewSelection}}));

  // Text typed into the entry is accepted before Down moves on from it; the list follows
  // a variable the program changed.
  g_posted.clear();
  SendMessageA(combo, EM_SETSEL, 0, -1);
  TypeText("Blue");
  ASSERT_TRUE(PumpUntil([&] { return Text(combo) == "Blue"; }, 3000));
  PressKey(VK_UP);
  ASSERT_TRUE(PumpUntil([&] { return Text(combo) == "Green"; }, 3000));
  EXPECT_EQ(std::string(m_answer, 8), "Green   ");
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kAccepted}, {2, FieldEvent::kNewSelection}}));
  std::memcpy(m_answer, "Blue    ", 8);
  PressKey(VK_UP);
  ASSERT_TRUE(PumpUntil([&] { return Text(combo) == "Green"; }, 3000));
  PressKey(VK_UP);
  ASSERT_TRUE(PumpUntil([&] { return Text(combo) == "Red"; }, 3000));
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

constexpr std::int32_t kFormat = 31877, kFrom = 31842, kSelected = 31887, kItems = 31886,
                       kDrop = 31840, kVcr = 31766;

// The list properties on the drop-down kinds reach the popup's list: Format (an invalid
// one ignored), From (fixed items from a text), Selected (1-based, with the variable and
// NewSelection), Items and Drop.
TEST_F(DropControl, ListPropertiesOfTheDropKinds) {
  ControlObject& pick = *m_window->ControlByFeq(1);
  ControlObject& combo = *m_window->ControlByFeq(2);
  struct Get {
    ControlObject* c;
    std::int32_t code;
    const char* expected;
  };
  const Get gets[] = {
      {&pick, kFormat, "40L(2)"}, {&pick, kFrom, "Yes|#Y|No|#N|Maybe|#M"},
      {&pick, kSelected, "2"},    {&pick, kItems, "3"},
      {&pick, kDrop, "3"},        {&combo, kSelected, "2"},
      {&combo, kFrom, "Red|Green|Blue"}, {&pick, kVcr, ""},
  };
  for (const Get& g : gets) EXPECT_EQ(GetProperty(*g.c, g.code), g.expected) << g.c->feq << "/" << g.code;

  // 31887 stays the list's Selected on a COMBO; its entry part answers SelEnd (31888).
  SendMessageA(combo.hwnd, EM_SETSEL, 1, 1);
  EXPECT_TRUE(SetProperty(combo, 31888, "3"));
  DWORD start = 0, end = 0;
  SendMessageA(combo.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(std::make_pair(int(start), int(end)), std::make_pair(1, 3));
  EXPECT_EQ(GetProperty(combo, 31888), "3");
  EXPECT_EQ(GetProperty(combo, kSelected), "2");

  EXPECT_TRUE(SetProperty(pick, kFormat, "50R(1)|"));
  EXPECT_EQ(GetProperty(pick, kFormat), "50R(1)|");
  EXPECT_TRUE(SetProperty(pick, kFormat, "50Q("));  // does not validate: kept
  EXPECT_EQ(GetProperty(pick, kFormat), "50R(1)|");

  EXPECT_TRUE(SetProperty(pick, kSelected, "3"));
  EXPECT_EQ(m_pick, 'M');
  EXPECT_TRUE(SetProperty(pick, kSelected, "3"));  // the same row: no event
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kNewSelection}}));

  EXPECT_TRUE(SetProperty(pick, kFrom, "Up|#U|Down|#D"));
  EXPECT_EQ(GetProperty(pick, kItems), "2");
  EXPECT_TRUE(SetProperty(pick, kSelected, "2"));
  EXPECT_EQ(m_pick, 'D');

  EXPECT_TRUE(SetProperty(pick, kDrop, "1"));
  EXPECT_EQ(GetProperty(pick, kDrop), "1");
  DropDown(Control(1));
  int header = 0;
  const int row = ListRowHeight(DropListOf(Control(1)), &header);
  RECT client{};
  GetClientRect(DropListOf(Control(1)), &client);
  EXPECT_EQ(client.bottom, header + row);  // one row shown
  CloseDropDown(Control(1));
  EXPECT_EQ(core::StringStackDepth(), 0);
}

}  // namespace
}  // namespace tsl::controls::win32
