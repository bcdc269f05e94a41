// VCR buttons under Wine: each of the six, clicked with the mouse, moves the list's
// selection as its key would, with the variable and the events following; the VCR and
// VCRFeq properties.
#include "runtime/controls/win32/vcr_buttons.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/property_chain.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::PumpFor;
using window::win32::testing::PumpUntil;
using window::win32::testing::Watchdog;

std::vector<FieldEvent> g_events;
void Record(ControlObject&, FieldEvent event, int) { g_events.push_back(event); }

// A real click at the middle of a rectangle in `hwnd`'s client coordinates.
void ClickAt(HWND hwnd, const RECT& client_rect) {
  POINT p{(client_rect.left + client_rect.right) / 2, (client_rect.top + client_rect.bottom) / 2};
  ClientToScreen(hwnd, &p);
  window::win32::testing::ClickAt(p);
}

TEST(VcrButtons, EachButtonMovesTheSelectionLikeItsKey) {
  Watchdog watchdog{"VcrButtons test", 60000};
  window::win32::testing::StartGuiRuntime();
  StartControls();
  FieldEventPoster old = SetFieldEventPoster(&Record);
  char month[3] = {'M', 'a', 'r'};
  auto w = window::win32::DeclareWindow("LISTTEST", "W$VCR", {month});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  ShowWindow(w->hwnd, SW_SHOW);
  SetForegroundWindow(w->hwnd);
  PumpFor(50);
  const HWND list = w->ControlByFeq(1)->hwnd;
  ASSERT_TRUE(HasVcrButtons(list));
  const ListSelection* selection = ListSelectionOf(list);
  ASSERT_EQ(selection->selected(), 2);

  // The strip lies left of the client area, inside the window.
  RECT window_rect{}, first{};
  GetWindowRect(list, &window_rect);
  ASSERT_TRUE(VcrButtonRect(list, VcrButton::kFirst, &first));
  POINT strip_left{first.left, 0};
  ClientToScreen(list, &strip_left);
  EXPECT_GE(strip_left.x, window_rect.left);

  // The page size the keys use, measured with the key itself.
  SendMessageA(list, WM_KEYDOWN, VK_NEXT, 1);
  const int page = selection->selected() - 2;
  SendMessageA(list, WM_KEYDOWN, VK_PRIOR, 1);
  ASSERT_EQ(selection->selected(), 2);
  ASSERT_GT(page, 1);
  g_events.clear();

  struct Case {
    VcrButton button;
    int row;
    const char* value;
  };
  const Case cases[] = {
      {VcrButton::kLast, 11, "Dec"},     {VcrButton::kPageUp, 11 - page, nullptr},
      {VcrButton::kFirst, 0, "Jan"},     {VcrButton::kDown, 1, "Feb"},
      {VcrButton::kPageDown, 1 + page, nullptr}, {VcrButton::kUp, page, nullptr},
  };
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(VcrButtonRect(list, c.button, &r));
    ClickAt(list, r);
    EXPECT_TRUE(PumpUntil([&] { return selection->selected() == c.row; }, 3000))
        << int(c.button) << " gave " << selection->selected();
    if (c.value) {
      EXPECT_EQ(std::string(month, 3), c.value);
    }
  }
  PumpFor(50);
  EXPECT_EQ(g_events, std::vector<FieldEvent>(6, FieldEvent::kNewSelection));
  EXPECT_EQ(GetFocus(), list);

  // Through the VCR and VCRFeq properties: turned off, the strip goes and the client area
  // takes its room back.
  ControlObject& c = *w->ControlByFeq(1);
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  auto get = [&](std::int32_t code) {
    window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
    return h.get(c, call) ? core::PopString() : std::string("<none>");
  };
  auto set = [&](std::int32_t code, std::string_view value) {
    window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
    return h.set(c, call, value);
  };
  EXPECT_EQ(get(31766), "1");
  EXPECT_EQ(get(31767), "0");
  EXPECT_EQ(get(31886), "12");  // Items and Selected of a plain LIST
  EXPECT_EQ(get(31887), std::to_string(page + 1));
  RECT before{}, after{};
  GetClientRect(list, &before);
  EXPECT_TRUE(set(31766, ""));
  GetClientRect(list, &after);
  EXPECT_EQ(after.right, before.right + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_FALSE(HasVcrButtons(list));
  EXPECT_EQ(get(31766), "");
  EXPECT_TRUE(set(31767, "7"));
  EXPECT_EQ(get(31767), "7");
  EXPECT_EQ(core::StringStackDepth(), 0);

  window::win32::CloseWindow(w.get());
  SetFieldEventPoster(old);
}

}  // namespace
}  // namespace tsl::controls::win32
