// The frame's native menus under Wine: the bar built from the description, item state
// changed at run time and read back with the system's calls, command routing (File > Exit
// closes, an item without an action posts Accepted, a number that is no action does
// nothing), the clipboard actions on an engine control and on a foreign one, a highlighted
// item's message in the status bar, and the keyboard reaching the menu.
#include "runtime/controls/tip_relay.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/controls/win32/toolbar.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/events.h"
#include "runtime/window/menu_commands.h"
#include "runtime/window/menu_items.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <commdlg.h>

namespace tsl::window::win32 {
namespace {

using testing::PumpFor;
using testing::PumpUntil;
using testing::Watchdog;

std::string MenuText(HMENU menu, int pos) {
  char buf[128] = {};
  GetMenuStringA(menu, pos, buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

std::vector<std::int32_t> AcceptedFields(Window& w) {
  std::vector<std::int32_t> fields;
  w.events.queue.ForEach([&](const window::Event& e) {
    if (e.Is(EventCode::kAccepted)) fields.push_back(e.field);
  });
  return fields;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<busy>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  memcpy(GlobalLock(h), text, strlen(text) + 1);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

class FrameMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    m_frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
    OpenWindow(m_frame.get());
    ASSERT_NE(m_frame->hwnd, nullptr);
    FirstDisplay(m_frame.get());
    bar = GetMenu(m_frame->hwnd);
    ASSERT_NE(bar, nullptr);
    file = GetSubMenu(bar, 0);
    edit = GetSubMenu(bar, 1);
  }
  void TearDown() override {
    if (CurrentFrame()) CloseWindow(m_frame.get());
    m_frame.reset();
  }
  MenuItem* Item(std::int32_t feq) { return FindMenuItem(*m_frame, feq); }

  std::unique_ptr<Window> m_frame;
  HMENU bar = nullptr, file = nullptr, edit = nullptr;
  Watchdog m_watchdog{"FrameMenu test", 60000};
};

TEST_F(FrameMenu, TheBarFromTheDescription) {
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(MenuText(bar, 0), "&File");
  EXPECT_EQ(MenuText(bar, 1), "&Edit");
  ASSERT_EQ(GetMenuItemCount(file), 1);
  EXPECT_EQ(MenuText(file, 0), "E&xit");
  EXPECT_EQ(GetMenuItemID(file, 0), 0x3FFDu);
  const UINT ids[] = {0x3FFB, 0x3FFA, 0x3FF9};
  ASSERT_EQ(GetMenuItemCount(edit), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetMenuItemID(edit, i), ids[i]);
  ASSERT_NE(Item(kFeqExit), nullptr);
  EXPECT_EQ(Item(kFeqExit)->std_action, 15);
  EXPECT_EQ(Item(kFeqExit)->msg, "Exit this application");
  EXPECT_TRUE(Item(kFeqExit)->frame_own);
}

TEST_F(FrameMenu, ItemStateReadBackWithTheSystemsCalls) {
  MenuState& state = *MenuStateOf(*m_frame);
  state.SetDisabled(*Item(kFeqCut), true);
  EXPECT_TRUE(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED);
  state.SetHidden(*Item(kFeqCopy), true);
  ASSERT_EQ(GetMenuItemCount(edit), 2);
  EXPECT_EQ(GetMenuItemID(edit, 1), 0x3FF9u);
  state.SetHidden(*Item(kFeqCopy), false);
  ASSERT_EQ(GetMenuItemCount(edit), 3);
  EXPECT_EQ(GetMenuItemID(edit, 1), 0x3FFAu);
  EXPECT_EQ(MenuText(edit, 1), "&Copy");
  state.SetRight(*Item(-4), true);  // ?EDITMENU
  // (GetMenuState gives a drop-down's item count in its high byte, so read the type.)
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(bar, 1, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_RIGHTJUSTIFY);
  EXPECT_EQ(GetSubMenu(bar, 1), edit);
  state.SetDisabled(*Item(kFeqCut), false);
  EXPECT_FALSE(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED);
  // A check set while hidden shows when the item is shown again.
  state.SetHidden(*Item(kFeqPaste), true);
  state.SetChecked(*Item(kFeqPaste), true);
  state.SetHidden(*Item(kFeqPaste), false);
  EXPECT_TRUE(GetMenuState(edit, 2, MF_BYPOSITION) & MF_CHECKED);
}

TEST_F(FrameMenu, FileExitClosesTheFrameWithoutAnEvent) {
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(0x3FFD, 0), 0);
  EXPECT_EQ(CurrentFrame(), nullptr);
}

TEST_F(FrameMenu, ActionNumbersDecideBetweenActionEventAndNothing) {
  // Without a number the item posts Accepted for its equate to the frame.
  Item(kFeqExit)->std_action = 0;
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(0x3FFD, 0), 0);
  EXPECT_EQ(AcceptedFields(*m_frame), std::vector<std::int32_t>{kFeqExit});
  EXPECT_NE(CurrentFrame(), nullptr);
  // A number that is no action: the frame's own bar gives default processing, no event.
  Item(kFeqCut)->std_action = 9;
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(0x3FFB, 0), 0);
  EXPECT_EQ(AcceptedFields(*m_frame), std::vector<std::int32_t>{kFeqExit});
  EXPECT_NE(CurrentFrame(), nullptr);
}

TEST_F(FrameMenu, ClipboardActionsOnlyReachEngineControls) {
  struct Row {
    bool engine;
    const char* expected;
  };
  for (const Row& r : {Row{true, "copied text"}, Row{false, "before"}}) {
    SetClipboardText("before");
    HWND edit_control = CreateWindowExA(0, "EDIT", "copied text", WS_CHILD | WS_VISIBLE,
                                        10, 40, 200, 20, m_frame->hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(edit_control, nullptr);
    if (r.engine) SetPropA(edit_control, kControlProperty, edit_control);
    SetFocus(edit_control);
    SendMessageA(edit_control, EM_SETSEL, 0, -1);
    SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(0x3FFA, 0), 0);  // Edit > Copy
    EXPECT_EQ(ClipboardText(), r.expected) << r.engine;
    EXPECT_TRUE(AcceptedFields(*m_frame).empty());
    RemovePropA(edit_control, kControlProperty);
    DestroyWindow(edit_control);
  }
}

// Help and printer set-up go to the handlers their subsystems install; help without one
// shows nothing, leaves the mark unset and still counts as carried out.
Window* g_printed_for = nullptr;
bool g_help_answer = false;
int g_hook_calls = 0;
int g_setup_dialogs = 0;
void CountHookCall() { ++g_hook_calls; }
void SetSystem(const std::string& property, const std::string& value) {
  core::PushTextCopy(property);
  core::PushTextCopy(value);
  SetProperty(0, 0, kSystemObject);
}
TEST_F(FrameMenu, HelpAndPrinterActionsGoToTheirHandlers) {
  EXPECT_TRUE(DoStandardAction(*m_frame, 5));
  EXPECT_FALSE(m_frame->help_shown);
  SetHelpActionHandler([](Window&, std::int32_t n) { return g_help_answer && n == 8; });
  g_help_answer = false;
  EXPECT_TRUE(DoStandardAction(*m_frame, 8));
  EXPECT_FALSE(m_frame->help_shown);  // help could not be shown: no mark
  g_help_answer = true;
  EXPECT_TRUE(DoStandardAction(*m_frame, 8));
  EXPECT_TRUE(m_frame->help_shown);
  SetHelpActionHandler(nullptr);
  SetPrinterSetupHandler([](Window& w) { g_printed_for = &w; });
  EXPECT_TRUE(DoStandardAction(*m_frame, 16));
  EXPECT_EQ(g_printed_for, m_frame.get());
  // The program's PrinterDialogHook goes before any dialog.
  g_printed_for = nullptr;
  g_hook_calls = 0;
  SetSystem("PrinterDialogHook", std::to_string(reinterpret_cast<std::uintptr_t>(&CountHookCall)));
  EXPECT_TRUE(DoStandardAction(*m_frame, 16));
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(g_printed_for, nullptr);
  SetSystem("PrinterDialogHook", "0");
  SetPrinterSetupHandler(nullptr);
  EXPECT_FALSE(DoStandardAction(*m_frame, 9));
}

// Runs inside the dialog's own loop: notes a dialog on screen and cancels it.
BOOL CALLBACK CancelDialog(HWND h, LPARAM) {
  char name[16] = {};
  GetClassNameA(h, name, sizeof name);
  if (IsWindowVisible(h) && std::string(name) == "#32770") {
    ++g_setup_dialogs;
    PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
  }
  return TRUE;
}
void CALLBACK CancelSetupDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

// Without a hook or a printing layer, printer set-up shows the set-up dialog of the
// default printer, and nothing when the system has no printer.
TEST_F(FrameMenu, PrinterSetupShowsTheDialogOnlyWithAPrinter) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  const bool has_printer = PrintDlgA(&pd) != FALSE;
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  g_setup_dialogs = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelSetupDialogs);
  EXPECT_TRUE(DoStandardAction(*m_frame, 16));
  PumpFor(300);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_setup_dialogs > 0, has_printer) << (has_printer ? "a printer" : "no printer");
  EXPECT_TRUE(testing::TakeReports().empty());
}

TEST_F(FrameMenu, HighlightShowsTheItemsMessageUntilTheMenuCloses) {
  ASSERT_NE(m_frame->status_bar, nullptr);
  SendMessageA(m_frame->status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("ready"));
  auto status = [&] {
    char buf[128] = {};
    SendMessageA(m_frame->status_bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buf));
    return std::string(buf);
  };
  SendMessageA(m_frame->hwnd, WM_MENUSELECT, MAKEWPARAM(0x3FFB, MF_HILITE),
               reinterpret_cast<LPARAM>(edit));
  EXPECT_EQ(status(), "Remove item to Windows Clipboard");
  SendMessageA(m_frame->hwnd, WM_MENUSELECT, MAKEWPARAM(0x3FFA, MF_HILITE),
               reinterpret_cast<LPARAM>(edit));
  EXPECT_EQ(status(), "Copy item to Windows Clipboard");
  SendMessageA(m_frame->hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(status(), "ready");
}

// Keyboard input through the system's input path: Alt+F opens File, X chooses Exit.
TEST_F(FrameMenu, AltFThenXClosesTheFrame) {
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_frame->hwnd);
  SetFocus(m_frame->hwnd);
  PumpFor(100);
  const auto key = window::win32::testing::KeyInput;
  // All keys are queued first: the menu's own loop runs inside the pump and reads them.
  key(VK_MENU, false);
  key('F', false);
  key('F', true);
  key(VK_MENU, true);
  key('X', false);
  key('X', true);
  EXPECT_TRUE(PumpUntil([] { return CurrentFrame() == nullptr; }, 5000));
}

// A real click on ?BUTTON1: the toolbar forwards the command to the frame, whose routing
// hands it back to the button as QUERY_COMMAND (where the button posts its event).
WNDPROC g_button_proc = nullptr;
int g_query_commands = 0;
LRESULT CALLBACK CountQueryCommand(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Every notification comes back (BN_SETFOCUS too); count the click.
  if (m == 45059 && LOWORD(wp) == 0x3FF7 && HIWORD(wp) == BN_CLICKED) ++g_query_commands;
  return CallWindowProcA(g_button_proc, h, m, wp, lp);
}

TEST_F(FrameMenu, AClickOnTheToolbarButtonReachesTheButtonThroughTheFrame) {
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_frame->hwnd);
  HWND button = GetDlgItem(m_frame->toolbar_hwnd, 0x3FF7);
  ASSERT_NE(button, nullptr);
  g_query_commands = 0;
  g_button_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountQueryCommand)));
  PumpFor(100);
  RECT r{};
  GetWindowRect(button, &r);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The desktop may still be settling when the suite starts: wait for the button to be
  // what lies under the point.
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(centre) == button; }, 3000));
  SetCursorPos(centre.x, centre.y);
  PumpFor(50);
  // Absolute positions with each event: the press and release land on the button even
  // when the pointer's warp has not reached the display yet.
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(centre.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    i.mi.dy = MulDiv(centre.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in[0], sizeof in[0]);
  PumpFor(50);
  SendInput(2, &in[1], sizeof in[0]);
  EXPECT_TRUE(PumpUntil([] { return g_query_commands > 0; }, 3000));
  EXPECT_EQ(g_query_commands, 1);
  SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_button_proc));
}

// The toolbar's background: a gradient runs its way; Fill alone is one colour; the bottom
// strip keeps the window-frame colour.
TEST_F(FrameMenu, ToolbarGradientAndBottomStrip) {
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  HWND tb = m_frame->toolbar_hwnd;
  RECT r{};
  GetClientRect(tb, &r);
  auto pixel = [&](int x, int y) {
    PumpFor(100);
    HDC dc = GetDC(tb);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(tb, dc);
    return c;
  };
  const int right = r.right - 2, mid_y = 1, bottom = r.bottom - 1;  // y 1: above the button
  controls::win32::SetToolbarFill(*m_frame, RGB(255, 0, 0), RGB(0, 0, 255), 1);
  EXPECT_GT(GetRValue(pixel(1, mid_y)), 200);
  EXPECT_GT(GetBValue(pixel(right, mid_y)), 200);
  EXPECT_EQ(pixel(right, bottom), GetSysColor(COLOR_WINDOWFRAME));
  controls::win32::SetToolbarFill(*m_frame, RGB(255, 0, 0), RGB(0, 0, 255), 2);
  EXPECT_GT(GetRValue(pixel(right, 0)), 200);  // down: the whole top row starts red
  EXPECT_GT(GetRValue(pixel(1, 0)), 200);
  controls::win32::SetToolbarFill(*m_frame, RGB(0, 128, 0), -1, 0);
  EXPECT_EQ(pixel(1, mid_y), RGB(0, 128, 0));
  EXPECT_EQ(pixel(right, mid_y), RGB(0, 128, 0));
}

TEST_F(FrameMenu, TheFramesToolbarSitsAboveTheMdiClient) {
  auto check = [&](const char* when) {
    HWND tb = m_frame->toolbar_hwnd;
    ASSERT_NE(tb, nullptr) << when;
    EXPECT_EQ(GetParent(tb), m_frame->hwnd) << when;
    char name[32] = {};
    GetClassNameA(tb, name, sizeof name);
    EXPECT_STREQ(name, "TslToolBar");
    RECT frame_client{}, r{};
    GetClientRect(m_frame->hwnd, &frame_client);
    GetWindowRect(tb, &r);
    MapWindowPoints(nullptr, m_frame->hwnd, reinterpret_cast<POINT*>(&r), 2);
    const int height = m_frame->ToPixelsY(25) + GetSystemMetrics(SM_CYBORDER);
    EXPECT_EQ(r.left, 0) << when;
    EXPECT_EQ(r.top, 0) << when;
    EXPECT_EQ(r.right, frame_client.right) << when;
    EXPECT_EQ(r.bottom - r.top, height) << when;
    RECT mdi{};
    GetWindowRect(MdiClientWindow(), &mdi);
    MapWindowPoints(nullptr, m_frame->hwnd, reinterpret_cast<POINT*>(&mdi), 2);
    EXPECT_EQ(mdi.top, height) << when;
    HWND button = GetDlgItem(tb, 0x3FF7);
    ASSERT_NE(button, nullptr) << when;
    RECT b{};
    GetWindowRect(button, &b);
    MapWindowPoints(nullptr, tb, reinterpret_cast<POINT*>(&b), 2);
    EXPECT_EQ(b.left, m_frame->ToPixelsX(4)) << when;
    EXPECT_EQ(b.top, m_frame->ToPixelsY(3)) << when;
  };
  check("opened");
  // Hidden, the MDI client takes the whole top; shown again, it starts below it.
  auto mdi_top = [] {
    RECT mdi{};
    GetWindowRect(MdiClientWindow(), &mdi);
    MapWindowPoints(nullptr, GetParent(MdiClientWindow()), reinterpret_cast<POINT*>(&mdi), 2);
    return mdi.top;
  };
  controls::win32::SetToolbarHidden(*m_frame, true);
  EXPECT_FALSE(IsWindowVisible(m_frame->toolbar_hwnd));
  EXPECT_EQ(mdi_top(), 0);
  controls::win32::SetToolbarHidden(*m_frame, false);
  check("shown again");
  // Height 40 units: the toolbar and the client follow, then back to the record's 25.
  controls::win32::SetToolbarHeight(*m_frame, 40);
  EXPECT_EQ(mdi_top(), m_frame->ToPixelsY(40) + GetSystemMetrics(SM_CYBORDER));
  controls::win32::SetToolbarHeight(*m_frame, 25);
  RECT wr{};
  GetWindowRect(m_frame->hwnd, &wr);
  SetWindowPos(m_frame->hwnd, nullptr, 0, 0, wr.right - wr.left + 80, wr.bottom - wr.top + 40,
               SWP_NOMOVE | SWP_NOZORDER);
  PumpFor(50);
  check("resized");
}

// Room for every variable a description's controls may bind.
char g_variables[16][256];
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

std::vector<std::string> BarTexts(HMENU bar) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) texts.push_back(MenuText(bar, i));
  return texts;
}

// Two MDI children on threads of their own under a frame whose bar has a window menu.
class MdiMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    m_frame = DeclareApplication("MENUTEST", "W$FRAME");
    OpenWindow(m_frame.get());
    ASSERT_NE(m_frame->hwnd, nullptr);
    FirstDisplay(m_frame.get());
    bar = GetMenu(m_frame->hwnd);
  }
  void TearDown() override {
    for (auto* c : {&m_menu_child, &m_plain_child})
      if (*c && (*c)->hwnd) {
        Window* w = c->get();
        (c == &m_menu_child ? m_t1 : m_t2).Run([w] { CloseWindow(w); });
      }
    if (CurrentFrame()) CloseWindow(m_frame.get());
    m_frame.reset();
  }
  Window* OpenChild(testing::GuiThread& t, std::unique_ptr<Window>& slot, const char* label) {
    t.Run([&] {
      slot = DeclareMdiWindow("MENUTEST", label, Uses());
      OpenWindow(slot.get());
      FirstDisplay(slot.get());
    });
    return slot.get();
  }
  void Activate(Window* w) {
    SendMessageA(MdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w->hwnd), 0);
  }
  // The frame's bar once pending merges are done.
  std::vector<std::string> Settled() {
    PumpFor(100);
    return BarTexts(bar);
  }

  std::unique_ptr<Window> m_frame, m_menu_child, m_plain_child;
  testing::GuiThread m_t1, m_t2;
  HMENU bar = nullptr;
  Watchdog m_watchdog{"MdiMenus test", 90000};
};

using Strings = std::vector<std::string>;

TEST_F(MdiMenus, AChildsEntriesShowOnlyWhileItIsActive) {
  EXPECT_EQ(BarTexts(bar), (Strings{"&File", "&Window"}));
  Window* with_menu = OpenChild(m_t1, m_menu_child, "W$CHILD");
  ASSERT_NE(with_menu->hwnd, nullptr);
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window", "&Actions"}));
  Window* plain = OpenChild(m_t2, m_plain_child, "W$PLAINCHILD");
  ASSERT_NE(plain->hwnd, nullptr);
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window"}));
  Activate(with_menu);
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window", "&Actions"}));
  // The window menu lists both children, the active one checked.
  HMENU window_menu = GetSubMenu(bar, 1);
  int listed = 0, checked = 0;
  for (int i = 0; i < GetMenuItemCount(window_menu); ++i) {
    const UINT id = GetMenuItemID(window_menu, i);
    if (id >= static_cast<UINT>(kFirstMdiChildId) && id < static_cast<UINT>(kFirstMdiChildId) + 9) {
      ++listed;
      if (GetMenuState(window_menu, i, MF_BYPOSITION) & MF_CHECKED) {
        ++checked;
        EXPECT_EQ(MenuText(window_menu, i).find("Child with menu") != std::string::npos, true);
      }
    }
  }
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(checked, 1);
  // Choosing the other child from the window menu activates it.
  const UINT plain_id = static_cast<UINT>(GetWindowLongPtrA(plain->hwnd, GWLP_ID));
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(plain_id, 0), 0);
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window"}));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(MdiClientWindow(), WM_MDIGETACTIVE, 0, 0)),
            plain->hwnd);
}

TEST_F(MdiMenus, MergedItemsActForTheirChild) {
  Window* child = OpenChild(m_t1, m_menu_child, "W$CHILD");
  ASSERT_NE(child->hwnd, nullptr);
  ASSERT_EQ(Settled(), (Strings{"&File", "&Window", "&Actions"}));
  HMENU actions = GetSubMenu(bar, 2);
  EXPECT_EQ(MenuText(actions, 2), "&Close\tCtrl+W");
  auto accepted = [&] {
    std::vector<std::int32_t> fields;
    m_t1.Run([&] { fields = AcceptedFields(*child); });
    return fields;
  };
  // CHECK: toggles the mark and posts Accepted to the child, on the child's thread.
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-32), 0), 0);
  PumpFor(100);
  EXPECT_TRUE(GetMenuState(actions, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(accepted(), std::vector<std::int32_t>{-32});
  // A number that is no action, chosen in the frame's bar: the frame tries the action
  // for the child and, refused, gives the default processing; no event anywhere.
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-33), 0), 0);
  PumpFor(100);
  EXPECT_EQ(accepted(), std::vector<std::int32_t>{-32});
  EXPECT_TRUE(AcceptedFields(*m_frame).empty());
  // STD 15 closes the child only; its entries leave the frame's bar.
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-34), 0), 0);
  EXPECT_TRUE(PumpUntil([&] { return child->hwnd == nullptr; }, 5000));
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window"}));
  EXPECT_NE(CurrentFrame(), nullptr);
}

// A real click at the middle of a screen rectangle.
void ClickAt(const RECT& r) {
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SetCursorPos(centre.x, centre.y);
  PumpFor(50);
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(centre.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    i.mi.dy = MulDiv(centre.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(2, in, sizeof in[0]);
}

void CALLBACK CloseAnyMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }
void CALLBACK TypeT(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  window::win32::testing::PressKey('T');
}

// The keyboard in an MDI child whose thread runs its own loop: Alt+letter, F10 and Alt
// alone open the frame's menu (which the frame's thread runs), and the keys typed next,
// which reach the child's thread, choose in it.
TEST_F(MdiMenus, KeysInAChildDriveTheFramesMenu) {
  Window* child = OpenChild(m_t1, m_menu_child, "W$CHILD");
  ASSERT_NE(child->hwnd, nullptr);
  ASSERT_EQ(Settled(), (Strings{"&File", "&Window", "&Actions"}));
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_frame->hwnd);
  PumpFor(100);
  std::atomic<int> toggles{0};
  std::atomic<bool> focused{false};
  const std::function<void()> loop = [&] {
    SetFocus(child->ControlByFeq(1)->hwnd);
    focused = GetFocus() == child->ControlByFeq(1)->hwnd;
    Accept([&] {
      if (Event() == static_cast<std::uint32_t>(EventCode::kAccepted) && Field() == -32) ++toggles;
      return kOutcomeNormal;
    });
  };
  // A menu left open would hold the pump: it is closed after a while.
  UINT_PTR guard = SetTimer(nullptr, 0, 4000, CloseAnyMenu);
  auto rearm = [&] { guard = SetTimer(nullptr, guard, 4000, CloseAnyMenu); };
  HANDLE loop_done = m_t1.RunAsync(loop);
  ASSERT_TRUE(PumpUntil([&] { return focused.load(); }, 3000)) << "the child's entry has the focus";
  HMENU actions = GetSubMenu(bar, 2);
  // Alt+A opens Actions, T chooses Toggle: checked, Accepted on the child's thread.
  window::win32::testing::KeyInput(VK_MENU, false);
  window::win32::testing::PressKey('A');
  window::win32::testing::KeyInput(VK_MENU, true);
  window::win32::testing::PressKey('T');
  EXPECT_TRUE(PumpUntil([&] { return toggles.load() == 1; }, 3000)) << "Alt+A, T";
  EXPECT_TRUE(GetMenuState(actions, 0, MF_BYPOSITION) & MF_CHECKED);
  rearm();
  // F10 selects the bar; A opens Actions, T toggles back.
  window::win32::testing::PressKey(VK_F10);
  window::win32::testing::PressKey('A');
  window::win32::testing::PressKey('T');
  EXPECT_TRUE(PumpUntil([&] { return toggles.load() == 2; }, 3000)) << "F10, A, T";
  EXPECT_FALSE(GetMenuState(actions, 0, MF_BYPOSITION) & MF_CHECKED);
  rearm();
  // Opened by a click on its title, the frame's menu takes the keys typed in the child
  // too: T toggles the item once more.
  RECT title{};
  ASSERT_TRUE(GetMenuItemRect(m_frame->hwnd, bar, 2, &title));
  // The menu's own loop runs inside the click's dispatch on this thread: T is typed from
  // a timer there.
  SetTimer(nullptr, 0, 300, TypeT);
  ClickAt(title);
  EXPECT_TRUE(PumpUntil([&] { return toggles.load() == 3; }, 3000)) << "click, T";
  EXPECT_TRUE(GetMenuState(actions, 0, MF_BYPOSITION) & MF_CHECKED);
  rearm();
  // Alt alone, then A and C: Close (action 15) ends the child and its loop.
  window::win32::testing::PressKey(VK_MENU);
  window::win32::testing::PressKey('A');
  window::win32::testing::PressKey('C');
  auto loop_ended = [&] { return WaitForSingleObject(loop_done, 0) == WAIT_OBJECT_0; };
  EXPECT_TRUE(PumpUntil(loop_ended, 5000)) << "Alt, A, C";
  if (!loop_ended() && child->hwnd) {
    PostMessageA(child->hwnd, WM_CLOSE, 0, 0);  // the loop must end for the teardown
    PumpUntil(loop_ended, 5000);
  }
  CloseHandle(loop_done);
  KillTimer(nullptr, guard);
  EXPECT_EQ(child->hwnd, nullptr);
  EXPECT_EQ(Settled(), (Strings{"&File", "&Window"}));
  EXPECT_NE(CurrentFrame(), nullptr);  // only the child closed
}

std::string GetProp(Window& w, std::int32_t feq, const std::string& property) {
  core::PushTextCopy(property);
  GetProperty(feq, 0, RefOf(&w));
  return core::PopString();
}
void SetProp(Window& w, std::int32_t feq, const std::string& property, const std::string& value) {
  core::PushTextCopy(property);
  core::PushTextCopy(value);
  SetProperty(feq, 0, RefOf(&w));
}
COLORREF PixelOf(HWND h, int x, int y) {
  PumpFor(100);
  HDC dc = GetDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

// An item's icon shows beside its text, drawn at the small-icon size; a name that cannot
// be loaded gives no icon; an entry made again (hidden, then shown) keeps its icon; an
// Icon the program sets or clears shows when a menu opens next.
TEST_F(MdiMenus, ItemIconsShowBesideTheirTexts) {
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  auto icon_at = [&](int pos) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    GetMenuItemInfoA(file, pos, TRUE, &info);
    return info.hbmpItem;
  };
  HBITMAP icon = icon_at(1);
  ASSERT_NE(icon, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectA(icon, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(bm.bmHeight, GetSystemMetrics(SM_CYSMICON));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, icon);
  int drawn = 0;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x)
      if (GetPixel(dc, x, y) != GetSysColor(COLOR_MENU)) ++drawn;
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_GT(drawn, bm.bmWidth * bm.bmHeight / 8) << "the picture is drawn into the bitmap";
  EXPECT_EQ(icon_at(0), nullptr);  // no icon named
  EXPECT_EQ(icon_at(2), nullptr);  // unloadable
  MenuState& state = *MenuStateOf(*m_frame);
  state.SetHidden(*FindMenuItem(*m_frame, -27), true);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  state.SetHidden(*FindMenuItem(*m_frame, -27), false);
  EXPECT_EQ(GetMenuItemID(file, 1), static_cast<UINT>(CommandIdOf(-27)));
  EXPECT_EQ(icon_at(1), icon);
  state.SetText(*FindMenuItem(*m_frame, -27), "&Renamed");
  EXPECT_EQ(icon_at(1), icon);
  // Icon set by the program: shown when a menu opens next; emptied: gone.
  SetProp(*m_frame, -22, "Icon", "X7.ico");
  EXPECT_EQ(GetProp(*m_frame, -22, "Icon"), "X7.ico");
  SendMessageA(m_frame->hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_NE(icon_at(0), nullptr);
  SetProp(*m_frame, -27, "Icon", "");
  SendMessageA(m_frame->hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_EQ(icon_at(1), nullptr);
}

// A real click at the middle of a window.
void ClickAt(HWND target) {
  RECT r{};
  GetWindowRect(target, &r);
  ClickAt(r);
}

RECT RectIn(HWND h, HWND in) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// An MDI child with a toolbar of its own: while it is active the frame shows the merged
// toolbar (copies of the frame toolbar's controls, then the child's own to the right of
// the frame's widest right edge); a click on its own button reaches the child, one on the
// copy the frame; another child, or closing it, brings the frame's own toolbar back.
TEST_F(MdiMenus, AChildsToolbarIsMergedIntoTheFrames) {
  HWND own = m_frame->toolbar_hwnd;
  ASSERT_NE(own, nullptr);
  HWND frame_tool = GetDlgItem(own, CommandIdOf(-51));
  ASSERT_NE(frame_tool, nullptr);
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_frame->hwnd);
  Window* plain = OpenChild(m_t2, m_plain_child, "W$PLAINCHILD");
  ASSERT_NE(plain->hwnd, nullptr);
  PumpFor(100);
  EXPECT_EQ(m_frame->toolbar_hwnd, own) << "a child without a toolbar shows the frame's";
  EXPECT_TRUE(IsWindowVisible(own));
  Window* child = OpenChild(m_t1, m_menu_child, "W$TBCHILD");
  ASSERT_NE(child->hwnd, nullptr);
  auto merged_shown = [&] {
    return m_frame->toolbar_hwnd != own && IsWindowVisible(m_frame->toolbar_hwnd);
  };
  ASSERT_TRUE(PumpUntil(merged_shown, 3000));
  HWND merged = m_frame->toolbar_hwnd;
  EXPECT_FALSE(IsWindowVisible(own));
  EXPECT_EQ(GetParent(merged), m_frame->hwnd);
  EXPECT_EQ(GetWindowThreadProcessId(merged, nullptr), m_t1.ThreadId());
  HWND copy = GetDlgItem(merged, CommandIdOf(-51));
  HWND mine = GetDlgItem(merged, CommandIdOf(-53));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(mine, nullptr);
  char text[64] = {};
  GetWindowTextA(copy, text, sizeof text);
  EXPECT_STREQ(text, "F&rame tool");
  const RECT original = RectIn(frame_tool, own), copied = RectIn(copy, merged);
  EXPECT_EQ(copied.left, original.left);
  EXPECT_EQ(copied.top, original.top);
  EXPECT_EQ(copied.right, original.right);
  EXPECT_EQ(RectIn(mine, merged).left, original.right + child->ToPixelsX(4));
  EXPECT_EQ(RectIn(mine, merged).top, child->ToPixelsY(3));
  // The toolbar is as tall as the taller content plus the border; the MDI client below it.
  const int height = std::max<int>(original.bottom, child->ToPixelsY(24)) + GetSystemMetrics(SM_CYBORDER);
  EXPECT_EQ(m_frame->toolbar_height, height);
  ASSERT_TRUE(PumpUntil([&] { return RectIn(MdiClientWindow(), m_frame->hwnd).top == height; }, 3000));
  RECT frame_client{};
  GetClientRect(m_frame->hwnd, &frame_client);
  ASSERT_TRUE(PumpUntil([&] { return RectIn(merged, m_frame->hwnd).right == frame_client.right; }, 3000));
  // Clicks: the child's own button on the child's thread, the copy on the frame.
  auto child_accepted = [&] {
    std::vector<std::int32_t> fields;
    m_t1.Run([&] { fields = AcceptedFields(*child); });
    return fields;
  };
  ClickAt(mine);
  EXPECT_TRUE(PumpUntil([&] { return child_accepted() == std::vector<std::int32_t>{-53}; }, 3000));
  ClickAt(copy);
  EXPECT_TRUE(PumpUntil([&] { return AcceptedFields(*m_frame) == std::vector<std::int32_t>{-51}; }, 3000));
  EXPECT_EQ(child_accepted(), std::vector<std::int32_t>{-53});
  // Another child active: the frame's own toolbar; back again: the merged one.
  Activate(plain);
  EXPECT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd == own && IsWindowVisible(own) &&
                                     !IsWindowVisible(merged); }, 3000));
  Activate(child);
  EXPECT_TRUE(PumpUntil(merged_shown, 3000));
  EXPECT_EQ(m_frame->toolbar_hwnd, merged);
  // Closing the child: the frame's own toolbar comes back, the MDI client below it.
  m_t1.Run([&] { CloseWindow(child); });
  EXPECT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd == own && IsWindowVisible(own); }, 3000));
  EXPECT_FALSE(IsWindow(merged));
  const RECT own_rect = RectIn(own, m_frame->hwnd);
  EXPECT_TRUE(PumpUntil([&] { return RectIn(MdiClientWindow(), m_frame->hwnd).top == own_rect.bottom; }, 3000));
}

// The toolbar's properties through the property interface: Type, Fill and the gradient,
// the cursor over it, its controls' colour, Layout; on a merged toolbar the fill copied from the frame's, which a Color
// of its own replaces, and Hide, after which the frame lays out its client area again.
TEST_F(MdiMenus, ToolbarProperties) {
  HWND own = m_frame->toolbar_hwnd;
  ASSERT_NE(own, nullptr);
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  EXPECT_EQ(GetProp(*m_frame, -50, "Type"), "128");
  RECT r{};
  GetClientRect(own, &r);
  const int x = r.right - 2, y = 1;  // right of the button, above the bottom strip
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 128, 0);
  SetProp(*m_frame, -50, "Fill", std::to_string(red));
  EXPECT_EQ(GetProp(*m_frame, -50, "Fill"), std::to_string(red));
  EXPECT_EQ(PixelOf(own, x, y), red);
  SetProp(*m_frame, -50, "GradientToColor", std::to_string(blue));
  SetProp(*m_frame, -50, "GradientType", "1");
  EXPECT_EQ(GetProp(*m_frame, -50, "GradientType"), "1");
  EXPECT_GT(GetBValue(PixelOf(own, x, y)), 200);
  EXPECT_GT(GetRValue(PixelOf(own, 1, y)), 200);
  SetProp(*m_frame, -50, "GradientToColor", "-1");
  SetProp(*m_frame, -50, "GradientType", "0");
  EXPECT_EQ(PixelOf(own, x, y), red);
  // The cursor over the toolbar: its own, unless the owning window has one.
  HWND frame_tool_hwnd = GetDlgItem(own, CommandIdOf(-51));
  ControlObject* bar_object = m_frame->ControlByFeq(-50);
  ASSERT_NE(bar_object, nullptr);
  bar_object->cursor = LoadCursorA(nullptr, IDC_CROSS);
  SendMessageA(own, WM_SETCURSOR, reinterpret_cast<WPARAM>(own), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
  m_frame->cursor = LoadCursorA(nullptr, IDC_WAIT);
  SendMessageA(own, WM_SETCURSOR, reinterpret_cast<WPARAM>(own), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  m_frame->cursor = nullptr;
  bar_object->cursor = nullptr;
  // Its controls are given the toolbar's colour; Layout mirrors it only with the
  // runtime's right-to-left support on.
  SetProp(*m_frame, -50, "Color", std::to_string(green));
  HDC dc = GetDC(own);
  const LRESULT brush = SendMessageA(own, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(frame_tool_hwnd));
  EXPECT_EQ(GetBkColor(dc), green);
  ReleaseDC(own, dc);
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, green);
  SetProp(*m_frame, -50, "Color", "-1");
  SetProp(*m_frame, -50, "Layout", "1");
  EXPECT_EQ(GetProp(*m_frame, -50, "Layout"), "0");
  const bool rtl_before = Settings().right_to_left;
  Settings().right_to_left = true;
  // Mirrored: the button keeps its distance from the toolbar's other edge, and comes back.
  RECT bar_screen{}, tool_before{}, tool_rtl{}, tool_after{};
  GetWindowRect(own, &bar_screen);
  GetWindowRect(frame_tool_hwnd, &tool_before);
  SetProp(*m_frame, -50, "Layout", "1");
  EXPECT_EQ(GetProp(*m_frame, -50, "Layout"), "1");
  EXPECT_TRUE(GetWindowLongPtrA(own, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  GetWindowRect(frame_tool_hwnd, &tool_rtl);
  EXPECT_EQ(bar_screen.right - tool_rtl.right, tool_before.left - bar_screen.left);
  EXPECT_EQ(tool_rtl.right - tool_rtl.left, tool_before.right - tool_before.left);
  EXPECT_EQ(tool_rtl.top, tool_before.top);
  SetProp(*m_frame, -50, "Layout", "0");
  EXPECT_FALSE(GetWindowLongPtrA(own, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  GetWindowRect(frame_tool_hwnd, &tool_after);
  EXPECT_EQ(tool_after.left, tool_before.left);
  EXPECT_EQ(tool_after.right, tool_before.right);
  Settings().right_to_left = rtl_before;
  // A merged toolbar starts with the frame's fill; its own Color replaces it.
  Window* child = OpenChild(m_t1, m_menu_child, "W$TBCHILD");
  ASSERT_NE(child->hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd != own && IsWindowVisible(m_frame->toolbar_hwnd); }, 3000));
  HWND merged = m_frame->toolbar_hwnd;
  RECT mr{};
  ASSERT_TRUE(PumpUntil([&] { GetClientRect(merged, &mr); return mr.right > 100; }, 3000));
  EXPECT_EQ(PixelOf(merged, mr.right - 2, y), red);
  std::string fill;
  m_t1.Run([&] {
    SetProp(*child, -52, "Color", std::to_string(green));
    fill = GetProp(*child, -52, "Fill");
  });
  EXPECT_EQ(fill, "-1");
  EXPECT_EQ(PixelOf(merged, mr.right - 2, y), green);
  // Hidden, the MDI client takes the whole top; shown again, it starts below it.
  m_t1.Run([&] { SetProp(*child, -52, "Hide", "1"); });
  EXPECT_TRUE(PumpUntil([&] { return RectIn(MdiClientWindow(), m_frame->hwnd).top == 0; }, 3000));
  m_t1.Run([&] { SetProp(*child, -52, "Hide", ""); });
  EXPECT_TRUE(PumpUntil([&] {
    return RectIn(MdiClientWindow(), m_frame->hwnd).top == m_frame->toolbar_height;
  }, 3000));
  // Hidden by the program, it stays hidden when its child becomes active again; shown
  // while another child is active, it waits for its child.
  std::string hidden;
  m_t1.Run([&] {
    SetProp(*child, -52, "Hide", "1");
    hidden = GetProp(*child, -52, "Hide");
  });
  EXPECT_EQ(hidden, "1");
  Window* plain = OpenChild(m_t2, m_plain_child, "W$PLAINCHILD");
  ASSERT_NE(plain->hwnd, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd == own && IsWindowVisible(own); }, 3000));
  Activate(child);
  EXPECT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd == merged && !IsWindowVisible(own); }, 3000));
  PumpFor(200);
  EXPECT_FALSE(IsWindowVisible(merged));
  EXPECT_EQ(RectIn(MdiClientWindow(), m_frame->hwnd).top, 0);
  Activate(plain);
  EXPECT_TRUE(PumpUntil([&] { return m_frame->toolbar_hwnd == own && IsWindowVisible(own); }, 3000));
  m_t1.Run([&] { SetProp(*child, -52, "Hide", ""); });
  PumpFor(200);
  EXPECT_FALSE(IsWindowVisible(merged)) << "not over the frame's while another child is active";
  Activate(child);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(merged) && !IsWindowVisible(own); }, 3000));
}

// A toolbar's wallpaper from its record, tiled over the background beside its controls;
// the wallpaper properties read and change it.
TEST(ToolbarWallpaper, FromTheRecordAndThroughProperties) {
  testing::StartGuiRuntime();
  controls::win32::StartControls();
  Watchdog watchdog("ToolbarWallpaper test", 60000);
  auto w = DeclareWindow("MENUTEST", "W$WALL");
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  FirstDisplay(w.get());
  HWND tb = w->toolbar_hwnd;
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(GetProp(*w, -70, "WallPaper"), "banner.bmp");
  EXPECT_EQ(GetProp(*w, -70, "Tiled"), "1");
  RECT r{};
  GetClientRect(tb, &r);
  auto pixels = [&] {  // left of the button, above the bottom strip
    PumpFor(100);
    std::vector<COLORREF> out;
    HDC dc = GetDC(tb);
    for (int y = 0; y < r.bottom - 2; y += 3)
      for (int x = 0; x < w->ToPixelsX(140); x += 3) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(tb, dc);
    return out;
  };
  const std::vector<COLORREF> with_record = pixels();
  SetProp(*w, -70, "WallPaper", "");
  const std::vector<COLORREF> plain = pixels();
  const COLORREF background = plain.front();
  auto differing = [&](const std::vector<COLORREF>& v) {
    return std::count_if(v.begin(), v.end(), [&](COLORREF c) { return c != background; });
  };
  EXPECT_EQ(differing(plain), 0);
  EXPECT_GT(differing(with_record), static_cast<long>(with_record.size() / 4));
  SetProp(*w, -70, "WallPaper", "banner.bmp");
  EXPECT_EQ(pixels(), with_record);
  SetProp(*w, -70, "Tiled", "");
  EXPECT_EQ(GetProp(*w, -70, "Tiled"), "");
  CloseWindow(w.get());
}

// Toolbar letters typed in MDI children whose threads run their loops: in a child that
// shows the frame's toolbar the frame button's letter reaches the frame; in a child with a
// merged toolbar its own button's letter reaches the child, the copy's the frame.
TEST_F(MdiMenus, ToolbarLettersTypedInChildren) {
  ShowWindow(m_frame->hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_frame->hwnd);
  PumpFor(100);
  std::atomic<int> own_presses{0};
  std::atomic<bool> focused{false};
  auto run_loop = [&](Window* w) {
    return [&, w] {
      SetFocus(w->ControlByFeq(1)->hwnd);
      focused = GetFocus() == w->ControlByFeq(1)->hwnd;
      Accept([&] {
        if (Event() == static_cast<std::uint32_t>(EventCode::kAccepted) && Field() == -53) ++own_presses;
        return kOutcomeNormal;
      });
    };
  };
  auto alt = [](WORD letter) {
    window::win32::testing::KeyInput(VK_MENU, false);
    window::win32::testing::PressKey(letter);
    window::win32::testing::KeyInput(VK_MENU, true);
  };
  auto frame_presses = [&] {
    const std::vector<std::int32_t> fields = AcceptedFields(*m_frame);
    return std::count(fields.begin(), fields.end(), -51);
  };
  auto end_loop = [&](Window* w, HANDLE done) {
    PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
    PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, 5000);
    CloseHandle(done);
  };
  Window* plain = OpenChild(m_t2, m_plain_child, "W$PLAINCHILD");
  ASSERT_NE(plain->hwnd, nullptr);
  const std::function<void()> plain_loop = run_loop(plain);
  HANDLE plain_done = m_t2.RunAsync(plain_loop);
  ASSERT_TRUE(PumpUntil([&] { return focused.load(); }, 3000));
  alt('R');
  EXPECT_TRUE(PumpUntil([&] { return frame_presses() == 1; }, 3000)) << "Alt+R in a plain child";
  end_loop(plain, plain_done);

  focused = false;
  Window* child = OpenChild(m_t1, m_menu_child, "W$TBCHILD");
  ASSERT_NE(child->hwnd, nullptr);
  const std::function<void()> child_loop = run_loop(child);
  HANDLE child_done = m_t1.RunAsync(child_loop);
  ASSERT_TRUE(PumpUntil([&] { return focused.load(); }, 3000));
  alt('H');
  EXPECT_TRUE(PumpUntil([&] { return own_presses.load() == 1; }, 3000)) << "Alt+H: its own button";
  alt('R');
  EXPECT_TRUE(PumpUntil([&] { return frame_presses() == 2; }, 3000)) << "Alt+R: the copy";
  EXPECT_EQ(own_presses.load(), 1);
  end_loop(child, child_done);
}

// A popup menu's commands (0x8001 to 0x9FFF, from a menu: no sending control) reach the
// control that opened it, in the frame and in a window; nothing else does, and nothing
// once the owner is cleared.
WNDPROC g_owner_proc = nullptr;
std::vector<UINT> g_owner_commands;
LRESULT CALLBACK NoteOwnerCommand(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == 45059) g_owner_commands.push_back(LOWORD(wp));
  return CallWindowProcA(g_owner_proc, h, m, wp, lp);
}

TEST_F(MdiMenus, PopupCommandsReachTheirOwner) {
  auto w = DeclareWindow("MENUTEST", "W$KEYS", Uses());
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  struct Row {
    Window* window;
    std::int32_t owner_feq;
  };
  for (const Row& row : {Row{m_frame.get(), -51}, Row{w.get(), 1}}) {
    ControlObject* owner = row.window->ControlByFeq(row.owner_feq);
    ASSERT_NE(owner, nullptr);
    g_owner_commands.clear();
    g_owner_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        owner->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoteOwnerCommand)));
    SetPopupOwner(*row.window, owner);
    auto command = [&](UINT id, LPARAM from) {
      SendMessageA(row.window->hwnd, WM_COMMAND, MAKEWPARAM(id, 0), from);
    };
    command(0x8001, 0);
    command(0x9FFF, 0);
    command(0xA100, 0);                                      // not a popup command
    command(0x8002, reinterpret_cast<LPARAM>(owner->hwnd));  // from a control, not a menu
    SetPopupOwner(*row.window, nullptr);
    command(0x8003, 0);
    SetWindowLongPtrA(owner->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_owner_proc));
    EXPECT_EQ(g_owner_commands, (std::vector<UINT>{0x8001, 0x9FFF})) << row.owner_feq;
  }
  CloseWindow(w.get());
}

TEST_F(MdiMenus, WindowArrangementActions) {
  Window* a = OpenChild(m_t1, m_menu_child, "W$CHILD");
  Window* b = OpenChild(m_t2, m_plain_child, "W$PLAINCHILD");
  ASSERT_NE(a->hwnd, nullptr);
  ASSERT_NE(b->hwnd, nullptr);
  auto rect = [](HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
  };
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-24), 0), 0);  // STD 17
  PumpFor(200);
  RECT ra = rect(a->hwnd), rb = rect(b->hwnd);
  EXPECT_EQ(ra.left, rb.left);
  EXPECT_NE(ra.top, rb.top);
  SendMessageA(m_frame->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-25), 0), 0);  // STD 2
  PumpFor(200);
  ra = rect(a->hwnd);
  rb = rect(b->hwnd);
  EXPECT_EQ(ra.top, rb.top);
  EXPECT_NE(ra.left, rb.left);
}

// A window's own menu under its event loop: action numbers that are none, an item's KEY
// through the loop's pre-translation, a disabled item's key, and STD 15.
TEST(WindowMenu, KeysAndNumbersUnderTheLoop) {
  testing::StartGuiRuntime();
  controls::win32::StartControls();
  Watchdog watchdog("WindowMenu test", 60000);
  // The CHECK item's variable (the second, after the entry's) shows at open.
  std::int32_t* checked = reinterpret_cast<std::int32_t*>(g_variables[1]);
  *checked = 1;
  auto w = DeclareWindow("MENUTEST", "W$KEYS", Uses());
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  FirstDisplay(w.get());
  HMENU items = GetSubMenu(GetMenu(w->hwnd), 0);
  EXPECT_TRUE(GetMenuState(items, 0, MF_BYPOSITION) & MF_CHECKED);
  // Changed by the program: the drop-down shows it when it opens, with no event.
  *checked = 0;
  SendMessageA(w->hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(items), 0);
  EXPECT_FALSE(GetMenuState(items, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(AcceptedFields(*w).empty());
  // Numbers 19 and 1 are no action: Accepted, as without a number.
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-44), 0), 0);
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-45), 0), 0);
  // Ctrl+T chooses the CHECK item; Ctrl+D belongs to a grayed item and does nothing.
  SetForegroundWindow(w->hwnd);
  PumpFor(50);
  const auto key = window::win32::testing::KeyInput;
  for (WORD letter : {WORD('T'), WORD('D')}) {
    key(VK_CONTROL, false);
    key(letter, false);
    key(letter, true);
    key(VK_CONTROL, true);
  }
  SetWindowTimer(*w, 30);
  std::vector<std::int32_t> accepted;
  Accept([&] {
    if (Event() == static_cast<std::uint32_t>(EventCode::kAccepted)) accepted.push_back(Field());
    return Event() == static_cast<std::uint32_t>(EventCode::kTimer) ? kOutcomeBreak : kOutcomeNormal;
  });
  SetWindowTimer(*w, 0);
  EXPECT_EQ(accepted, (std::vector<std::int32_t>{-44, -45, -42}));
  EXPECT_TRUE(GetMenuState(items, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(FindMenuItem(*w, -42)->Checked());
  EXPECT_EQ(*checked, 1);  // the key's toggle wrote the variable
  // Highlighting an IMM item delivers Selected for it; other items deliver nothing.
  auto selected = [&] {
    std::vector<std::int32_t> fields;
    w->events.queue.ForEach([&](const window::Event& e) {
      if (e.Is(EventCode::kSelected)) fields.push_back(e.field);
    });
    return fields;
  };
  SendMessageA(w->hwnd, WM_MENUSELECT, MAKEWPARAM(CommandIdOf(-44), MF_HILITE),
               reinterpret_cast<LPARAM>(items));
  EXPECT_TRUE(selected().empty());
  SendMessageA(w->hwnd, WM_MENUSELECT, MAKEWPARAM(CommandIdOf(-47), MF_HILITE),
               reinterpret_cast<LPARAM>(items));
  EXPECT_EQ(selected(), std::vector<std::int32_t>{-47});
  // STD 15 closes this window.
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CommandIdOf(-46), 0), 0);
  EXPECT_EQ(w->hwnd, nullptr);
}

// Checks the open drop-down from inside the menu's own loop, then closes it.
struct OpenMenuCheck {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  int items = 0, outside = 0;
  std::vector<LONG> lefts;
  bool ran = false;
};
OpenMenuCheck g_open_check;

void CALLBACK CheckOpenMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  OpenMenuCheck& c = g_open_check;
  c.ran = true;
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  c.items = GetMenuItemCount(c.menu);
  for (int i = 0; i < c.items; ++i) {
    RECT r{};
    if (!GetMenuItemRect(c.owner, c.menu, i, &r) || r.top < screen.top ||
        r.bottom > screen.bottom || r.right > screen.right)
      ++c.outside;
    if (std::find(c.lefts.begin(), c.lefts.end(), r.left) == c.lefts.end()) c.lefts.push_back(r.left);
  }
  EndMenu();
}

TEST(LongMenu, SixtyItemsInTwoColumnsAllOnScreen) {
  testing::StartGuiRuntime();
  controls::win32::StartControls();
  Watchdog watchdog("LongMenu test", 60000);
  auto w = DeclareWindow("MENUTEST", "W$LONG");
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  FirstDisplay(w.get());
  HMENU menu = GetSubMenu(GetMenu(w->hwnd), 0);
  ASSERT_EQ(GetMenuItemCount(menu), 60);
  std::vector<int> breaks;
  for (int i = 0; i < 60; ++i)
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_MENUBARBREAK) breaks.push_back(i);
  ASSERT_EQ(breaks.size(), 1u);
  // Item k breaks when k items of one menu line reach the screen height less a line.
  const int per_column = (GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU) - 1) /
                         GetSystemMetrics(SM_CYMENUSIZE);
  EXPECT_EQ(breaks[0], per_column) << "the first item that would overflow starts column two";
  // Opened by the keyboard: every item on screen, in two columns.
  g_open_check = {};
  g_open_check.menu = menu;
  g_open_check.owner = w->hwnd;
  SetForegroundWindow(w->hwnd);
  PumpFor(50);
  SetTimer(nullptr, 0, 300, CheckOpenMenu);
  const auto key = window::win32::testing::KeyInput;
  key(VK_MENU, false);
  key('L', false);
  key('L', true);
  key(VK_MENU, true);
  EXPECT_TRUE(PumpUntil([] { return g_open_check.ran; }, 5000));
  EXPECT_EQ(g_open_check.items, 60);
  EXPECT_EQ(g_open_check.outside, 0);
  EXPECT_EQ(g_open_check.lefts.size(), 2u);
  CloseWindow(w.get());
}

// The runtime tips of a window's controls.
class RuntimeTips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    m_window = DeclareWindow("MENUTEST", "W$TIPS");
    OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    FirstDisplay(m_window.get());
    tip = controls::win32::ThreadTipWindow();
    ASSERT_NE(tip, nullptr);
  }
  void TearDown() override {
    controls::win32::SetTipTimes(controls::kDefaultTipDelay, controls::kDefaultTipDisplay);
    if (m_window) CloseWindow(m_window.get());
  }
  HWND Control(std::int32_t feq) { return m_window->ControlByFeq(feq)->hwnd; }
  // What the control answers the tip window's text request.
  std::string Asked(HWND control) {
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control);
    info.hdr.code = TTN_NEEDTEXTA;
    SendMessageA(control, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? info.lpszText : "";
  }

  std::unique_ptr<Window> m_window;
  HWND tip = nullptr;
  Watchdog m_watchdog{"RuntimeTips test", 60000};
};

TEST_F(RuntimeTips, OneToolPerControlWithATip) {
  char name[32] = {};
  GetClassNameA(tip, name, sizeof name);
  EXPECT_STREQ(name, "TslToolTip");
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  EXPECT_EQ(sizeof ti, 48u);
  char buffer[80] = {};
  ti.lpszText = buffer;  // the text is copied only into a given buffer
  ti.hwnd = Control(1);
  ti.uId = reinterpret_cast<UINT_PTR>(Control(1));
  ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uFlags, 0x1081u);
  EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKA);
}

TEST_F(RuntimeTips, TextsAndWidths) {
  EXPECT_EQ(Asked(Control(1)), "This is a tip");
  EXPECT_EQ(Asked(Control(2)), "From the message");
  Asked(Control(3));
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 324);  // a long line wraps
  Asked(Control(4));
  const LRESULT two = SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0);
  EXPECT_GT(two, 324);  // the wider line, never cut
  Asked(Control(1));
  EXPECT_LT(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 324);
}

TEST_F(RuntimeTips, NoTipsAnswersNoText) {
  controls::win32::SetSystemNoTips(true);
  EXPECT_EQ(Asked(Control(1)), "");
  controls::win32::SetSystemNoTips(false);
  // The object-level switches come through the installed check (here: control 1 only).
  controls::win32::SetNoTipsCheck([](const ControlObject& c) { return c.feq == 1; });
  EXPECT_EQ(Asked(Control(1)), "");
  EXPECT_EQ(Asked(Control(2)), "From the message");
  controls::win32::SetNoTipsCheck(nullptr);
  EXPECT_EQ(Asked(Control(1)), "This is a tip");
}

// The tip font: the system's status font (Wine shows no visual style), then what the
// SYSTEM TipsFont sets over it, its colour included; the UTF-16 answer carries the same
// text.
TEST_F(RuntimeTips, TheTipFontFollowsTipsFont) {
  auto tip_font = [&] {
    LOGFONTA f{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0)), sizeof f, &f);
    return f;
  };
  ASSERT_EQ(Asked(Control(1)), "This is a tip");
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_STREQ(tip_font().lfFaceName, metrics.lfStatusFont.lfFaceName);
  EXPECT_EQ(tip_font().lfHeight, metrics.lfStatusFont.lfHeight);
  SetSystem("31776", "Courier New");  // TipsFont: typeface, size, style
  SetSystem("31777", "14");
  SetSystem("31779", std::to_string(700 | 0x1000));
  SetSystem("31778", std::to_string(RGB(0, 0, 255)));  // its colour
  Asked(Control(1));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(tip, TTM_GETTIPTEXTCOLOR, 0, 0)), RGB(0, 0, 255));
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const LOGFONTA set = tip_font();
  EXPECT_STREQ(set.lfFaceName, "Courier New");
  EXPECT_EQ(set.lfHeight, -MulDiv(14, dpi, 72));
  EXPECT_EQ(set.lfWeight, 700);
  EXPECT_TRUE(set.lfItalic);
  // A wider font measures the lines wider: the two-line tip's width grows with it.
  Asked(Control(4));
  const LRESULT wide = SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0);
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Control(1));
  info.hdr.code = TTN_NEEDTEXTW;
  SendMessageA(Control(1), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_EQ(std::wstring(info.lpszText), L"This is a tip");
  SetSystem("31776", "");
  SetSystem("31777", "0");
  SetSystem("31779", "0");
  SetSystem("31778", "-1");
  Asked(Control(4));
  EXPECT_STREQ(tip_font().lfFaceName, metrics.lfStatusFont.lfFaceName);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(tip, TTM_GETTIPTEXTCOLOR, 0, 0)),
            GetSysColor(COLOR_INFOTEXT));
  EXPECT_LT(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), wide);
}

TEST_F(RuntimeTips, HoveringShowsTheTip) {
  SetForegroundWindow(m_window->hwnd);
  RECT r{};
  GetWindowRect(Control(1), &r);
  SetCursorPos(r.left + 5, r.top + 5);
  PumpFor(50);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 3000));
  char shown[64] = {};
  GetWindowTextA(tip, shown, sizeof shown);
  EXPECT_STREQ(shown, "This is a tip");
  SetCursorPos(0, 0);
}

TEST_F(RuntimeTips, DelaysReachTipWindowsMadeLater) {
  controls::win32::SetTipTimes(100, 500);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  testing::GuiThread t;
  std::unique_ptr<Window> other;
  LRESULT delay = 0;
  t.Run([&] {
    other = DeclareWindow("MENUTEST", "W$TIPS");
    OpenWindow(other.get());
    HWND own = controls::win32::ThreadTipWindow();
    delay = own ? SendMessageA(own, TTM_GETDELAYTIME, TTDT_INITIAL, 0) : -1;
    CloseWindow(other.get());
  });
  EXPECT_EQ(delay, 1000);
}

}  // namespace
}  // namespace tsl::window::win32
