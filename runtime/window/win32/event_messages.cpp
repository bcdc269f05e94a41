// The events native windows produce: the event side of the engine's window procedure
// (close, size, move, timers, activation, IMM system commands, the session end box, the
// private messages). Win32.
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_internal.h"
#include "runtime/window/window_style.h"

#include <string>

namespace tsl::window::win32 {
namespace {

constexpr char kSessionEndText[] =
    "Application still active.\n\nQuit the application before quitting Windows.";

void Queue(Window& w, EventCode code) {
  ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(code), nullptr), false);
}

// Whether activation came from (or went to) another thread: none (another program) or a
// window of another thread. A window already destroyed, such as a closed message box of
// this thread, tells nothing and counts as the same thread.
bool OtherThread(HWND h) {
  if (!h) return true;
  const DWORD owner = GetWindowThreadProcessId(h, nullptr);
  return owner != 0 && owner != GetCurrentThreadId();
}

bool HasImm(const Window& w) { return (w.attributes & window_attr::kImm) != 0; }

// The IMM system commands and the events that may refuse them.
bool SystemCommandEvent(WPARAM command, EventCode* code) {
  switch (command & 0xFFF0) {
    case SC_MINIMIZE: *code = EventCode::kIconize; return true;
    case SC_MAXIMIZE: *code = EventCode::kMaximize; return true;
    case SC_RESTORE: *code = EventCode::kRestore; return true;
    case SC_SIZE: *code = EventCode::kSize; return true;
    case SC_MOVE: *code = EventCode::kMove; return true;
    default: return false;
  }
}

// The program's module file name without folder and extension.
std::string ModuleCaption() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string name = path;
  if (auto slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

void RefuseSessionEnd(HWND hwnd) {
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
  }
  const std::string caption = ModuleCaption();
  MessageBoxA(nullptr, kSessionEndText, caption.c_str(), MB_SYSTEMMODAL | MB_ICONWARNING);
}

void QueueTimer(Window& w, WPARAM id) {
  // The window's own timer (1) and its loop's timer (2) make events, each only while it
  // runs; a tick fetched by another loop (a nested one, a modal one) still arrives.
  if ((id == 1 && w.timer_id) || (id == kLoopTimerId && LoopTimerOf(w)))
    Queue(w, EventCode::kTimer);
}

}  // namespace

bool HandleEventMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  if (msg == QueryScreenMessage()) {
    *result = reinterpret_cast<LRESULT>(w);
    return true;
  }
  switch (msg) {
    case Number(PrivateMessage::kWakeUp):
      w->wake_pending = false;
      return true;
    case Number(PrivateMessage::kEvent):
      ArriveAt(*w, std::unique_ptr<window::Event>(reinterpret_cast<window::Event*>(lp)), wp != 0);
      return true;
    case Number(PrivateMessage::kTimer):
      QueueTimer(*w, wp);
      return true;
    case Number(PrivateMessage::kQuit):
      // A window this one depended on is closing. With a loop running, the window is
      // marked to close and its loop ends and closes it; without one it closes now.
      if (!w->events.accept.Running()) {
        if (w->thread_id == GetCurrentThreadId()) CloseWindow(w);
        return true;
      }
      w->events.accept.marked_to_close = true;
      if (!w->wake_pending) w->wake_pending = PostMessageA(hwnd, Number(PrivateMessage::kWakeUp), 0, 0) != 0;
      return true;
    case Number(PrivateMessage::kDestroy):
      if (w->thread_id == GetCurrentThreadId()) CloseWindow(w);
      return true;
    case Number(PrivateMessage::kBringToFront):
      BringTopToFront();
      return true;
    case Number(PrivateMessage::kSetUse):
      CountRefreshRequest();
      return true;
    case WM_TIMER:
      if (wp != 1 && wp != kLoopTimerId) return false;
      QueueTimer(*w, wp);
      return true;
    case WM_CLOSE:
      // A window whose loop runs decides through EVENT:CloseWindow; one pumped without a
      // loop closes at once as before.
      if (!w->events.accept.Running()) return false;
      Queue(*w, EventCode::kCloseWindow);
      return true;
    case WM_SYSCOMMAND: {
      EventCode code{};
      if (!HasImm(*w) || !SystemCommandEvent(wp, &code)) return false;
      const int outcome = DeliverNow(*w, MakeEvent(*w, static_cast<std::uint32_t>(code), nullptr));
      return outcome == kOutcomeCycle;  // CYCLE: the command is not carried out
    }
    case WM_MOVE:
      if (w->opened && HasImm(*w) && !IsIconic(hwnd)) Queue(*w, EventCode::kMoved);
      return false;
    case WM_SIZE: {
      if (!w->opened) return false;
      const std::uint8_t state = wp == SIZE_MAXIMIZED ? 2 : wp == SIZE_MINIMIZED ? 1 : 0;
      if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED || wp == SIZE_MINIMIZED) {
        if (state != w->size_state)
          Queue(*w, state == 2 ? EventCode::kMaximized
                    : state == 1 ? EventCode::kIconized : EventCode::kRestored);
        w->size_state = state;
      }
      if (HasImm(*w) && wp != SIZE_MINIMIZED) Queue(*w, EventCode::kSized);
      return false;
    }
    case WM_ACTIVATE:
      if (w->IsMdiChild()) return false;
      if (LOWORD(wp) == WA_INACTIVE) {
        if (OtherThread(reinterpret_cast<HWND>(lp))) Queue(*w, EventCode::kLoseFocus);
      } else if (OtherThread(reinterpret_cast<HWND>(lp))) {
        Queue(*w, EventCode::kGainFocus);
      }
      return false;
    case WM_MDIACTIVATE:
      // Activation passing between MDI children of different threads.
      if (!w->IsMdiChild()) return false;
      if (reinterpret_cast<HWND>(lp) == hwnd && OtherThread(reinterpret_cast<HWND>(wp)))
        Queue(*w, EventCode::kGainFocus);
      else if (reinterpret_cast<HWND>(wp) == hwnd && OtherThread(reinterpret_cast<HWND>(lp)))
        Queue(*w, EventCode::kLoseFocus);
      return false;
    case WM_QUERYENDSESSION:
      RefuseSessionEnd(hwnd);
      *result = FALSE;
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::window::win32
