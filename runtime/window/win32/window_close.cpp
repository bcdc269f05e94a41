// Closing windows (C1-C3), first display with its counted disables, disposal, and what a
// failed open leaves behind. Win32.
#include "runtime/core/win32/thread_record.h"
#include "runtime/images/image.h"
#include "runtime/window/drop_ids.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/dependent_windows.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_bar.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_palette.h"
#include "runtime/window/window_style.h"

namespace tsl::window::win32 {
namespace {

Window* WindowOf(ModalWindow& m) { return static_cast<Window*>(m.owner); }

class NativeModality final : public ModalityPort {
 public:
  void SetNativeEnabled(ModalWindow& m, bool enabled) override {
    Window* w = WindowOf(m);
    if (w && w->hwnd) EnableWindow(w->hwnd, enabled);
    // An MDI child that becomes usable again takes the focus back.
    if (enabled && w && w->IsMdiChild() && w->hwnd) {
      ActivationHold hold;
      SendMessageA(MdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w->hwnd), 0);
    }
  }
  void ShowFirst(ModalWindow& m) override {
    Window* w = WindowOf(m);
    if (!w || !w->hwnd) return;
    if (w->IsMdiChild()) {
      if (HWND frame = FrameWindow(); frame && !IsWindowVisible(frame)) ShowWindow(frame, SW_SHOW);
      ShowWindow(w->hwnd, (w->native_style & kOpenMaximisedMark) ? SW_SHOWMAXIMIZED : SW_SHOW);
    } else {
      ShowWindow(w->hwnd,
                 (w->native_style & kOpenMaximisedMark) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    if (w->remove_maximise_box) {
      const LONG_PTR s = GetWindowLongPtrA(w->hwnd, GWL_STYLE);
      SetWindowLongPtrA(w->hwnd, GWL_STYLE, s & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX));
      w->remove_maximise_box = false;
    }
    UpdateWindow(w->hwnd);
  }
};

ModalWindow* FrameModal() {
  Window* f = CurrentFrame();
  return f ? &f->modal : nullptr;
}

// The window to activate when `w` goes: the first enabled window up its owner chain.
HWND NextToActivate(const Window& w) {
  int guard = 0;
  for (Window* o = w.owner; o && guard < 64; o = o->owner, ++guard)
    if (o->hwnd && IsWindowEnabled(o->hwnd) && !o->closing) return o->hwnd;
  return nullptr;
}

}  // namespace

void DiscardNative(Window& w) {
  // The frame's bar must let go of a child's drop-downs before they are destroyed.
  if (w.IsMdiChild() && w.menubar) ForgetChildMenu(w);
  if (w.hwnd && w.timer_id) KillTimer(w.hwnd, w.timer_id);
  w.timer_id = 0;
  ForgetDependencies(w);
  if (w.client_hwnd) UnregisterDropIds(reinterpret_cast<std::uintptr_t>(w.client_hwnd));
  if (w.hwnd) {
    if (w.IsMdiChild()) {
      // The MDI client unlinks the child and activates the next one (holding the
      // activation state, as every activation change does); only this thread may destroy
      // the window itself.
      if (HWND client = MdiClientWindow()) {
        ActivationHold hold;
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w.hwnd), 0);
      }
      if (IsWindow(w.hwnd)) DestroyWindow(w.hwnd);
    } else {
      DestroyWindow(w.hwnd);
    }
  }
  DestroyMenuBar(w.menubar);
  w.menubar = nullptr;
  w.hwnd = w.client_hwnd = w.status_bar = w.toolbar_hwnd = nullptr;
  w.toolbar_height = 0;
  w.controls.clear();
  w.first_focus = w.default_button = nullptr;
  ReleaseFont(w.font);
  w.font = nullptr;
  if (w.background) ReleaseBrush(w.colours.background);
  w.background = nullptr;
  w.palette.reset();
  w.scroll_position = {0, 0};
  w.scroll_extent = {0, 0};
  if (w.wallpaper) w.wallpaper->Release();
  w.wallpaper = nullptr;
  if (w.IsFrame()) {
    auto& f = static_cast<ApplicationFrame&>(w);
    f.mdi_client = nullptr;
    Window* self = &w;
    if (Process().frame.compare_exchange_strong(self, nullptr)) {
      Process().frame_hwnd.store(nullptr);
      Process().mdi_client.store(nullptr);
      Process().frame_thread.store(0);
    }
  }
  ReleaseWindowEvents(w);
  if (w.opened) {
    ThreadWindows* tw = CurrentThreadWindows();
    if (tw && tw->top == &w) tw->top = w.previous;
  }
  w.opened = false;
  w.previous = nullptr;
  w.modal.previous = nullptr;
}

void Window::Close() {
  if (!hwnd) return;
  NativeModality port;
  ReleaseModality(modal, FrameModal(), port);
  closing = true;
  TakeCloseLock();
  NotifyDependents(*this);
  if (IsMdiChild()) {
    // The MDI client activates the next child when this one is destroyed.
  } else if (HWND next = NextToActivate(*this)) {
    HoldActivation();
    SetForegroundWindow(next);
    ReleaseActivation();
  }
  ShowWindow(hwnd, SW_HIDE);
  if (!IsMdiChild() && menubar) {
    SetMenu(hwnd, nullptr);
    menubar->attached = false;
  }
  const bool was_mdi = IsMdiChild();
  DiscardNative(*this);
  GiveCloseLock();
  if (was_mdi && FrameWindow()) PostMessageA(FrameWindow(), kQueryTabBarChange, 0, 0);
}

void Window::Show() {
  if (!hwnd || Settings().hide) return;
  core::win32::ThreadRecord* t = core::win32::CurrentThreadRecord();
  const bool ending =
      t && t->state == static_cast<LONG>(core::win32::ThreadState::kFinished);
  NativeModality port;
  const bool was_shown = modal.shown;
  // Showing the window first and giving it the focus change the active window.
  ActivationHold hold;
  window::FirstDisplay(modal, IsMdiChild() ? nullptr : FrameModal(), ending, port);
  if (!was_shown && modal.shown) FocusFirstControl(*this);
}

void FocusFirstControl(Window& w) {
  ControlObject* c = w.first_focus;
  if (!c || !c->hwnd || !IsWindowVisible(c->hwnd) || !IsWindowEnabled(c->hwnd)) return;
  // An MDI child is made the active child first: the focus goes only into the active one.
  if (w.IsMdiChild() && MdiClientWindow())
    SendMessageA(MdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w.hwnd), 0);
  SetFocus(c->hwnd);
}

void FirstDisplay(Window* window) {
  if (window) window->Show();
}

void CloseWindow(Window* w) {
  if (!w || !w->hwnd) return;
  const EngineSettings& s = Settings();
  void (*hook)(Window*) = w->IsReport() ? s.close_report_hook.load() : s.close_window_hook.load();
  if (hook) {
    hook(w);
    return;
  }
  if (w->thread_id != GetCurrentThreadId()) {
    // Only the owning thread closes a window; ask it to.
    PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
    return;
  }
  // A tool window closing leaves painting to the next event.
  const bool toolbox = (w->style & style_word::kToolbox) != 0 && !w->IsMdiChild();
  if (w->IsMdiChild()) {
    w->Close();
  } else {
    ThreadWindows* tw = CurrentThreadWindows();
    // Topmost first, down to and including this window.
    while (tw && tw->top && tw->top != w) {
      Window* top = tw->top;
      top->Close();
      if (tw->top == top) tw->top = top->previous;  // a window that was never shown
    }
    w->Close();
  }
  if (toolbox) return;
  // Paint what the closed windows uncovered now, not after the next event.
  MSG m;
  for (int i = 0; i < 256 && PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    DispatchMessageA(&m);
}

void DisposeWindow(std::unique_ptr<Window> window) {
  if (!window) return;
  if (window->hwnd && window->thread_id == GetCurrentThreadId()) CloseWindow(window.get());
  window.reset();
}

}  // namespace tsl::window::win32
