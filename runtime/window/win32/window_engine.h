// The window engine's native side: window objects of the three classes (window, MDI child,
// application frame), opening and closing them, first display, the engine's settings and
// the native calls tests may replace. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/event_dispatch.h"
#include "runtime/window/font_description.h"
#include "runtime/window/modality.h"
#include "runtime/window/window_units.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsl::core::win32 {
struct ThreadRecord;
}
namespace tsl::images {
class Image;
}

namespace tsl::window::win32 {

class Window;
class ControlObject;
struct SharedFont;
struct MenuBar;
struct WindowPalette;

// The SYSTEM values the engine reads. Process-wide; a program may set them through SYSTEM
// from any thread while others open windows, so each is atomic.
using WindowHook = void (*)(Window* w);
using LowResourcesHandler = int (*)(int number);
struct EngineSettings {
  std::atomic<bool> hide{false};               // windows are created disabled and never shown
  std::atomic<std::uint8_t> charset{0};        // what character set 1 (default) becomes
  std::atomic<std::uint8_t> colour_high_byte{0};
  std::atomic<WindowHook> open_window_hook{nullptr};   // replaces the engine's open
  std::atomic<WindowHook> open_report_hook{nullptr};
  std::atomic<WindowHook> close_window_hook{nullptr};  // replaces the engine's close
  std::atomic<WindowHook> close_report_hook{nullptr};
  std::atomic<LowResourcesHandler> low_resources_hook{nullptr};  // non-zero: handled
  // The runtime's right-to-left support: only with it on do layout bytes of 2 mirror
  // windows and controls.
  std::atomic<bool> right_to_left{false};
  // Windows get the palette their description asks for. The engine's start switches it on
  // when the display works through a palette.
  std::atomic<bool> palettes{false};

  EngineSettings() = default;
  // Tests save the settings whole and put them back; each value is copied on its own.
  EngineSettings(const EngineSettings& other) { *this = other; }
  EngineSettings& operator=(const EngineSettings& other) {
    hide = other.hide.load();
    charset = other.charset.load();
    colour_high_byte = other.colour_high_byte.load();
    open_window_hook = other.open_window_hook.load();
    open_report_hook = other.open_report_hook.load();
    close_window_hook = other.close_window_hook.load();
    close_report_hook = other.close_report_hook.load();
    low_resources_hook = other.low_resources_hook.load();
    right_to_left = other.right_to_left.load();
    palettes = other.palettes.load();
    return *this;
  }
};
EngineSettings& Settings();
// "Threading off" is the runtime's single-thread switch being on: MDI and APPLICATION
// declarations then give plain windows.
bool ThreadingOn();

// The native calls through which windows and classes are made; tests swap them to make
// creation or registration fail.
struct NativeCalls {
  HWND(WINAPI* create_window_ex)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                                 HINSTANCE, LPVOID);
  HWND(WINAPI* create_mdi_window)(LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HINSTANCE,
                                  LPARAM);
  ATOM(WINAPI* register_class_ex)(const WNDCLASSEXA*);
};
NativeCalls& Native();
void RestoreNativeCalls();

// A control's native window could not be made for a reason other than a lack of handles:
// by default a "System Error" box with the system's text and the fatal path with the
// error number. Tests replace it (it may return; the open then fails with 529).
using SystemErrorHandler = void (*)(DWORD error);
SystemErrorHandler SetSystemErrorHandler(SystemErrorHandler handler);
void RaiseSystemError(DWORD error);

// A native creation failed during an open: the number travels to the open's guard and is
// reported there (528, 529, 533).
struct OpenFailure {
  int number;
};

// Private messages between the engine's windows.
inline constexpr UINT kQueryQuit = 45062;          // to a dependent window: its window closes
inline constexpr UINT kQueryTabBarChange = 45103;  // to the frame: its MDI children changed

inline constexpr int kMdiClientId = 0xA000;
inline constexpr int kFirstMdiChildId = 0xA001;
inline constexpr int kControlIdBase = 0x4000;

// Starts the engine once per process: thread-end hooks, the description lock's wait step
// (letting sent messages through), the common controls. Any thread; later calls return.
void StartWindowEngine();

// A thread's open windows: the top one; the rest through each window's `previous`.
struct ThreadWindows {
  Window* top = nullptr;
  // The event side (event_loop.cpp): the thread's last keyboard state, the refresh
  // requests other threads' bodies made, events that arrived while no window was open.
  std::uint32_t key_code = 0, key_char = 0, key_state = 0;
  int refresh_requests = 0;
  std::vector<std::unique_ptr<window::Event>> held;
};
ThreadWindows* CurrentThreadWindows();

// The process's application frame, its native window and MDI client (null when none).
Window* CurrentFrame();
HWND FrameWindow();
HWND MdiClientWindow();

enum class WindowKind { kWindow, kMdiChild, kFrame };

// A declared window. Owned by the procedure that declared it; its thread opens, shows and
// closes it.
class Window : public ControlOwner {
 public:
  Window(std::string module_name, std::string label, std::vector<void*> uses);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The class queries.
  virtual bool IsMdiChild() const { return false; }
  virtual bool IsFrame() const { return false; }
  virtual bool IsReport() const { return false; }
  // Closes this window alone (C2).
  virtual void Close();
  // The class open; raises OpenFailure for a native failure, reports other errors itself.
  virtual void Open(Window* owner);
  virtual void CreateNative(std::uint32_t record);
  // First display.
  virtual void Show();

  // ControlOwner.
  UseVariableList* UseVariables() override { return &use_list; }
  std::string_view InheritedMsg() override { return msg; }
  std::string_view InheritedHlp() override { return hlp; }
  ControlOwner* AddControl(std::unique_ptr<Control> control, std::uint32_t record) override;

  // The control with this field equate, or null.
  ControlObject* ControlByFeq(std::int32_t feq) const;
  const std::vector<std::unique_ptr<ControlObject>>& Controls() const { return controls; }

  std::int32_t ToPixelsX(std::int32_t n) const { return window::ToPixelsX(scale, n); }
  std::int32_t ToPixelsY(std::int32_t n) const { return window::ToPixelsY(scale, n); }
  std::int32_t FromPixelsX(std::int32_t n) const { return window::FromPixelsX(scale, n); }
  std::int32_t FromPixelsY(std::int32_t n) const { return window::FromPixelsY(scale, n); }

  // Fields other parts of the engine read and write. Touched by the window's thread only,
  // apart from the frame's modality count (see modality.h).
  std::string module_name, label;
  UseVariableList use_list;
  std::uint32_t record = 0;
  std::uintptr_t resource_module = 0;
  HWND hwnd = nullptr;
  HWND client_hwnd = nullptr;
  HWND status_bar = nullptr;
  std::uint32_t attributes = 0;
  std::uint32_t style = 0;
  std::uint32_t native_style = 0;
  UnitScale scale;
  SharedFont* font = nullptr;
  FontDescription font_description;
  ColourBlock colours;
  std::string caption, icon_name, cursor_name, msg, hlp, wallpaper_name;
  std::uint8_t wallpaper_mode = 0;
  images::Image* wallpaper = nullptr;  // one reference while open
  std::vector<std::uint32_t> alerts;
  std::vector<std::int32_t> status_widths;  // window units, -1 the rest
  MenuBar* menubar = nullptr;
  std::uint32_t timer_period = 0;
  UINT_PTR timer_id = 0;
  Window* owner = nullptr;
  Window* previous = nullptr;
  ControlObject* default_button = nullptr;
  ControlObject* first_focus = nullptr;
  ModalWindow modal;
  bool closing = false;
  bool help_shown = false;   // a help action showed help for this window
  bool remove_maximise_box = false;
  bool opened = false;       // linked into its thread's windows
  DWORD thread_id = 0;
  std::string class_name;    // "TslWin<module>_<n>", registered on first open
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  std::vector<std::unique_ptr<ControlObject>> controls;
  // The shared brush of colours.background while open; null for none (system colours).
  HBRUSH background = nullptr;
  std::uint8_t layout = 0;     // the record's layout byte
  bool right_to_left = false;  // the layout resolved against the owner's
  // Scroll bars (attribute bits 0x1, 0x2): the client window is moved by the position
  // and made as large as the controls reach.
  POINT scroll_position{0, 0};
  SIZE scroll_extent{0, 0};
  std::unique_ptr<WindowPalette> palette;  // when palettes are on and the record asks
  std::uint8_t dock = 0, docked = 0;       // a TOOLBOX window with an owner: the record's bytes
  // Kept for the property interface.
  std::uint32_t options = 0;  // element_option bits
  std::int32_t thread_number = 0;  // the runtime's number of the owning thread
  std::int32_t palette_entries = 0;
  std::int32_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;  // window units, 0 none
  // The toolbar the window shows and its height in pixels: while it is visible the client
  // area (the frame's MDI client) starts that much lower. Set by the toolbar's module.
  HWND toolbar_hwnd = nullptr;
  int toolbar_height = 0;
  // The event side (event_loop.cpp): queue, loop state and registrations; whether a
  // wake-up (45084) is on its way; EVENT:Sized seen; the last normal/max/min state.
  window::WindowEvents events;
  bool wake_pending = false;
  bool resized = false;
  std::uint8_t size_state = 0;

 protected:
  // Steps shared by the class opens.
  bool OpenFromRecord();
  void ResolveOwner(Window* given);
  void CreateClientAndControls(std::uint32_t record);
  void RegisterWindowClass();

 private:
  std::vector<void*> m_uses;  // as declared; each open starts the use list afresh
};

class MdiWindow : public Window {
 public:
  using Window::Window;
  bool IsMdiChild() const override { return true; }
  void Open(Window* owner) override;
  void CreateNative(std::uint32_t record) override;
};

class ApplicationFrame : public Window {
 public:
  using Window::Window;
  bool IsFrame() const override { return true; }
  void Open(Window* owner) override;
  void CreateNative(std::uint32_t record) override;
  HWND mdi_client = nullptr;
  std::uint32_t own_menubar = 0, own_toolbar = 0;  // records the frame keeps as its own
};

// Declarations: allocate the window object of the class (a plain window for MDI and
// APPLICATION while threading is off); nothing native happens. `uses` ends at its first
// null entry.
std::unique_ptr<Window> DeclareWindow(std::string module, std::string label,
                                      std::vector<void*> uses = {});
std::unique_ptr<Window> DeclareMdiWindow(std::string module, std::string label,
                                         std::vector<void*> uses = {});
std::unique_ptr<Window> DeclareApplication(std::string module, std::string label,
                                           std::vector<void*> uses = {});

// O1-O4: opens the window (errors are reported, not returned).
void OpenWindow(Window* window, Window* owner = nullptr);
// C1: closes the window and every window its thread opened after it.
void CloseWindow(Window* window);
// Closes the window if it is open; the caller then frees the object. Unregisters its class.
void DisposeWindow(std::unique_ptr<Window> window);
// The first display (the event loop's first cycle calls it).
void FirstDisplay(Window* window);

// Replaces an open window's three colours (the Color properties): its background brush
// follows (shared, counted; -1 gives back the system's colours) and it repaints. Nothing
// happens to a closed window, which takes its colours from its description when opened.
// Its thread only.
void SetWindowColours(Window& w, const ColourBlock& colours);

// The toolbar, built by the toolbar's own module when installed: called by CreateNative
// with the window and its toolbar record.
// Returns the builder installed before.
using ToolbarBuilder = void (*)(Window& window, std::uint32_t record);
ToolbarBuilder SetToolbarBuilder(ToolbarBuilder builder);
// The frame shows the toolbar of its active MDI child (the child's merged toolbar, else
// the frame's own): called on the frame's thread with the active child (null: none)
// whenever the active child may have changed (QUERY_MERGE) and when a toolbar asks the
// frame to refresh its bars (QUERY_CHILDACTIVATE 45065 with wParam 2). Returns the
// activator installed before.
inline constexpr UINT kQueryChildActivate = 45065;
using ToolbarActivator = void (*)(Window& frame, Window* active_child);
ToolbarActivator SetToolbarActivator(ToolbarActivator activator);
ToolbarActivator CurrentToolbarActivator();

// A hook on the client window that holds a window's controls: the controls' module paints
// the windowless controls there and routes their commands. Returns true when it answered
// the message (`result` is then returned). Installed once at start-up.
using ClientMessageHook = bool (*)(Window* window, HWND client, UINT msg, WPARAM wp, LPARAM lp,
                                   LRESULT& result);
ClientMessageHook SetClientMessageHook(ClientMessageHook hook);

// A window's object from its native window (engine windows only), else null.
Window* WindowFromHandle(HWND hwnd);

// The module handle in upper-case hex, unpadded ("400000"), as class names carry it.
std::string ModuleHex(HINSTANCE instance);

}  // namespace tsl::window::win32
