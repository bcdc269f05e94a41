// The window engine's process and thread state, its settings and native seams, start-up,
// window classes and window procedures. Win32.
#include "runtime/window/win32/window_engine.h"

#include "runtime/core/error_record.h"
#include "runtime/core/fatal.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_bar.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/window_errors.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <commctrl.h>

namespace tsl::window::win32 {
namespace {

// Process-wide settings, reached through Settings().
EngineSettings g_settings;
// The native create and register calls; filled once by Native(), replaceable through its reference
// and put back by RestoreNativeCalls.
NativeCalls g_native;
std::atomic<SystemErrorHandler> g_system_error{nullptr};
std::atomic<ToolbarBuilder> g_toolbar_builder{nullptr};
std::atomic<ToolbarActivator> g_toolbar_activator{nullptr};
std::atomic<ClientMessageHook> g_client_hook{nullptr};
// Raised once per registered class, so each window's class name is unique within the process.
std::atomic<int> g_class_counter{0};
// 0 while free and -1 while held; TakeCloseLock and GiveCloseLock are its only users.
std::atomic<std::int32_t> g_close_lock{0};

// In the order of NativeCalls' fields: create window, create MDI child, register class.
NativeCalls SystemCalls() { return {CreateWindowExA, CreateMDIWindowA, RegisterClassExA}; }

// Used when no handler is installed: shows the system's text for the error (empty if FormatMessage
// fails), then passes the error number on to FatalFailure as its code.
void DefaultSystemError(DWORD error) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  MessageBoxA(nullptr, text, "System Error", MB_ICONERROR | MB_OK);
  core::FatalFailure(static_cast<core::FatalCode>(error));
}

// The thread-end hooks.
void CloseThreadWindows(core::win32::ThreadRecord* t) {
  // Follows the previous links from the top window down to the bottom one; for a window that is
  // not an MDI child, CloseWindow closes from the top down to and including it, so the whole stack
  // goes.
  auto* tw = static_cast<ThreadWindows*>(t->window_context);
  if (!tw) return;
  Window* bottom = tw->top;
  while (bottom && bottom->previous) bottom = bottom->previous;
  if (bottom) CloseWindow(bottom);
}
// Closes the windows but keeps the ThreadWindows record; only ReleaseContext frees it.
void RemoveContext(core::win32::ThreadRecord* t) { CloseThreadWindows(t); }
// Clearing the pointer means a later CurrentThreadWindows on this record makes a fresh record
// instead of reusing the freed one.
void ReleaseContext(core::win32::ThreadRecord* t) {
  ReleaseThreadEvents();
  delete static_cast<ThreadWindows*>(t->window_context);
  t->window_context = nullptr;
}

// A frame must route through DefFrameProc with its MDI client and an MDI child through
// DefMDIChildProc; anything else, including a window whose object is not yet known, uses
// DefWindowProc.
LRESULT DefaultProcOf(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (w && w->IsFrame())
    return DefFrameProcA(hwnd, static_cast<ApplicationFrame*>(w)->mdi_client, msg, wp, lp);
  if (w && w->IsMdiChild()) return DefMDIChildProcA(hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null before WM_NCCREATE stores the object and after WM_NCDESTROY clears it, so every handler
  // below must accept a null window.
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Tested before everything else so a set carried from another thread is made whatever state the
  // window is in.
  if (msg == CarriedSetMessage()) return HandleCarriedSet(lp);
  // The event side first: while a loop runs it turns close requests and the quit
  // notification into events; without a loop they fall through to the window's own
  // handling below.
  if (LRESULT r = 0; w && HandleEventMessage(w, hwnd, msg, wp, lp, &r)) return r;
  if (LRESULT handled = 0; HandleWindowFeatureMessage(w, hwnd, msg, wp, lp, &handled))
    return handled;
  if (LRESULT r = 0; HandleMenuMessage(w, hwnd, msg, wp, lp, &r)) return r;
  switch (msg) {
    // Stores the object pointer passed at creation; the break lets the default procedure still see
    // WM_NCCREATE, which creation needs.
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      LPARAM object = reinterpret_cast<LPARAM>(cs->lpCreateParams);
      // An MDI child's creation data is the MDICREATESTRUCT; the object is its lParam.
      if ((cs->dwExStyle & WS_EX_MDICHILD) && cs->lpCreateParams)
        object = static_cast<MDICREATESTRUCTA*>(cs->lpCreateParams)->lParam;
      w = reinterpret_cast<Window*>(object);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, object);
      break;
    }
    // CloseWindow runs a close hook, posts to the owning thread or closes here; returning 0 keeps
    // the default procedure from destroying the window itself.
    case WM_CLOSE:
      if (w) {
        CloseWindow(w);
        return 0;
      }
      break;
    case WM_SIZE:
      // A minimised window reports a zero client size, which would collapse the layout, so it is
      // skipped.
      if (w && wp != SIZE_MINIMIZED) {
        LayOutWindow(*w, LOWORD(lp), HIWORD(lp));
        if (w->IsFrame()) return 0;  // the MDI client is placed above the status bar
      }
      break;
    case WM_GETMINMAXINFO:
      // Only for the window's own handle, not for messages that arrive with another handle.
      if (w && w->hwnd == hwnd) ApplySizeLimits(*w, reinterpret_cast<MINMAXINFO*>(lp));
      break;
    case WM_SETCURSOR:
      // A control's own default procedure asks its parents first; a control given a
      // cursor shows it over its client area.
      if (w && LOWORD(lp) == HTCLIENT) {
        // wParam is the window under the cursor; the first control whose handle matches and that
        // has a cursor sets it.
        for (const auto& c : w->Controls()) {
          if (c->hwnd == reinterpret_cast<HWND>(wp) && c->cursor) {
            SetCursor(c->cursor);
            return TRUE;
          }
        }
      }
      break;
    // The default procedure runs first, then the pointer is cleared so nothing later finds a
    // window object that may be gone.
    case WM_NCDESTROY: {
      const LRESULT r = DefaultProcOf(w, hwnd, msg, wp, lp);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return r;
    }
    default:
      break;
  }
  return DefaultProcOf(w, hwnd, msg, wp, lp);
}

// Exceptions must not unwind into the system's message dispatch; any exception makes the message
// answer 0.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    return WindowProcedure(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

// Draws a window's wallpaper over the whole of `hwnd`'s client area; false without one.
// The record's mode byte selects the layout: 0 stretched over the area, 1 centred, 2 tiled.
bool EraseWithWallpaper(Window* w, HWND hwnd, HDC dc) {
  if (!w || !w->wallpaper) return false;
  RECT r{};
  GetClientRect(hwnd, &r);
  images::win32::DrawOptions options;
  // A mode above 2 is drawn stretched; for example mode 5 gives layout 0.
  options.layout = static_cast<images::win32::ImageLayout>(w->wallpaper_mode <= 2 ? w->wallpaper_mode : 0);
  // A centred image need not cover the area, so the whole area is filled with the button face
  // colour first.
  if (options.layout == images::win32::ImageLayout::kCentred) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  images::win32::DrawImage(dc, *w->wallpaper, r, options);
  return true;
}

LRESULT CALLBACK ChildClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    // The owner pointer arrives as the creation parameter and is kept in the user data for every
    // later message.
    if (msg == WM_NCCREATE)
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    auto* owner = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Wallpaper wins over the background colour; returning 1 tells the system the background is
    // erased, otherwise the class brush paints it.
    if (msg == WM_ERASEBKGND && (EraseWithWallpaper(owner, hwnd, reinterpret_cast<HDC>(wp)) ||
                                 EraseWithBackground(owner, hwnd, reinterpret_cast<HDC>(wp))))
      return 1;
    if (LRESULT colour = 0; ColourForControl(owner, msg, wp, &colour)) return colour;
    if (ClientMessageHook hook = g_client_hook.load()) {
      LRESULT result = 0;
      if (hook(owner, hwnd, msg, wp, lp, result)) return result;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

// The MDI client class's original procedure, kept by the first SubclassMdiClient and used for
// every subclassed client.
WNDPROC g_mdi_client_proc = nullptr;
LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    // The MDI client shows the frame's wallpaper or background, so the current frame is asked
    // rather than the client itself.
    if (msg == WM_ERASEBKGND &&
        (EraseWithWallpaper(CurrentFrame(), hwnd, reinterpret_cast<HDC>(wp)) ||
         EraseWithBackground(CurrentFrame(), hwnd, reinterpret_cast<HDC>(wp))))
      return 1;
    // A stretched wallpaper follows the client's size.
    if (msg == WM_SIZE && CurrentFrame() && CurrentFrame()->wallpaper)
      InvalidateRect(hwnd, nullptr, TRUE);
    return CallWindowProcA(g_mdi_client_proc, hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

// Lets messages other threads send to this one's windows through, then yields briefly.
void WaitStep() {
  // Waits at most 1 ms for messages sent from other threads, then the peek with PM_QS_SENDMESSAGE
  // delivers them without removing posted messages; a holder that sends to this thread while it
  // waits can thus finish.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

EngineSettings& Settings() { return g_settings; }

// With no process record threading counts as on.
bool ThreadingOn() {
  core::win32::ProcessRecord* p = core::win32::CurrentProcess();
  return !(p && p->single_thread);
}

// call_once fills the table on the first call from any thread; later calls return the same table.
NativeCalls& Native() {
  static std::once_flag once;
  std::call_once(once, [] { g_native = SystemCalls(); });
  return g_native;
}
// Calling Native() first settles the one-time fill, so it cannot later overwrite the restored
// calls.
void RestoreNativeCalls() { Native() = SystemCalls(); }

SystemErrorHandler SetSystemErrorHandler(SystemErrorHandler handler) {
  return g_system_error.exchange(handler);
}
void RaiseSystemError(DWORD error) {
  SystemErrorHandler h = g_system_error.load();
  (h ? h : DefaultSystemError)(error);
}

ToolbarBuilder SetToolbarBuilder(ToolbarBuilder builder) { return g_toolbar_builder.exchange(builder); }
ToolbarBuilder CurrentToolbarBuilder() { return g_toolbar_builder.load(); }
ToolbarActivator SetToolbarActivator(ToolbarActivator activator) {
  return g_toolbar_activator.exchange(activator);
}
ToolbarActivator CurrentToolbarActivator() { return g_toolbar_activator.load(); }
ClientMessageHook SetClientMessageHook(ClientMessageHook hook) { return g_client_hook.exchange(hook); }

// Everything runs once per process; a concurrent caller waits until the first call has finished.
void StartWindowEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    Native();
    StartPropertyInterface();
    core::win32::SetWindowEngineHooks({CloseThreadWindows, RemoveContext, ReleaseContext});
    // Waits for the description lock let sent messages through in the same way as the close lock.
    SetDescriptionLockWaitStep(WaitStep);
    // Palettes matter only on a display that works through one.
    if (HDC screen = GetDC(nullptr)) {
      if (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) g_settings.palettes = true;
      ReleaseDC(nullptr, screen);
    }
    QueryScreenMessage();
    QueryFieldMessage();
    InstallMenuKeys();
    // The bar, tab and standard control classes are made available before any window creates them.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_OWNDC gives each client window a device context of its own that keeps its settings
    // between paints.
    wc.style = CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = ChildClientProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is accepted as a class brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TslChildClient";
    RegisterClassExA(&wc);
  });
}

// Made on first use by each thread and freed by ReleaseContext when the thread ends; null when the
// thread has no record.
ThreadWindows* CurrentThreadWindows() {
  core::win32::ThreadRecord* t = core::win32::CurrentThreadRecord();
  if (!t) return nullptr;
  if (!t->window_context) t->window_context = new ThreadWindows;
  return static_cast<ThreadWindows*>(t->window_context);
}

// One record for the whole process; the frame fields are atomics read from any thread.
ProcessWindows& Process() {
  static ProcessWindows p;
  return p;
}
Window* CurrentFrame() { return Process().frame.load(); }
HWND FrameWindow() { return Process().frame_hwnd.load(); }
HWND MdiClientWindow() { return Process().mdi_client.load(); }

// Exchanging in -1 takes the lock; a previous negative value means another holder, so the thread
// waits, letting sent messages through. Calling it again while holding it waits forever.
void TakeCloseLock() {
  while (g_close_lock.exchange(-1, std::memory_order_acquire) < 0) WaitStep();
}
void GiveCloseLock() { g_close_lock.store(0, std::memory_order_release); }

// Example: an instance at address 0x400000 gives "400000".
std::string ModuleHex(HINSTANCE instance) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(instance)));
  return text;
}

// Only windows of classes with WindowProc carry a Window pointer in their user data; any other
// handle, or null, gives null.
Window* WindowFromHandle(HWND hwnd) {
  if (!hwnd || reinterpret_cast<WNDPROC>(GetClassLongPtrA(hwnd, GCLP_WNDPROC)) != WindowProc)
    return nullptr;
  return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Only the first original procedure is kept; a later client of the same class would hand back
// MdiClientProc itself.
void SubclassMdiClient(HWND client) {
  WNDPROC old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientProc)));
  if (!g_mdi_client_proc) g_mdi_client_proc = old;
}

// Does nothing when a class is already registered. The name joins the module address and the
// counter, e.g. "TslWin400000_3". On failure the icon is freed, error 501 is reported and
// OpenFailure thrown, with class_name left empty so a later call tries again.
void Window::RegisterWindowClass() {
  if (!class_name.empty()) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  const std::string name =
      "TslWin" + ModuleHex(instance) + "_" + std::to_string(++g_class_counter);
  icon = images::win32::LoadOwnedIcon(icon_name, 0);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground =
      reinterpret_cast<HBRUSH>((IsFrame() ? COLOR_APPWORKSPACE : COLOR_BTNFACE) + 1);
  wc.lpszClassName = name.c_str();
  if (!Native().register_class_ex(&wc)) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
    ReportWindowError(InternalError::kInternal501, "WSLCLASS");
    throw OpenFailure{0};
  }
  class_name = name;
}

// Nothing to do when no class was registered; clearing the name lets RegisterWindowClass register
// a new one later.
void UnregisterWindowClass(Window& w) {
  if (w.class_name.empty()) return;
  UnregisterClassA(w.class_name.c_str(), GetModuleHandleA(nullptr));
  w.class_name.clear();
  if (w.icon) DestroyIcon(w.icon);
  w.icon = nullptr;
}

}  // namespace tsl::window::win32
