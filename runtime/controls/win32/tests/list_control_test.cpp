// Lists under Wine: fixed items selected by clicks and keys and chosen by double-click and
// Enter; the variable receives the items' values and the events follow the changes.
#include "runtime/controls/win32/list_control.h"

#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::PumpFor;
using window::win32::testing::Watchdog;

std::vector<FieldEvent> g_posted;
void Record(ControlObject&, FieldEvent event, int) { g_posted.push_back(event); }

class ListControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    m_old = SetFieldEventPoster(&Record);
    g_posted.clear();
    m_window = window::win32::DeclareWindow("LISTTEST", "W$LIST", {&m_pick});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    m_list = m_window->ControlByFeq(1)->hwnd;
    ShowWindow(m_window->hwnd, SW_SHOW);
    PumpFor(30);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    SetFieldEventPoster(m_old);
  }
  void Click(int row, UINT message = WM_LBUTTONDOWN) {
    RECT r{};
    ASSERT_TRUE(ListRowRect(m_list, row, &r)) << row;
    SendMessageA(m_list, message, MK_LBUTTON, MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2));
  }
  int Selected() const { return ListSelectionOf(m_list)->selected(); }

  char m_pick = 'N';
  HWND m_list = nullptr;
  FieldEventPoster m_old = nullptr;
  std::unique_ptr<window::win32::Window> m_window;
  Watchdog m_watchdog{"ListControl test", 60000};
};

TEST_F(ListControl, ClicksKeysAndChoices) {
  EXPECT_EQ(Selected(), 1);  // the variable's value, shown without an event
  EXPECT_TRUE(g_posted.empty());

  Click(0);
  EXPECT_EQ(m_pick, 'Y');
  Click(0);  // the same row again
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));

  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(m_pick, 'N');
  SendMessageA(m_list, WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(m_pick, 'M');
  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);  // held at the last row
  EXPECT_EQ(Selected(), 2);

  g_posted.clear();
  Click(0, WM_LBUTTONDBLCLK);
  EXPECT_EQ(m_pick, 'Y');
  SendMessageA(m_list, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection, FieldEvent::kAccepted,
                                               FieldEvent::kAccepted}));

  // Below the last row and in the header: nothing.
  g_posted.clear();
  RECT last{};
  ASSERT_TRUE(ListRowRect(m_list, 2, &last));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, last.bottom + 30));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
  EXPECT_EQ(Selected(), 0);
  EXPECT_TRUE(g_posted.empty());
}

int g_header_presses = 0;
int RefuseHeaderPress(ControlObject&, FieldEvent event) {
  if (event == FieldEvent::kHeaderPressed) ++g_header_presses;
  return 1;  // CYCLE
}

// A header press is delivered at once and a CYCLE leaves the selection alone; dragging the
// resizable column's divider changes its width in the Format text and posts ColumnResize.
TEST_F(ListControl, HeaderPressAndDividerDrag) {
  SyncEventDeliverer old = SetSyncEventDeliverer(&RefuseHeaderPress);
  g_header_presses = 0;
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
  EXPECT_EQ(g_header_presses, 1);
  EXPECT_EQ(Selected(), 1);
  SetSyncEventDeliverer(old);

  EXPECT_EQ(ListFormatText(m_list), "60L(2)|M~Answer~");
  int edge = 0;
  ASSERT_TRUE(ListColumnRight(m_list, 0, &edge));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge - 1, 30));
  const int wider = edge + m_window->ToPixelsX(20);
  SendMessageA(m_list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(wider - 1, 30));
  SendMessageA(m_list, WM_LBUTTONUP, 0, MAKELPARAM(wider - 1, 30));
  EXPECT_EQ(ListFormatText(m_list), "80L(2)|M~Answer~");
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kColumnResize}));
  EXPECT_EQ(Selected(), 1);  // the drag selected nothing
}

// A queue bound to a list: rows drawn from its records, the chosen field stored, and a
// deleted record noticed at the next refresh through the change counter.
TEST_F(ListControl, QueueRowsAndTheirChanges) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "MESSAGE", core::FieldShape().Size(20))
      .Add(core::TypeCode::kString, "CATEGORY", core::FieldShape().Size(10));
  const std::vector<uint8_t> layout = b.Build();
  core::Queue* queue = core::QueueNew(layout.data());
  ASSERT_NE(queue, nullptr);
  for (const char* m : {"File not found", "Access denied", "Disk full"}) {
    uint8_t* buffer = core::QueueBuffer(queue);
    std::memset(buffer, ' ', 30);
    std::memcpy(buffer, m, std::strlen(m));
    std::memcpy(buffer + 20, "System", 6);
    core::QueueAdd(queue);
  }
  char chosen[20];
  std::memset(chosen, ' ', sizeof chosen);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$QUEUE", {chosen, &queue});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND list = w->ControlByFeq(1)->hwnd;
  EXPECT_EQ(ListCellText(list, 1, 0), "Access denied");
  EXPECT_EQ(ListCellText(list, 2, 1), "System");
  EXPECT_EQ(ListFormatText(list), "80L(2)|M~Message~@s20@S(255)40L(2)|M~Category~L(1)@s10@");

  RECT r{};
  ASSERT_TRUE(ListRowRect(list, 2, &r));
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, (r.top + r.bottom) / 2));
  EXPECT_EQ(std::string(chosen, 20), "Disk full           ");
  core::QueueGet(queue, 3);
  core::QueueDelete(queue);
  g_posted.clear();
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(list)->selected(), 1);
  EXPECT_EQ(std::string(chosen, 20), "Access denied       ");
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));
  window::win32::CloseWindow(w.get());
  core::QueueDispose(queue);
}

}  // namespace
}  // namespace tsl::controls::win32
