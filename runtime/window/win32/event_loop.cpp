// The event loop (ACCEPT) over the portable dispatcher: the native side of EventPort,
// queueing on the own thread, hand-over between threads, the event functions, keys,
// timers and Yield. Win32.
#include "runtime/window/win32/event_loop.h"

#include "runtime/core/error_record.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/window/activation_state.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/key_codes.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_internal.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace tsl::window::win32 {
namespace {

std::atomic<bool> g_posting{true};
std::atomic<ThreadHook> g_lock_hook{nullptr};
std::atomic<ThreadHook> g_unlock_hook{nullptr};
std::atomic<RejectsCheck> g_rejects{nullptr};
std::atomic<RefreshControls> g_refresh{nullptr};
std::atomic<LeaveCheck> g_leave{nullptr};
std::atomic<MessageHook> g_global_hook{nullptr};
std::atomic<PreTranslate> g_window_pretranslate{nullptr};
std::atomic<PreTranslate> g_toolbar_pretranslate{nullptr};
std::atomic<IdleStep> g_idle{nullptr};
thread_local MessageHook t_thread_hook = nullptr;

// Each thread with windows has a message-only window that takes the events other threads
// post to it. A window message, unlike a thread message, is dispatched by every modal loop
// (message boxes, menus, moving and sizing), so an event posted meanwhile still arrives.
struct ThreadPost {
  HWND window = nullptr;
  bool setuse_pending = false;  // a 45057 is on its way to this thread
};
std::mutex g_post_mutex;
std::map<DWORD, ThreadPost> g_post_windows;  // by thread id
thread_local HWND t_post_window = nullptr;
// Loops running on this thread, and whether the innermost waits in GetMessage. Only a
// loop that waits needs the wake-up: one that is awake dispatches the queue on its next
// pass anyway, and without a loop nobody dispatches.
thread_local int t_loops = 0;
thread_local bool t_waiting = false;
// The windows of this thread whose innermost loop runs timer 2, with its period. Kept per
// window so that one window's loop timer neither lets another window's Timer posts through
// nor, in a nested loop, stops the timer of the loop it interrupted.
thread_local std::map<const Window*, std::uint32_t> t_loop_timers;

// Runs (period > 0) or stops timer 2 of `w` for the loop now running on it.
void SetLoopTimer(Window& w, std::uint32_t period) {
  if (period && w.hwnd && SetTimer(w.hwnd, kLoopTimerId, period * 10, nullptr)) {
    t_loop_timers[&w] = period;
    return;
  }
  t_loop_timers.erase(&w);
  if (w.hwnd && IsWindow(w.hwnd)) KillTimer(w.hwnd, kLoopTimerId);
}

constexpr char kPostClass[] = "TslEventPost";

void Lock() {
  if (ThreadHook h = g_lock_hook.load()) h();
}
void Unlock() {
  if (ThreadHook h = g_unlock_hook.load()) h();
}

LRESULT CALLBACK PostWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    if (msg == Number(PrivateMessage::kEvent)) {
      ArriveOnThread(std::unique_ptr<window::Event>(reinterpret_cast<window::Event*>(lp)), wp != 0);
      return 0;
    }
    if (msg == Number(PrivateMessage::kSetUse)) {
      CountRefreshRequest();
      return 0;
    }
    if (msg == Number(PrivateMessage::kBringToFront)) {
      BringTopToFront();
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

void EnsurePostWindow() {
  if (t_post_window) return;
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPostClass;
    RegisterClassExA(&wc);
  });
  t_post_window = CreateWindowExA(0, kPostClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (!t_post_window) return;
  std::lock_guard<std::mutex> lock(g_post_mutex);
  g_post_windows[GetCurrentThreadId()] = {t_post_window, false};
}

// The dispatcher's view of a native window.
class NativePort final : public EventPort {
 public:
  explicit NativePort(Window& w) : m_w(w) {}
  WindowEvents& Events() override { return m_w.events; }
  void* WindowObject() override { return &m_w; }
  bool OnOwningThread() override { return m_w.thread_id == GetCurrentThreadId(); }
  bool IsTopWindow() override {
    ThreadWindows* tw = CurrentThreadWindows();
    return tw && tw->top == &m_w;
  }
  bool MayDispatch() override {
    return !ProcessActivation().HeldByOther(GetCurrentThreadId());
  }
  void YieldThread() override {
    Unlock();
    SwitchToThread();
    Lock();
  }
  bool Exists() override { return m_w.hwnd && IsWindow(m_w.hwnd); }
  bool TimerRunning() override { return m_w.timer_id != 0 || LoopTimerOf(m_w) != 0; }
  void* FocusControl() override { return FocusControlOf(m_w); }
  std::int32_t FieldOf(void* control) override {
    return control ? static_cast<ControlObject*>(control)->feq : 0;
  }
  void MarkResized() override { m_w.resized = true; }
  // Events posted to the thread itself (before it had its post window) are taken by the
  // loop's GetMessage as they come; what remains is what arrived while no window was open.
  void MoveEventsIn() override {
    ThreadWindows* tw = CurrentThreadWindows();
    if (tw && !tw->held.empty()) {
      std::vector<std::unique_ptr<window::Event>> held = std::move(tw->held);
      tw->held.clear();
      for (auto& e : held) {
        const bool priority = e->busy;  // the priority flag travelled in `busy`
        e->busy = false;
        ArriveAt(m_w, std::move(e), priority);
      }
    }
  }
  void* NextBoundControl(void* after) override {
    bool passed = after == nullptr;
    for (const auto& c : m_w.controls) {
      if (!passed) {
        passed = c.get() == after;
        continue;
      }
      if (c->binding.address) return c.get();
    }
    return nullptr;
  }
  bool Rejects(void* control) override {
    RejectsCheck check = g_rejects.load();
    return check && check(*static_cast<ControlObject*>(control));
  }
  void Focus(void* control) override {
    auto* c = static_cast<ControlObject*>(control);
    if (c && c->hwnd) SetFocus(c->hwnd);
  }
  bool IsFrame() override { return m_w.IsFrame(); }
  bool HasMdiChildren() override { return FirstMdiChild(false) != nullptr; }
  void* TopmostEnabledMdiChild() override { return FirstMdiChild(true); }
  bool AskChildToClose(void* child) override {
    auto e = std::make_unique<window::Event>(Internal(EventCode::kCloseDown));
    return PostToWindow(static_cast<HWND>(child), std::move(e), true);
  }
  bool ChildOpen(void* child) override {
    HWND h = static_cast<HWND>(child);
    return IsWindow(h) && WindowFromHandle(h) != nullptr;
  }
  void Beep() override { MessageBeep(0); }
  void AnswerFrameClose(bool closes) override {
    if (closes || m_w.IsFrame()) return;
    Window* frame = CurrentFrame();
    if (!frame || frame->events.frame_close.waiting_on.load() != m_w.hwnd) return;
    frame->events.frame_close.refused.store(true);
    if (HWND f = FrameWindow()) PostMessageA(f, Number(PrivateMessage::kWakeUp), 1, 0);
  }
  void LockThread() override { Lock(); }
  void UnlockThread() override { Unlock(); }
  void ReportError(int number) override { core::ReportRuntimeError(number, nullptr); }
  void RefreshOtherThreads() override {
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_post_mutex);
    for (auto& [id, post] : g_post_windows) {
      if (id == self || post.setuse_pending) continue;
      post.setuse_pending = PostMessageA(post.window, Number(PrivateMessage::kSetUse), 0, 0) != 0;
    }
  }

 private:
  // The MDI client's children from the top of the z-order: the first engine window (that
  // is enabled, when asked).
  HWND FirstMdiChild(bool enabled_only) {
    if (!m_w.IsFrame()) return nullptr;
    HWND client = static_cast<ApplicationFrame&>(m_w).mdi_client;
    if (!client) return nullptr;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      if (!WindowFromHandle(h)) continue;
      if (enabled_only && !IsWindowEnabled(h)) continue;
      return h;
    }
    return nullptr;
  }
  Window& m_w;
};

std::unique_ptr<window::Event> ForPosting(std::uint32_t code, std::int32_t control) {
  auto e = std::make_unique<window::Event>(kEventBase + code);
  e->field = control;
  if (ThreadWindows* tw = CurrentThreadWindows()) {
    e->key_code = tw->key_code;
    e->key_char = tw->key_char;
    e->key_state = tw->key_state;
  }
  return e;
}

// Hands `e` to the thread with this number (0 or the own thread: queued at once).
void Deliver(std::unique_ptr<window::Event> e, int thread, bool priority) {
  if (!g_posting.load()) return;
  core::win32::ThreadRecord* target =
      thread == 0 ? nullptr : core::win32::FindThreadByNumber(thread);
  if (thread != 0 && !target) return;  // no such thread: the event is deleted
  const DWORD target_id = target ? target->thread_id : GetCurrentThreadId();
  if (target_id == GetCurrentThreadId()) {
    ThreadWindows* tw = CurrentThreadWindows();
    Window* top = tw ? tw->top : nullptr;
    if (!top || top->closing || !top->hwnd) return;
    ArriveAt(*top, std::move(e), priority);
    return;
  }
  if (target->state == static_cast<LONG>(core::win32::ThreadState::kFinished)) return;
  HWND post = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_post_mutex);
    auto it = g_post_windows.find(target_id);
    if (it != g_post_windows.end()) post = it->second.window;
  }
  window::Event* raw = e.release();
  const WPARAM flag = priority ? 1 : 0;
  const BOOL sent = post ? PostMessageA(post, Number(PrivateMessage::kEvent), flag,
                                        reinterpret_cast<LPARAM>(raw))
                         : PostThreadMessageA(target_id, Number(PrivateMessage::kEvent), flag,
                                              reinterpret_cast<LPARAM>(raw));
  if (!sent) delete raw;
}

Window* TopWindow() {
  ThreadWindows* tw = CurrentThreadWindows();
  return tw ? tw->top : nullptr;
}

const window::Event* CurrentEvent() {
  Window* w = TopWindow();
  return w ? w->events.accept.current : nullptr;
}

void RefreshWindow(Window& w, std::int32_t first, std::int32_t last, bool changed_only) {
  if (RefreshControls r = g_refresh.load()) r(w, first, last, changed_only);
}

// The thread's keyboard state from a message the loop took.
void NoteInput(const MSG& m) {
  ThreadWindows* tw = CurrentThreadWindows();
  if (!tw) return;
  const Modifiers mods{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                       GetKeyState(VK_MENU) < 0};
  std::uint32_t code = 0;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      code = KeyCodeOf(static_cast<std::uint32_t>(m.wParam), mods);
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
      tw->key_char = static_cast<std::uint32_t>(m.wParam) & 0xFF;
      return;
    case WM_LBUTTONDOWN: code = MouseKeyCode(MouseButton::kLeft, MouseAction::kPress, mods); break;
    case WM_RBUTTONDOWN: code = MouseKeyCode(MouseButton::kRight, MouseAction::kPress, mods); break;
    case WM_MBUTTONDOWN: code = MouseKeyCode(MouseButton::kCenter, MouseAction::kPress, mods); break;
    case WM_LBUTTONDBLCLK: code = MouseKeyCode(MouseButton::kLeft, MouseAction::kDoubleClick, mods); break;
    case WM_RBUTTONDBLCLK: code = MouseKeyCode(MouseButton::kRight, MouseAction::kDoubleClick, mods); break;
    case WM_MBUTTONDBLCLK: code = MouseKeyCode(MouseButton::kCenter, MouseAction::kDoubleClick, mods); break;
    case WM_LBUTTONUP: code = MouseKeyCode(MouseButton::kLeft, MouseAction::kRelease, mods); break;
    case WM_RBUTTONUP: code = MouseKeyCode(MouseButton::kRight, MouseAction::kRelease, mods); break;
    case WM_MBUTTONUP: code = MouseKeyCode(MouseButton::kCenter, MouseAction::kRelease, mods); break;
    default:
      return;
  }
  tw->key_code = code;
  tw->key_state = KeyStateOf(code, GetKeyState(VK_CAPITAL) & 1, GetKeyState(VK_NUMLOCK) & 1,
                             GetKeyState(VK_SCROLL) & 1, GetKeyState(VK_INSERT) & 1);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) tw->key_char = 0;
}

// The hooks and pre-translation steps; true when one claimed the message.
bool MessageChainClaims(Window& w, MSG* m) {
  if (t_thread_hook && t_thread_hook(m)) return true;
  if (PreTranslate p = g_window_pretranslate.load(); p && p(w, m)) return true;
  if (PreTranslate p = g_toolbar_pretranslate.load(); p && p(w, m)) return true;
  if (MessageHook h = g_global_hook.load(); h && h(m)) return true;
  return false;
}

bool IsPress(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// An alerted key or button: AlertKey is queued, then PreAlert delivered at once; true
// when its CYCLE swallows the key.
bool HandleAlert(Window& w, const MSG& m) {
  if (!IsPress(m.message)) return false;
  if (m.hwnd != w.hwnd && !IsChild(w.hwnd, m.hwnd)) return false;
  ThreadWindows* tw = CurrentThreadWindows();
  if (!tw) return false;
  // Alerted on the window, or on the control that has the focus.
  ControlObject* focus = FocusControlOf(w);
  if (!IsAlerted(tw->key_code, w.alerts) && !(focus && IsAlerted(tw->key_code, focus->alerts)))
    return false;
  ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kAlertKey), focus), false);
  return DeliverNow(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kPreAlert), focus)) ==
         kOutcomeCycle;
}

}  // namespace

// Shared with the message handling and dialog navigation.

std::uint32_t LoopTimerOf(const Window& w) {
  auto it = t_loop_timers.find(&w);
  return it == t_loop_timers.end() ? 0 : it->second;
}

ControlObject* FocusControlOf(Window& w) {
  // Up from the focus window (a control, or a part of one such as a combo's edit) to the
  // first window that is one of w's controls.
  int depth = 0;
  for (HWND h = GetFocus(); h && h != w.hwnd && depth < 8; h = GetParent(h), ++depth)
    for (const auto& c : w.controls)
      if (c->hwnd == h) return c.get();
  return nullptr;
}

std::unique_ptr<window::Event> MakeEvent(Window& w, std::uint32_t code, ControlObject* control) {
  auto e = std::make_unique<window::Event>(kEventBase + code);
  e->window = &w;
  e->control = control;
  e->field = control ? control->feq : 0;
  e->focus_control = FocusControlOf(w);
  if (w.hwnd) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(w.hwnd, &p);
    e->mouse_x = p.x;
    e->mouse_y = p.y;
  }
  if (ThreadWindows* tw = CurrentThreadWindows()) {
    e->key_code = tw->key_code;
    e->key_char = tw->key_char;
    e->key_state = tw->key_state;
  }
  return e;
}

void ArriveAt(Window& w, std::unique_ptr<window::Event> e, bool priority) {
  if (!w.hwnd || w.closing) {
    // As if it had been pending when the window closed: a Notify goes to the nearest
    // earlier window that stays; anything else is deleted.
    if (!e->Is(EventCode::kNotify)) return;
    Window* next = w.previous;
    while (next && (next->closing || !next->hwnd)) next = next->previous;
    if (next) ArriveAt(*next, std::move(e), priority);
    return;
  }
  e->window = &w;
  if (!e->control && e->field) e->control = w.ControlByFeq(e->field);
  if (!e->focus_control) e->focus_control = FocusControlOf(w);
  w.events.queue.Insert(std::move(e), priority);
  // An event queued from a message sent to the thread while its loop waits would
  // otherwise wait for the next unrelated message.
  if (!w.wake_pending && (t_loops == 0 || t_waiting))
    w.wake_pending = PostMessageA(w.hwnd, Number(PrivateMessage::kWakeUp), 0, 0) != 0;
}

void ArriveOnThread(std::unique_ptr<window::Event> e, bool priority) {
  ThreadWindows* tw = CurrentThreadWindows();
  if (!tw) return;
  // A closing top window passes a Notify on and deletes the rest, as for any post.
  if (Window* top = tw->top) {
    ArriveAt(*top, std::move(e), priority);
    return;
  }
  // No window yet: kept until one dispatches (or deleted when the thread ends).
  e->busy = priority;
  tw->held.push_back(std::move(e));
}

int DeliverNow(Window& w, std::unique_ptr<window::Event> e) {
  NativePort port(w);
  e->busy = true;
  return DispatchOne(port, std::move(e));
}

bool PostToWindow(HWND hwnd, std::unique_ptr<window::Event> e, bool priority) {
  window::Event* raw = e.release();
  if (PostMessageA(hwnd, Number(PrivateMessage::kEvent), priority ? 1 : 0,
                   reinterpret_cast<LPARAM>(raw)))
    return true;
  delete raw;
  return false;
}

void CountRefreshRequest() {
  if (ThreadWindows* tw = CurrentThreadWindows()) ++tw->refresh_requests;
  std::lock_guard<std::mutex> lock(g_post_mutex);
  auto it = g_post_windows.find(GetCurrentThreadId());
  if (it != g_post_windows.end()) it->second.setuse_pending = false;
}

void BringTopToFront() {
  Window* top = TopWindow();
  if (!top || !top->hwnd) return;
  HoldActivation();
  SetForegroundWindow(top->hwnd);
  ReleaseActivation();
}

void HoldActivation() {
  const DWORD self = GetCurrentThreadId();
  MSG m;
  while (!ProcessActivation().TryHold(self)) {
    // Messages sent by the holder (its activation changes reach this thread's windows)
    // are answered while waiting, so the holder is never blocked on this thread.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
  }
}

void ReleaseActivation() { ProcessActivation().Release(GetCurrentThreadId()); }

// The loop.

void Accept(LoopBody body, std::uint32_t loop_timer) {
  ThreadWindows* tw = CurrentThreadWindows();
  Window* w = tw ? tw->top : nullptr;
  if (!w || !w->hwnd) {
    core::ReportRuntimeError(core::ErrorCode::kAcceptWithoutWindow, nullptr);
    return;
  }
  EnsurePostWindow();
  Lock();
  // Menu changes the body makes redraw the bar once, at the idle step.
  LoopBody deferring = [w, body = std::move(body)] {
    MenuState* menus = MenuStateOf(*w);
    if (menus) menus->DeferRedraws(true);
    const int outcome = body();
    if (menus && MenuStateOf(*w) == menus) menus->DeferRedraws(false);
    return outcome;
  };
  BeginLoop(w->events, std::move(deferring), w);
  RefreshWindow(*w, 0, 0, false);
  if (!w->modal.shown) FirstDisplay(w);
  NativePort port(*w);
  MSG m{};
  // A nested loop runs its own timer (or none) and gives the outer one back at its end.
  const std::uint32_t outer_timer = LoopTimerOf(*w);
  if (loop_timer || outer_timer) SetLoopTimer(*w, loop_timer);
  ++t_loops;
  const bool outer_waiting = t_waiting;
  t_waiting = false;
  for (;;) {
    core::win32::ReleaseStartedThreads();
    if (!w->hwnd || !IsWindow(w->hwnd)) break;
    if (tw->refresh_requests > 0) {
      tw->refresh_requests = 0;
      RefreshWindow(*w, 0, 0, true);
    }
    if (DispatchQueued(port) == PassResult::kEndLoop) break;
    if (!w->hwnd) break;
    // While another thread holds the activation state this pass dispatched nothing. The
    // thread answers what is sent to it (the holder may be waiting on that), and looks
    // again shortly instead of sleeping in GetMessage until some message comes.
    if (!port.MayDispatch()) {
      MSG peek;
      PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
      continue;
    }
    // The idle step: the menu bar's pending redraws, then the installed step.
    if (MSG peek; !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (MenuState* menus = MenuStateOf(*w)) menus->DrawPending();
      if (IdleStep idle = g_idle.load()) idle(*w);
    }
    t_waiting = true;
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    t_waiting = false;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop sees it too
      break;
    }
    if (got < 0) break;
    if (m.message == Number(PrivateMessage::kSetUse)) {
      CountRefreshRequest();
      continue;
    }
    if (m.message == Number(PrivateMessage::kBringToFront)) {
      BringTopToFront();
      continue;
    }
    if (m.message == WM_TIMER && m.wParam == kLoopTimerId && m.hwnd == w->hwnd &&
        LoopTimerOf(*w)) {
      ArriveAt(*w, MakeEvent(*w, static_cast<std::uint32_t>(EventCode::kTimer), nullptr), false);
      continue;
    }
    if (!m.hwnd && m.message == Number(PrivateMessage::kEvent)) {
      ArriveOnThread(std::unique_ptr<window::Event>(reinterpret_cast<window::Event*>(m.lParam)), m.wParam != 0);
      continue;
    }
    NoteInput(m);
    if (MessageChainClaims(*w, &m)) continue;
    if (HandleAlert(*w, m)) continue;
    if (ClickSelects(*w, m)) continue;
    if (NavigateDialog(*w, m)) continue;
    if (StartFrameMenuFromChild(*w, m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  --t_loops;
  t_waiting = outer_waiting;
  if (loop_timer || outer_timer) SetLoopTimer(*w, outer_timer);
  EndLoop(w->events);
  if (w->events.accept.marked_to_close && w->hwnd && !w->events.accept.Running()) {
    w->events.accept.marked_to_close = false;
    CloseWindow(w);
  }
  Unlock();
}

void QueueOpenEvents(Window& w) {
  EnsurePostWindow();
  w.wake_pending = false;
  w.resized = false;
  w.size_state = 0;
  w.events.accept.marked_to_close = false;
  w.events.accept.accept_all = false;
  w.events.accept.selected_control = nullptr;
  w.events.accept.selected_field = 0;
  ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kOpenWindow), nullptr), false);
  if ((w.attributes & window_attr::kImm) && !IsIconic(w.hwnd))
    ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kSized), nullptr), false);
}

void ReleaseWindowEvents(Window& w) {
  Window* next = w.previous;
  while (next && (next->closing || !next->hwnd)) next = next->previous;
  MigrateNotifyEvents(w.events.queue, next ? &next->events.queue : nullptr, next);
  if (next && !next->events.queue.Empty() && !next->wake_pending && next->hwnd)
    next->wake_pending = PostMessageA(next->hwnd, Number(PrivateMessage::kWakeUp), 0, 0) != 0;
  w.events.frame_close.waiting_on.store(nullptr);
  w.events.frame_close.refused.store(false);
  w.wake_pending = false;
}

void ReleaseThreadEvents() {
  {
    std::lock_guard<std::mutex> lock(g_post_mutex);
    g_post_windows.erase(GetCurrentThreadId());
  }
  // Posts that can no longer arrive fail from now on; what arrived is deleted.
  MSG m;
  if (t_post_window) {
    while (PeekMessageA(&m, t_post_window, Number(PrivateMessage::kEvent),
                        Number(PrivateMessage::kEvent), PM_REMOVE))
      delete reinterpret_cast<window::Event*>(m.lParam);
    DestroyWindow(t_post_window);
    t_post_window = nullptr;
  }
  while (PeekMessageA(&m, reinterpret_cast<HWND>(-1), Number(PrivateMessage::kEvent),
                      Number(PrivateMessage::kEvent), PM_REMOVE))
    delete reinterpret_cast<window::Event*>(m.lParam);
  if (ThreadWindows* tw = static_cast<ThreadWindows*>(
          core::win32::CurrentThreadRecord() ? core::win32::CurrentThreadRecord()->window_context
                                             : nullptr))
    tw->held.clear();
}

// The event functions.

std::uint32_t Event() {
  const window::Event* e = CurrentEvent();
  return e ? e->Code() : 0;
}

std::int32_t Field() {
  const window::Event* e = CurrentEvent();
  return e ? e->field : 0;
}

std::int32_t Accepted() {
  const window::Event* e = CurrentEvent();
  return e && e->Is(EventCode::kAccepted) ? e->field : 0;
}

std::int32_t SelectedControl() {
  Window* w = TopWindow();
  return w ? w->events.accept.selected_field : 0;
}

std::int32_t FirstField() {
  Window* w = TopWindow();
  if (!w || w->controls.empty()) return 0;
  std::int32_t n = w->controls.front()->feq;
  for (const auto& c : w->controls) n = std::min(n, c->feq);
  return n;
}

std::int32_t LastField() {
  Window* w = TopWindow();
  if (!w || w->controls.empty()) return 0;
  std::int32_t n = w->controls.front()->feq;
  for (const auto& c : w->controls) n = std::max(n, c->feq);
  return n;
}

void Post(std::uint32_t event, std::int32_t control, int thread, bool priority) {
  Deliver(ForPosting(event & 0xFFFF, control), thread, priority);
}

void Notify(std::uint32_t code, int thread, std::intptr_t parameter) {
  auto e = ForPosting(static_cast<std::uint32_t>(EventCode::kNotify), 0);
  e->kind = EventKind::kNotify;
  e->notify_code = code;
  e->notify_thread = core::win32::ThreadNumber();
  e->notify_parameter = parameter;
  Deliver(std::move(e), thread, false);
}

bool Notification(std::uint32_t* code, std::int32_t* thread, std::intptr_t* parameter) {
  const window::Event* e = CurrentEvent();
  if (!e || !e->Is(EventCode::kNotify)) return false;
  if (code) *code = e->notify_code;
  if (thread) *thread = e->notify_thread;
  if (parameter) *parameter = e->notify_parameter;
  return true;
}

void SetEventPosting(bool on) { g_posting.store(on); }

void Register(std::int32_t event, EventHandler handler, void* object, Window* window,
              bool any_control, std::int32_t control) {
  Window* w = window ? window : TopWindow();
  if (!w) return;
  w->events.registrations.Add(event, handler, object, any_control, control);
}

void Unregister(std::int32_t event, EventHandler handler, void* object, bool any_object,
                bool any_control, std::int32_t control, Window* window) {
  Window* w = window ? window : TopWindow();
  if (!w) return;
  w->events.registrations.Remove(event, handler, object, any_object, any_control, control);
}

void Select(std::int32_t control, int start, int end) {
  Window* w = TopWindow();
  if (!w) return;
  if (control == 0) {
    w->events.accept.accept_all = true;
    w->events.accept.accept_all_last = nullptr;
    if (!w->wake_pending && w->hwnd)
      w->wake_pending = PostMessageA(w->hwnd, Number(PrivateMessage::kWakeUp), 0, 0) != 0;
    return;
  }
  ControlObject* c = w->ControlByFeq(control);
  if (!c || !c->hwnd) return;
  // A move refused (CYCLE, or an entry keeping the focus for correction) leaves the
  // control's text selection alone too.
  if (!MoveFocus(*w, *c)) return;
  const auto kind = static_cast<Kind>(c->kind);
  const bool edits = kind == Kind::kEntry || kind == Kind::kText || kind == Kind::kSpin ||
                     kind == Kind::kCombo;
  if (start > 0 && edits)
    SendMessageA(c->hwnd, EM_SETSEL, static_cast<WPARAM>(start - 1),
                 static_cast<LPARAM>(end >= start ? end : start - 1));
}

void Display(std::int32_t first, std::int32_t last) {
  Window* w = TopWindow();
  if (!w || w->IsReport()) return;
  // First 0 means every control; a single equate is a range of one.
  if (first == 0) last = 0;
  else if (last == 0) last = first;
  if (first > last) std::swap(first, last);
  RefreshWindow(*w, first, last, false);
  if (!w->modal.shown) FirstDisplay(w);
}

void Yield() {
  Unlock();
  if (core::win32::CurrentThreadRecord()) SwitchToThread();
  else Sleep(0);
  Lock();
  MSG m;
  for (int i = 0; i < 256 && PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i) {
    if (m.hwnd) {
      SendMessageA(m.hwnd, Number(PrivateMessage::kTimer), m.wParam, m.lParam);
    } else if (Window* top = TopWindow(); top && top->hwnd && !top->wake_pending) {
      top->wake_pending = PostMessageA(top->hwnd, Number(PrivateMessage::kWakeUp), 0, 0) != 0;
    }
  }
}

std::uint32_t KeyCode() {
  if (const window::Event* e = CurrentEvent()) return e->key_code;
  ThreadWindows* tw = CurrentThreadWindows();
  return tw ? tw->key_code : 0;
}

std::uint32_t KeyChar() {
  if (const window::Event* e = CurrentEvent()) return e->key_char;
  ThreadWindows* tw = CurrentThreadWindows();
  return tw ? tw->key_char : 0;
}

std::uint32_t KeyState() {
  if (const window::Event* e = CurrentEvent()) return e->key_state;
  ThreadWindows* tw = CurrentThreadWindows();
  return tw ? tw->key_state : 0;
}

void SetKeyCode(std::uint32_t code) {
  if (ThreadWindows* tw = CurrentThreadWindows()) tw->key_code = code;
  if (Window* w = TopWindow(); w && w->events.accept.current)
    w->events.accept.current->key_code = code;
}

ThreadHook SetLockThreadHook(ThreadHook hook) { return g_lock_hook.exchange(hook); }
ThreadHook SetUnlockThreadHook(ThreadHook hook) { return g_unlock_hook.exchange(hook); }
RejectsCheck SetRejectsCheck(RejectsCheck check) { return g_rejects.exchange(check); }
RefreshControls SetRefreshControls(RefreshControls refresh) { return g_refresh.exchange(refresh); }
LeaveCheck SetLeaveCheck(LeaveCheck check) { return g_leave.exchange(check); }

bool FocusRefusesToLeave(ControlObject& to) {
  LeaveCheck check = g_leave.load();
  return check && check(to);
}
MessageHook SetThreadMessageHook(MessageHook hook) { return std::exchange(t_thread_hook, hook); }
MessageHook SetGlobalMessageHook(MessageHook hook) { return g_global_hook.exchange(hook); }
PreTranslate SetWindowPreTranslate(PreTranslate step) { return g_window_pretranslate.exchange(step); }
PreTranslate SetToolbarPreTranslate(PreTranslate step) { return g_toolbar_pretranslate.exchange(step); }
IdleStep SetIdleStep(IdleStep step) { return g_idle.exchange(step); }

int FieldEvent(ControlObject& control, std::uint32_t event, FieldDelivery how,
               std::int32_t rejection) {
  Window* w = control.window;
  if (!w) return kOutcomeNormal;
  auto e = MakeEvent(*w, event & 0xFFFF, &control);
  if (e->Is(EventCode::kRejected)) {
    e->kind = EventKind::kRejected;
    e->rejection = rejection;
  }
  if (how == FieldDelivery::kNow) return DeliverNow(*w, std::move(e));
  if (w->thread_id == GetCurrentThreadId()) ArriveAt(*w, std::move(e), false);
  else if (w->hwnd) PostToWindow(w->hwnd, std::move(e), false);
  return kOutcomeNormal;
}

void SetWindowTimer(Window& w, std::uint32_t period) {
  w.timer_period = period;
  if (!w.hwnd) return;
  if (w.timer_id) KillTimer(w.hwnd, w.timer_id);
  w.timer_id = 0;
  if (period) w.timer_id = SetTimer(w.hwnd, 1, period * 10, nullptr);
}

UINT QueryScreenMessage() {
  static const UINT message = RegisterWindowMessageA(kQueryScreenMessageName.data());
  return message;
}

UINT QueryFieldMessage() {
  static const UINT message = RegisterWindowMessageA(kQueryFieldMessageName.data());
  return message;
}

}  // namespace tsl::window::win32
