// Sheets under Wine: tabs clicked and stepped by the keyboard (page visibility, the
// variable), a disabled tab, a REQ tab refusing with its empty entry, TabChanging refused
// by CYCLE in the ACCEPT loop, and a text variable.
#include "runtime/controls/win32/sheet_control.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <commctrl.h>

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

}  // namespace
}  // namespace tsl::controls::win32
