// Menu commands on native windows. Win32.
#include "runtime/window/win32/menu_commands_win32.h"

#include "runtime/core/error_record.h"
#include "runtime/window/events.h"
#include "runtime/window/menu_commands.h"
#include "runtime/window/system_object.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_bar.h"

#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace tsl::window::win32 {
namespace {

constexpr UINT kQueryCommand = 45059;
constexpr UINT kQueryDirtyBars = 45095;
constexpr std::uint8_t kButtonKind = 9;
constexpr std::uint32_t kKeyMask = 0x7FF;  // a key and its Shift, Ctrl and Alt

bool OnOwnThread(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// The focus window of the thread that has the keyboard, which for a command from the
// frame's menu is the active MDI child's thread.
HWND FocusWindow() {
  if (HWND f = GetFocus()) return f;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (HWND fg = GetForegroundWindow())
    if (GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info)) return info.hwndFocus;
  return nullptr;
}

// The set-up dialog of the default printer, owned by the thread's active window (else the
// frame). Without a printer the request for the default one fails with PDERR_NODEFAULTPRN
// or PDERR_NODEVICES and nothing is shown; any other failure is run-time error 524.
void ShowDefaultPrinterSetup() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgA(&pd)) {
    const DWORD error = CommDlgExtendedError();
    if (error != 0 && error != PDERR_NODEFAULTPRN && error != PDERR_NODEVICES)
      core::ReportRuntimeError(core::ErrorCode::kPrinterOpenFailed, std::to_string(error).c_str());
    return;
  }
  pd.Flags = PD_PRINTSETUP | PD_NOSELECTION | PD_NOPAGENUMS;
  pd.hwndOwner = GetActiveWindow() ? GetActiveWindow() : FrameWindow();
  PrintDlgA(&pd);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (pd.hDC) DeleteDC(pd.hDC);
}

std::atomic<HelpActionHandler> g_help{nullptr};
std::atomic<PrinterSetupHandler> g_printer_setup{nullptr};

class NativeActions final : public StandardActionPort {
 public:
  bool HasMdiClient() override { return MdiClientWindow() != nullptr; }
  void SendToMdiClient(std::uint32_t message, std::uint32_t wparam) override {
    SendMessageA(MdiClientWindow(), message, wparam, 0);
  }
  bool FocusIsEngineControl() override {
    m_focus = FocusWindow();
    return m_focus && IsWindow(m_focus) && GetPropA(m_focus, kControlProperty) != nullptr;
  }
  // Synchronous: the clipboard must hold the text when the command returns.
  void SendToFocus(std::uint32_t message) override { SendMessageA(m_focus, message, 0, 0); }
  void SendClose(void* window) override {
    HWND hwnd = static_cast<Window*>(window) ? static_cast<Window*>(window)->hwnd : nullptr;
    if (!hwnd) return;
    // The frame never waits for another thread's window.
    if (OnOwnThread(hwnd))
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
    else
      SendNotifyMessageA(hwnd, WM_CLOSE, 0, 0);
  }
  // The program's PrinterDialogHook when it set one, else the printing layer's dialog
  // when installed, else the runtime's own set-up dialog for the default printer.
  bool PrinterSetup(void* window) override {
    if (RoutineHookFn hook = PrinterDialogHook()) {
      hook();
      return true;
    }
    if (PrinterSetupHandler h = g_printer_setup.load()) {
      if (window) h(*static_cast<Window*>(window));
      return true;
    }
    ShowDefaultPrinterSetup();
    return true;
  }
  // No help file is named by the program; a help subsystem answers through its handler.
  bool ShowHelp(void* window, ActionKind action) override {
    HelpActionHandler h = g_help.load();
    return h && window && h(*static_cast<Window*>(window), number);
  }
  void SetHelpShown(void* window) override {
    if (window) static_cast<Window*>(window)->help_shown = true;
  }
  std::int32_t number = 0;  // the action number, for the help handler

 private:
  HWND m_focus = nullptr;
};

void PostItemEvent(Window& to, EventCode code, std::int32_t feq) {
  if (!to.hwnd) return;
  auto e = MakeEvent(to, static_cast<std::uint32_t>(code) & 0xFFFF, nullptr);
  e->field = feq;
  if (to.thread_id == GetCurrentThreadId())
    ArriveAt(to, std::move(e), false);
  else
    PostToWindow(to.hwnd, std::move(e), false);
}

// The control of each window whose popup menu is open or was the last to open, whose
// commands (0x8001 to 0x9FFF) it answers. Checked against the window's controls before
// use, so that a control that has gone is never reached.
std::mutex g_popup_mutex;
std::map<const Window*, ControlObject*> g_popup_owners;

ControlObject* PopupOwnerOf(const Window& w) {
  ControlObject* owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_popup_mutex);
    auto it = g_popup_owners.find(&w);
    if (it == g_popup_owners.end()) return nullptr;
    owner = it->second;
  }
  for (const auto& c : w.Controls())
    if (c.get() == owner) return owner;
  return nullptr;
}

class NativeRouting final : public CommandPort {
 public:
  NativeRouting(Window& w, HWND hwnd, WPARAM wp, LPARAM lp) : m_w(w), m_hwnd(hwnd), m_wp(wp), m_lp(lp) {}
  bool default_processing = false;

  const CommandControl* FindControl(std::uint32_t id) override {
    const std::int32_t feq = FeqOfCommand(id);
    if (MenuState* state = MenuStateOf(m_w)) {
      if (MenuItem* item = state->ItemById(id)) {
        m_found.feq = item->feq;
        m_found.is_item = true;
        m_found.std_action = item->std_action;
        m_found.frame_own = item->frame_own;
        m_found.owner = item->owner;
        m_found.control = item;
        return &m_found;
      }
    }
    if (m_w.IsFrame()) {
      Window* child = MergedChild();
      if (MenuState* merged = child ? MenuStateOf(*child) : nullptr) {
        if (MenuItem* item = merged->ItemById(id)) {
          m_found.feq = item->feq;
          m_found.is_item = true;
          m_found.std_action = item->std_action;
          m_found.owner = child;
          m_found.control = item;
          return &m_found;
        }
      }
    }
    if (ControlObject* c = m_w.ControlByFeq(feq)) {
      m_found.feq = feq;
      m_found.is_button = c->kind == kButtonKind;
      m_found.owner = c->window;
      m_found.control = c;
      return &m_found;
    }
    return nullptr;
  }
  // A popup menu's command goes to the control that opened the popup, while it is still
  // one of the window's controls.
  bool QueryPopupOwner(std::uint32_t) override {
    ControlObject* owner = PopupOwnerOf(m_w);
    if (!owner || !owner->hwnd) return false;
    SendMessageA(owner->hwnd, kQueryCommand, m_wp, m_lp);
    return true;
  }
  void DefaultProcessing() override { default_processing = true; }
  bool StandardAction(void* target, std::int32_t number) override {
    // Without a target window only the window-independent actions remain; a close has
    // nothing to close.
    if (!target) {
      NativeActions actions;
      actions.number = number;
      return RunStandardAction(actions, nullptr, number);
    }
    return DoStandardAction(*static_cast<Window*>(target), number);
  }
  void Forward(void* target) override {
    auto* t = static_cast<Window*>(target);
    if (t->hwnd) SendNotifyMessageA(t->hwnd, WM_COMMAND, m_wp, m_lp);
  }
  void ToggleCheck(const CommandControl& c) override {
    if (MenuState* state = MenuStateOf(m_w)) state->ToggleCheck(*static_cast<MenuItem*>(c.control));
  }
  void PostAccepted(void* to, std::int32_t feq) override {
    PostItemEvent(*static_cast<Window*>(to), EventCode::kAccepted, feq);
  }
  void QueryControl(const CommandControl& c) override {
    if (c.is_item) return;
    auto* control = static_cast<ControlObject*>(c.control);
    if (control->hwnd) SendMessageA(control->hwnd, kQueryCommand, m_wp, m_lp);
  }
  void PostClose() override { PostMessageA(m_hwnd, WM_CLOSE, 0, 0); }
  void* ActiveWindow() override {
    HWND client = MdiClientWindow();
    if (!client) return nullptr;
    return WindowFromHandle(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)));
  }

 private:
  Window& m_w;
  HWND m_hwnd;
  WPARAM m_wp;
  LPARAM m_lp;
  CommandControl m_found;
};

// The first status-bar section's text while a menu shows item messages over it.
std::mutex g_saved_mutex;
std::map<HWND, std::string> g_saved_status;

void ShowItemMessage(Window& w, const std::string& text) {
  if (!w.status_bar) return;
  {
    std::lock_guard<std::mutex> lock(g_saved_mutex);
    if (!g_saved_status.count(w.status_bar)) {
      const LRESULT length = SendMessageA(w.status_bar, SB_GETTEXTLENGTHA, 0, 0);
      std::string saved(LOWORD(length) + 1, '\0');
      SendMessageA(w.status_bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(saved.data()));
      saved.resize(LOWORD(length));
      g_saved_status[w.status_bar] = saved;
    }
  }
  SendMessageA(w.status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void RestoreStatus(Window& w) {
  if (!w.status_bar) return;
  std::string saved;
  {
    std::lock_guard<std::mutex> lock(g_saved_mutex);
    auto it = g_saved_status.find(w.status_bar);
    if (it == g_saved_status.end()) return;
    saved = it->second;
    g_saved_status.erase(it);
  }
  SendMessageA(w.status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(saved.c_str()));
}

void OnMenuSelect(Window& w, WPARAM wp, LPARAM lp) {
  const UINT flags = HIWORD(wp);
  if (flags == 0xFFFF && lp == 0) {
    RestoreStatus(w);
    return;
  }
  MenuState* state = MenuStateOf(w);
  MenuItem* item = nullptr;
  if (state) {
    if (flags & MF_POPUP) {
      HMENU sub = GetSubMenu(reinterpret_cast<HMENU>(lp), LOWORD(wp));
      for (const auto& i : state->Items())
        if (i->is_menu && i->submenu == reinterpret_cast<MenuHandle>(sub)) item = i.get();
    } else {
      item = state->ItemById(LOWORD(wp));
    }
  }
  ShowItemMessage(w, item ? item->msg : std::string());
  if (item && item->imm && !item->is_menu) {
    Window* owner = item->owner ? static_cast<Window*>(item->owner) : &w;
    PostItemEvent(*owner, EventCode::kSelected, item->feq);
  }
}


// The first item of `state` whose key is `code`; null when none.
MenuItem* ItemWithKey(MenuState* state, std::uint32_t code) {
  if (!state) return nullptr;
  for (const auto& item : state->Items())
    if (!item->is_menu && item->key && (item->key & kKeyMask) == code) return item.get();
  return nullptr;
}

// Keyboard access to the frame's menu from an MDI child on another thread. Left to the
// system, Alt, F10 and Alt+letter start the frame's menu loop inside a message sent from
// the child's thread; the loop then runs on the frame's thread while the keys that should
// drive it queue up, unread, on the waiting child's thread. Instead the child posts the
// request to the frame, and while the frame's menu is asked for or open the child's thread
// passes its key messages on to the frame, where the menu loop reads them.
std::atomic<DWORD> g_keys_to_frame{0};  // the thread whose keys go to the frame's menu
thread_local bool t_alt_alone = false;   // Alt went down and no other key since
thread_local bool t_f10_down = false;

// Whether an entry of the bar has `letter` as its "&" mnemonic (case ignored).
bool BarHasMnemonic(HMENU bar, char letter) {
  const int wanted = std::tolower(static_cast<unsigned char>(letter));
  for (int pos = 0; bar && pos < GetMenuItemCount(bar); ++pos) {
    char text[256] = {};
    GetMenuStringA(bar, pos, text, sizeof text, MF_BYPOSITION);
    for (const char* p = text; *p; ++p) {
      if (*p != '&') continue;
      if (p[1] == '&') {
        ++p;
        continue;
      }
      if (p[1] && std::tolower(static_cast<unsigned char>(p[1])) == wanted) return true;
      break;
    }
  }
  return false;
}

void RequestFrameMenu(HWND frame, WPARAM letter) {
  g_keys_to_frame = GetCurrentThreadId();
  if (!PostMessageA(frame, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(letter)))
    g_keys_to_frame = 0;
}

// The frame's menu loop starts: keys typed in the active child's thread go to it.
void TakeKeysOfActiveChild() {
  HWND client = MdiClientWindow();
  HWND active = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0))
                       : nullptr;
  if (active && !OnOwnThread(active))
    g_keys_to_frame = GetWindowThreadProcessId(active, nullptr);
}

// The frame's thread: the frame shows the active child's toolbar (or its own).
void ShowActiveChildToolbar(Window& frame) {
  ToolbarActivator activate = CurrentToolbarActivator();
  if (!activate) return;
  Window* child = nullptr;
  if (HWND client = MdiClientWindow())
    child = WindowFromHandle(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)));
  if (child && (child->closing || !child->IsMdiChild())) child = nullptr;
  activate(frame, child);
}

}  // namespace

bool PassKeyToFrameMenu(const MSG& m) {
  if (g_keys_to_frame.load() != GetCurrentThreadId()) return false;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return true;  // the menu loop makes its own characters from the keys
    default:
      return false;
  }
  HWND frame = FrameWindow();
  if (!frame || !PostMessageA(frame, m.message, m.wParam, m.lParam)) {
    g_keys_to_frame = 0;
    return false;
  }
  return true;
}

bool StartFrameMenuFromChild(Window& w, const MSG& m) {
  if (!w.IsMdiChild() || !w.hwnd || (m.hwnd != w.hwnd && !IsChild(w.hwnd, m.hwnd)))
    return false;
  HWND frame = FrameWindow();
  if (!frame || OnOwnThread(frame)) return false;
  switch (m.message) {
    case WM_SYSKEYDOWN:
      if (m.lParam & (1 << 30)) return false;  // held down: a repeat
      t_alt_alone = m.wParam == VK_MENU;
      t_f10_down = m.wParam == VK_F10;
      return false;
    case WM_KEYDOWN:
      t_alt_alone = t_f10_down = false;
      return false;
    case WM_SYSKEYUP: {
      const bool menu_key =
          (m.wParam == VK_MENU && t_alt_alone) || (m.wParam == VK_F10 && t_f10_down);
      t_alt_alone = t_f10_down = false;
      if (!menu_key) return false;
      RequestFrameMenu(frame, 0);
      return true;
    }
    case WM_SYSCHAR:
      t_alt_alone = false;
      // Tab and Esc switch windows; Space and '-' open the child's own system menu.
      if (!(HIWORD(m.lParam) & KF_ALTDOWN) || m.wParam == '\t' || m.wParam == 0x1B ||
          m.wParam == ' ' || m.wParam == '-')
        return false;
      if (!BarHasMnemonic(GetMenu(frame), static_cast<char>(m.wParam))) {
        MessageBeep(0);
        return true;
      }
      // The bar is entered as by F10 and the letter follows as a character, so that it
      // reaches the menu loop before the keys typed after it; asked to open an entry by
      // its letter, the system would post itself the key that opens it behind them.
      RequestFrameMenu(frame, 0);
      if (g_keys_to_frame.load() == GetCurrentThreadId())
        PostMessageA(frame, WM_CHAR, m.wParam, 1);
      return true;
    default:
      return false;
  }
}

void InstallMenuKeys() {
  SetWindowPreTranslate([](Window& w, MSG* m) { return TranslateMenuKey(w, *m); });
}

bool TranslateMenuKey(Window& w, const MSG& m) {
  if (PassKeyToFrameMenu(m)) return true;
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  if (!w.hwnd || (m.hwnd != w.hwnd && !IsChild(w.hwnd, m.hwnd))) return false;
  ThreadWindows* tw = CurrentThreadWindows();
  const std::uint32_t code = tw ? tw->key_code & kKeyMask : 0;
  if (!code) return false;
  MenuItem* item = ItemWithKey(MenuStateOf(w), code);
  HWND target = w.hwnd;
  if (!item && w.IsMdiChild()) {
    if (Window* frame = CurrentFrame()) {
      item = ItemWithKey(MenuStateOf(*frame), code);
      target = FrameWindow();
    }
  } else if (!item && w.IsFrame()) {
    if (Window* child = MergedChild()) {
      item = ItemWithKey(MenuStateOf(*child), code);
      target = child->hwnd;
    }
  }
  if (item) {
    if (item->Hidden() || (item->native_flags & kNativeGrayed) || !target) return false;
    const WPARAM wp = MAKEWPARAM(item->CommandId(), 1);
    // The frame and a child never wait for each other.
    if (target == w.hwnd)
      SendMessageA(target, WM_COMMAND, wp, 0);
    else
      PostMessageA(target, WM_COMMAND, wp, 0);
    return true;
  }
  return false;
}

void SetPopupOwner(Window& window, ControlObject* control) {
  std::lock_guard<std::mutex> lock(g_popup_mutex);
  if (control)
    g_popup_owners[&window] = control;
  else
    g_popup_owners.erase(&window);
}

HelpActionHandler SetHelpActionHandler(HelpActionHandler handler) { return g_help.exchange(handler); }
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler) {
  return g_printer_setup.exchange(handler);
}

bool DoStandardAction(Window& window, std::int32_t number) {
  NativeActions port;
  port.number = number;
  return RunStandardAction(port, &window, number);
}

MenuState* MenuStateOf(Window& w) { return w.menubar ? w.menubar->state.get() : nullptr; }

MenuItem* FindMenuItem(Window& w, std::int32_t feq) {
  MenuState* state = MenuStateOf(w);
  return state ? state->ItemByFeq(feq) : nullptr;
}

bool HandleMenuMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (!w) return false;
  switch (msg) {
    case WM_COMMAND: {
      NativeRouting port(*w, hwnd, wp, lp);
      const std::uint32_t id = LOWORD(wp);
      const bool from_control = lp != 0;
      if (w->IsFrame())
        RouteFrameCommand(port, w, id, from_control);
      else
        RouteWindowCommand(port, w, CurrentFrame(), id, from_control);
      if (port.default_processing) return false;
      *result = 0;
      return true;
    }
    case WM_MENUSELECT:
      OnMenuSelect(*w, wp, lp);
      return false;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      // A menu opens showing its items' variables and icons as they are now. (A merged
      // child's items belong to the child's thread and are left to it.)
      if (msg == WM_INITMENUPOPUP) RefreshMenuChecks(w->menubar);
      RefreshMenuIcons(w->menubar);
      return false;
    case WM_ENTERMENULOOP:
      if (w->IsFrame()) TakeKeysOfActiveChild();
      return false;
    case WM_EXITMENULOOP:
      RestoreStatus(*w);
      if (w->IsFrame()) g_keys_to_frame = 0;
      return false;
    case WM_SYSCOMMAND:
      // The keyboard menu runs inside the default processing; a request that opened no
      // menu leaves the child's keys with the child again.
      if (!w->IsFrame() || (wp & 0xFFF0) != SC_KEYMENU) return false;
      *result = DefFrameProcA(hwnd, MdiClientWindow(), msg, wp, lp);
      g_keys_to_frame = 0;
      return true;
    case kQueryMerge:
      if (w->IsFrame()) {
        if (wp == 1 && lp) {
          UnmergeChildMenu(*w, *reinterpret_cast<Window*>(lp));
        } else {
          MergeActiveChildMenu(*w);
          ShowActiveChildToolbar(*w);
        }
      }
      *result = 0;
      return true;
    case kQueryChildActivate:
      if (w->IsFrame() && wp == 2) ShowActiveChildToolbar(*w);
      *result = 0;
      return true;
    case WM_MDIACTIVATE:
      // The frame merges on its own thread; the child does not wait for it.
      if (w->IsMdiChild() && FrameWindow()) PostMessageA(FrameWindow(), kQueryMerge, 0, 0);
      return false;
    case kQueryDirtyBars:
      DrawMenuBar(hwnd);
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::window::win32
