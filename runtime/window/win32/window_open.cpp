// Opening windows: O1-O4, the three class opens, OpenFromRecord and CreateNative, with the
// client window, status bar, controls and timer made after the native window exists (never
// inside its creation messages, so nothing unwinds through a system frame). Win32.
#include "runtime/core/error_codes.h"
#include "runtime/core/error_record.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/images/image_registry.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/drop_ids.h"
#include "runtime/window/property_element.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/dependent_windows.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_bar.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_palette.h"
#include "runtime/window/win32/window_scrolling.h"
#include "runtime/window/window_errors.h"
#include "runtime/window/window_geometry.h"
#include "runtime/window/window_style.h"

#include <new>

#include <commctrl.h>

namespace tsl::window::win32 {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// Offsets within a window record, added to `record` by OpenFromRecord, CreateNative and
// FinishNative to reach the fields they read.
constexpr std::uint32_t kWindowColours = 53;
constexpr std::uint32_t kWindowLayout = 57;
constexpr std::uint32_t kWindowIcon = 58;
constexpr std::uint32_t kWindowAlerts = 78;
constexpr std::uint32_t kWindowPalette = 86;
constexpr std::uint32_t kWindowCursor = 102;
constexpr std::uint32_t kWindowWallpaperMode = 110;
constexpr std::uint32_t kWindowWallpaper = 111;
constexpr std::uint32_t kWindowDock = 115;
constexpr std::uint32_t kWindowDocked = 116;
// Caps ReadValueList at this many values, so a chain whose links never reach zero still ends.
constexpr std::uint32_t kMaxListNodes = 4096;

// Each node holds its value at `n` and the offset of the next node at `n + 4`; a zero link, or a
// zero `first`, ends the list. For example, nodes at 200 (value 40, link 300) and 300 (value -1 as
// an unsigned value, link 0) give {40, 0xFFFFFFFF}, and an empty list gives an empty vector.
std::vector<std::uint32_t> ReadValueList(const Description& d, std::uint32_t first) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t n = first; n && values.size() < kMaxListNodes; n = d.ULong(n + 4))
    values.push_back(d.ULong(n));
  return values;
}

Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The work area of the monitor the window is on, or of the primary monitor when `hwnd` is null or
// lies on no monitor. Falls back to the system's work area if the monitor query fails.
Rect WorkAreaNear(HWND hwnd) {
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoA(monitor, &info)) return ToRect(info.rcWork);
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return ToRect(r);
}

// Gathers the description's position and size with the window's unit scale, the frame's border
// thickness, the area to stay within and the area to centre on, and hands them to
// ComputePlacement. For an MDI child both areas are the MDI client's client rectangle. Otherwise
// the work area is the monitor's near the parent, or near the thread's top window.
Placement PlaceWindow(Window& w, const Description& d, HWND parent, bool has_menu, bool mdi) {
  PlacementInput in{};
  in.x = d.Long(w.record + kWindowX);
  in.y = d.Long(w.record + kWindowX + 4);
  in.width = d.Long(w.record + kWindowWidth);
  in.height = d.Long(w.record + kWindowHeight);
  in.scale = w.scale;
  RECT frame{0, 0, 0, 0};
  // Measuring an empty rectangle leaves the borders as negative left/top and positive right/bottom
  // values. The open-maximised mark is cleared from the style first, so only real style bits are
  // measured.
  AdjustWindowRectEx(&frame, w.native_style & ~kOpenMaximisedMark, has_menu,
                     mdi ? WS_EX_MDICHILD : 0);
  // Negated so that all four entries are positive border thicknesses.
  in.frame = {-frame.left, -frame.top, frame.right, frame.bottom};
  in.mdi_child = mdi;
  in.center = (w.attributes & window_attr::kCenter) != 0;
  if (mdi) {
    RECT client{};
    GetClientRect(MdiClientWindow(), &client);
    in.work_area = in.reference = ToRect(client);
  } else {
    if (parent) {
      RECT pr{};
      GetWindowRect(parent, &pr);
      in.parent_origin = ToRect(pr);
    }
    ThreadWindows* tw = CurrentThreadWindows();
    HWND nearby = parent ? parent : (tw && tw->top ? tw->top->hwnd : nullptr);
    in.work_area = WorkAreaNear(nearby);
    in.reference = in.work_area;
    // Windows with an open owner are placed against the owner's client area, turned into screen
    // coordinates and clipped to the work area. If the clipped area is empty (the owner lies
    // off-screen), the work area stays the reference.
    if (w.owner && w.owner->hwnd) {
      RECT oc{};
      GetClientRect(w.owner->hwnd, &oc);
      MapWindowPoints(w.owner->hwnd, nullptr, reinterpret_cast<POINT*>(&oc), 2);
      Rect r = ToRect(oc);
      r.left = std::max(r.left, in.work_area.left);
      r.top = std::max(r.top, in.work_area.top);
      r.right = std::min(r.right, in.work_area.right);
      r.bottom = std::min(r.bottom, in.work_area.bottom);
      if (r.Width() > 0 && r.Height() > 0) in.reference = r;
    }
  }
  return ComputePlacement(in);
}

// The status bar's outer height in pixels, or 0 when the window has none; LayOutWindow and
// FinishNative take it off the client height.
int StatusBarHeight(const Window& w) {
  if (!w.status_bar) return 0;
  RECT r{};
  GetWindowRect(w.status_bar, &r);
  return r.bottom - r.top;
}

// Every native window an open makes goes through the replaceable create call. On failure the
// open's error number is thrown to OpenWindow's guard, which discards whatever was made so far.
HWND CreateOrFail(int failure, DWORD ex, LPCSTR cls, LPCSTR title, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, HMENU menu, void* data) {
  HWND h = Native().create_window_ex(ex, cls, title, style, x, y, cx, cy, parent, menu,
                                     GetModuleHandleA(nullptr), data);
  if (!h) throw OpenFailure{failure};
  return h;
}

// After the native window exists: status bar, client size, client window, controls,
// toolbar, timer, focus and default button.
void FinishNative(Window& w, const Description& d, int failure, bool make_client) {
  // A status width list in the description is the only thing that makes the status bar. It gets
  // the system's status font, or the stock GUI font when there is none.
  if (!w.status_widths.empty()) {
    w.status_bar = CreateOrFail(failure, 0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE,
                                0, 0, 0, 0, w.hwnd, nullptr, nullptr);
    const HFONT font = SystemGroupFontOr(SystemFontGroup::kStatus,
                                         static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    SendMessageA(w.status_bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  const std::int32_t width = d.Long(w.record + kWindowWidth);
  const std::int32_t height = d.Long(w.record + kWindowHeight);
  // Only when both width and height are given is the window resized so that its client area
  // matches them exactly.
  if (width != kNotGiven && height != kNotGiven) {
    // The client area is the converted size plus the status bar, whatever the menu bar's
    // wrapping or the frame did to the estimate made before creation.
    const int want_w = w.ToPixelsX(width);
    const int want_h = w.ToPixelsY(height) + StatusBarHeight(w);
    RECT client{}, outer{};
    GetClientRect(w.hwnd, &client);
    GetWindowRect(w.hwnd, &outer);
    // Whatever the client area lacks is added to the outer size. For example, a wanted width of
    // 320 pixels against a client width of 300 gives dx = 20, and the outer width grows by 20.
    const int dx = want_w - client.right, dy = want_h - client.bottom;
    if (dx || dy) {
      // A centred window stays centred on the axes the description leaves to CENTER.
      int x = outer.left, y = outer.top;
      UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
      if (w.attributes & window_attr::kCenter) {
        // SetWindowPos places a child in its parent's coordinates, so an MDI child's screen
        // rectangle is mapped into the MDI client first.
        if (w.IsMdiChild()) MapWindowPoints(nullptr, GetParent(w.hwnd), reinterpret_cast<POINT*>(&outer), 2);
        x = outer.left, y = outer.top;
        // With dx = 20 a centred window moves left by 10, so it stays centred. An axis whose
        // position is given keeps it, and the result is kept at or right of and below the work
        // area's corner (0, 0 for an MDI child).
        if (d.Long(w.record + kWindowX) == kNotGiven) x -= dx / 2;
        if (d.Long(w.record + kWindowX + 4) == kNotGiven) y -= dy / 2;
        const int min_x = w.IsMdiChild() ? 0 : WorkAreaNear(w.hwnd).left;
        const int min_y = w.IsMdiChild() ? 0 : WorkAreaNear(w.hwnd).top;
        x = std::max(x, min_x);
        y = std::max(y, min_y);
      } else {
        // A window that is not centred keeps its corner and only grows or shrinks.
        flags |= SWP_NOMOVE;
      }
      SetWindowPos(w.hwnd, nullptr, x, y, outer.right - outer.left + dx,
                   outer.bottom - outer.top + dy, flags);
    }
  }
  // The client window receives the window object as its creation data. The frame passes false
  // because its MDI client already serves as the client window.
  if (make_client)
    w.client_hwnd = CreateOrFail(failure, 0, "TslChildClient", nullptr,
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 0, 0, w.hwnd,
                                 nullptr, &w);
  RECT client{};
  GetClientRect(w.hwnd, &client);
  // Sizes the status bar, toolbar and client window to the client area now known.
  LayOutWindow(w, client.right, client.bottom);
  // Drops on the window land on its client window (the frame's: its MDI client).
  RegisterDropIds(reinterpret_cast<std::uintptr_t>(w.client_hwnd),
                  ReadDropIdList(d, d.ULong(w.record + kRecordDropIdsOffset)));
  // A palette is sized only when the record gives an entry count and the engine's palette setting
  // is on.
  if (const std::uint32_t entries = d.ULong(w.record + kWindowPalette); entries && Settings().palettes)
    SetPaletteSize(w, entries);

  CreateControlsFromChain(&w, d, d.FirstChild(w.record, kWindowFirstControl));
  SetUpScrollBars(w);
  // The first focus goes to the first control in list order that has a native window, takes focus,
  // is not marked skip, and is visible and enabled. The default button is the first control marked
  // default, whether or not it has a native window.
  for (const auto& c : w.controls) {
    if (!w.first_focus && c->hwnd && KindTakesFocus(c->kind) &&
        !(c->attributes & control_attr::kSkip) && (c->style & WS_VISIBLE) &&
        !(c->style & WS_DISABLED))
      w.first_focus = c.get();
    if (!w.default_button && c->is_default) w.default_button = c.get();
  }
  // Gives the default button the default push-button look; FALSE skips the immediate repaint.
  if (w.default_button && w.default_button->hwnd)
    SendMessageA(w.default_button->hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);

  // Menu items take their variables after the controls, as the description lists them.
  BindMenuVariables(w, d, d.ULong(w.record + kWindowMenuBar));
  // Only runs when the record has a toolbar and a builder is installed; without a builder a
  // toolbar record is ignored.
  if (const std::uint32_t toolbar = d.ULong(w.record + kWindowToolbar))
    if (ToolbarBuilder build = CurrentToolbarBuilder()) build(w, toolbar);
  // The period counts tens of milliseconds: 50 gives a 500 ms timer, with id 1. A period of 0
  // makes no timer.
  if (w.timer_period) w.timer_id = SetTimer(w.hwnd, 1, w.timer_period * 10, nullptr);
}

}  // namespace

// Lays out the window's own bars and its client window within a client area of `width` by `height`
// pixels: the status bar at the bottom, a visible toolbar at the top, and the client window in
// what is left.
void LayOutWindow(Window& w, int width, int height) {
  int status = 0;
  if (w.status_bar) {
    // Sends WM_SIZE so the status bar moves itself to the bottom edge before its height is
    // measured.
    SendMessageA(w.status_bar, WM_SIZE, 0, 0);
    status = StatusBarHeight(w);
    // Parts from the width list: fixed widths in window units, -1 takes what is left.
    const int n = static_cast<int>(std::min<std::size_t>(w.status_widths.size(), 255));
    std::vector<int> edges(n);
    int fixed = 0;
    for (int i = 0; i < n; ++i)
      if (w.status_widths[i] >= 0) fixed += w.ToPixelsX(w.status_widths[i]);
    int x = 0;
    for (int i = 0; i < n; ++i) {
      x += w.status_widths[i] >= 0 ? w.ToPixelsX(w.status_widths[i]) : std::max(0, width - fixed);
      edges[i] = i == n - 1 ? -1 : x;
    }
    SendMessageA(w.status_bar, SB_SETPARTS, n, reinterpret_cast<LPARAM>(edges.data()));
  }
  int top = 0;
  if (w.toolbar_hwnd && (GetWindowLongPtrA(w.toolbar_hwnd, GWL_STYLE) & WS_VISIBLE)) {
    // The toolbar's share is capped at the height left above the status bar, and is never
    // negative.
    top = std::min(w.toolbar_height, std::max(0, height - status));
    // A child's merged toolbar shown by the frame runs on the child's thread: it is
    // moved without waiting for that thread.
    if (GetWindowThreadProcessId(w.toolbar_hwnd, nullptr) == GetCurrentThreadId())
      MoveWindow(w.toolbar_hwnd, 0, 0, width, w.toolbar_height, TRUE);
    else
      SetWindowPos(w.toolbar_hwnd, nullptr, 0, 0, width, w.toolbar_height,
                   SWP_ASYNCWINDOWPOS | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (w.client_hwnd) {
    // The client window gets what remains below the toolbar and above the status bar, and is moved
    // by ScrolledClientRect's result and then down by the toolbar's height.
    RECT r = ScrolledClientRect(w, width, std::max(0, height - status - top));
    OffsetRect(&r, 0, top);
    MoveWindow(w.client_hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// `uses` is copied into `use_list` before it is moved into `m_uses`; the declaration order of the
// two members makes that hold.
Window::Window(std::string module, std::string label_text, std::vector<void*> uses)
    : module_name(std::move(module)), label(std::move(label_text)), use_list(uses),
      m_uses(std::move(uses)) {
  modal.owner = this;
}

// The native windows and the registered class go with the object, whether or not the window was
// closed first.
Window::~Window() {
  DiscardNative(*this);
  UnregisterWindowClass(*this);
}

// Takes ownership only of the engine's own control objects; anything else is destroyed when
// `control` goes out of scope. The returned owner receives the control's children, and is null
// when it holds none.
ControlOwner* Window::AddControl(std::unique_ptr<Control> control, std::uint32_t) {
  auto* object = dynamic_cast<ControlObject*>(control.get());
  if (!object) return nullptr;  // not one of the engine's controls: nothing to keep
  control.release();
  controls.emplace_back(object);
  return object->holds_children ? object : nullptr;
}

// Linear search in creation order; the first control with a matching equate wins.
ControlObject* Window::ControlByFeq(std::int32_t feq) const {
  for (const auto& c : controls)
    if (c->feq == feq) return c.get();
  return nullptr;
}

// Loads the window's description and resets everything a previous open left behind, then reads the
// record's fonts, colours, texts, lists and unit scale. Returns false after an error has already
// been reported.
bool Window::OpenFromRecord() {
  if (hwnd) {
    core::ReportRuntimeError(kWindowAlreadyOpen, nullptr);
    return false;
  }
  // A zero record means the description could not be loaded.
  record = LoadWindowDescription(module_name, label);
  if (!record) return false;
  const Description& d = *CurrentDescription();
  resource_module = DescriptionModule();

  use_list = UseVariableList(m_uses);
  controls.clear();
  status_widths.clear();
  alerts.clear();
  default_button = first_focus = nullptr;
  timer_id = 0;
  closing = false;
  const bool mdi = modal.mdi_child, is_frame = modal.frame;
  // The modal state starts afresh on each open, but keeps the MDI-child and frame marks that the
  // declaration set.
  modal = ModalWindow{};
  modal.owner = this;
  modal.mdi_child = mdi;
  modal.frame = is_frame;

  font_description = ReadFontBlock(d, d.ULong(record + kWindowFont), SystemFontSpec());
  font = AcquireFont(font_description);
  colours = ReadColourBlock(d, d.ULong(record + kWindowColours));
  // A colour of -1 means the system's colours and no brush; any other colour takes a shared brush,
  // which SetWindowColours later gives back.
  background = colours.background != -1 ? AcquireBrush(colours.background) : nullptr;
  layout = 0;
  right_to_left = false;
  scroll_position = {0, 0};
  scroll_extent = {0, 0};
  palette.reset();
  dock = docked = 0;
  // A report keeps only the unit bits of its attributes and has no style. The remaining
  // window-only fields are not read for it and keep whatever they held.
  if (d.KindOf(record) == static_cast<std::uint8_t>(Kind::kReport)) {
    attributes = d.ULong(record + kRecordAttributesOffset) & kUnitsMask;
    style = 0;
  } else {
    attributes = d.ULong(record + kRecordAttributesOffset);
    style = d.ULong(record + kWindowStyle);
    layout = d.Byte(record + kWindowLayout);
    msg.assign(d.String(d.ULong(record + kWindowMsg)));
    hlp.assign(d.String(d.ULong(record + kWindowHlp)));
    cursor_name.assign(d.String(d.ULong(record + kWindowCursor)));
    icon_name.assign(d.String(d.ULong(record + kWindowIcon)));
    alerts = AlertSlotsFrom(ReadValueList(d, d.ULong(record + kWindowAlerts)));
    wallpaper_mode = d.Byte(record + kWindowWallpaperMode);
    wallpaper_name.assign(d.String(d.ULong(record + kWindowWallpaper)));
    // The wallpaper is looked up only when a name is given; an empty name leaves the field as it
    // was.
    if (!wallpaper_name.empty())
      wallpaper = images::LoadImageByName(nullptr, images::kResourcesFirst, wallpaper_name,
                                          nullptr, 0);
  }
  caption.assign(d.String(d.ULong(record + kWindowTitle)));
  timer_period = d.ULong(record + kWindowTimer);
  for (std::uint32_t v : ReadValueList(d, d.ULong(record + kWindowStatus)))
    status_widths.push_back(static_cast<std::int32_t>(v));
  // Computed last, since it depends on the attributes and font just read; with no font, default
  // measures are used.
  scale = MakeUnitScale(attributes, IsReport(), font ? font->measures : FontMeasures{},
                        DisplayResolution());
  return true;
}

// The window opened last on this thread becomes `previous` and the owner. With none, a given owner
// that is not a report is used, and otherwise the application frame (null if there is none).
void Window::ResolveOwner(Window* given) {
  ThreadWindows* tw = CurrentThreadWindows();
  previous = tw ? tw->top : nullptr;
  modal.previous = previous ? &previous->modal : nullptr;
  if (previous)
    owner = previous;
  else if (given && !given->IsReport())
    owner = given;
  else
    owner = CurrentFrame();
}

// Makes the window its thread's top window and records the thread. `previous` must already hold
// the old top, or the chain of open windows is lost.
void LinkIntoThread(Window& w) {
  ThreadWindows* tw = CurrentThreadWindows();
  if (tw) tw->top = &w;
  w.opened = true;
  w.thread_id = GetCurrentThreadId();
  w.thread_number = core::win32::ThreadNumber();
  QueueOpenEvents(w);
}

void Window::Open(Window* given) {
  if (!OpenFromRecord()) return;
  ResolveOwner(given);
  CreateNative(record);
}

// The parent is the thread's previous window, else the owner; an owner that is an MDI child gives
// the frame window instead. The class is registered and the position computed before creation, and
// the client window and controls are made after linking.
void Window::CreateNative(std::uint32_t rec) {
  const Description& d = *CurrentDescription();
  HWND parent = nullptr;
  if (previous)
    parent = previous->hwnd;
  else if (owner)
    parent = owner->IsMdiChild() ? FrameWindow() : owner->hwnd;
  NativeWindowStyleInput in;
  in.base = {style, !icon_name.empty(), false, d.ULong(rec + kWindowMenuBar) != 0, false};
  in.has_caption = !caption.empty();
  in.has_native_parent = parent != nullptr;
  in.hidden_by_system = Settings().hide;
  in.attributes = attributes;
  right_to_left = ResolveRightToLeft(layout, owner && owner->right_to_left, Settings().right_to_left);
  in.right_to_left = right_to_left;
  const NativeWindowStyle ns = ComputeNativeWindowStyle(in);
  native_style = ns.style;
  remove_maximise_box = ns.remove_maximise_box;
  menubar = BuildMenuBar(d, d.ULong(rec + kWindowMenuBar), this, false);
  RegisterWindowClass();
  const Placement p = PlaceWindow(*this, d, parent, menubar != nullptr, false);
  hwnd = CreateOrFail(ErrorNumber(kCannotOpenWindow), ns.ex_style, class_name.c_str(),
                      caption.c_str(), native_style, p.x, p.y, p.width, p.height, parent,
                      menubar ? menubar->handle : nullptr, this);
  // The menu bar is attached only after creation succeeds, since the handle it must record exists
  // only then.
  if (menubar) {
    menubar->attached = true;
    menubar->window = hwnd;
  }
  LinkIntoThread(*this);
  // Only a TOOLBOX window with an owner reads the dock bytes and is tied to the owner's closing.
  if ((style & style_word::kToolbox) && owner) {
    // Docking itself is the docking toolbars' business; opening keeps the two bytes, and
    // the tool window quits with the window it belongs to, whichever thread that is on.
    dock = d.Byte(rec + kWindowDock);
    docked = d.Byte(rec + kWindowDocked);
    if (owner->hwnd) AddDependentWindow(*owner, hwnd);
  }
  FinishNative(*this, d, ErrorNumber(kCannotOpenWindow), true);
}

// An MDI child needs an open, enabled frame and must not be opened on the frame's own thread; each
// failed check reports its error and opens nothing.
void MdiWindow::Open(Window* given) {
  Window* frame = CurrentFrame();
  // Under the SYSTEM Hide setting every window, the frame included, is created disabled;
  // that is not the frame being disabled by a window over it, and must not keep the
  // program's MDI children from opening.
  const bool frame_disabled =
      frame && frame->hwnd &&
      (frame->modal.disable_count > 0 || (!Settings().hide && !IsWindowEnabled(frame->hwnd)));
  // Also rejected while a modal window over the frame has raised its disable count.
  if (!frame || !frame->hwnd || frame_disabled) {
    core::ReportRuntimeError(kMdiWithoutApplication, nullptr);
    return;
  }
  if (GetCurrentThreadId() == Process().frame_thread.load()) {
    core::ReportRuntimeError(kMdiOnApplicationThread, nullptr);
    return;
  }
  if (!OpenFromRecord()) return;
  ThreadWindows* tw = CurrentThreadWindows();
  previous = tw ? tw->top : nullptr;
  modal.previous = previous ? &previous->modal : nullptr;
  // The owner comes from the thread's previous window's owner, else the given owner, else the
  // frame.
  owner = previous && previous->owner ? previous->owner : given ? given : frame;
  CreateNative(record);
}

void MdiWindow::CreateNative(std::uint32_t rec) {
  const Description& d = *CurrentDescription();
  HWND client = MdiClientWindow();
  BOOL maximised = FALSE;
  // WM_MDIGETACTIVE fills `maximised` with whether the active child is maximised; the new child's
  // style follows that.
  SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
  NativeWindowStyleInput in;
  in.base = {style, !icon_name.empty(), true, d.ULong(rec + kWindowMenuBar) != 0,
             maximised != FALSE};
  in.has_caption = !caption.empty();
  in.hidden_by_system = Settings().hide;
  in.attributes = attributes;
  right_to_left = ResolveRightToLeft(layout, owner && owner->right_to_left, Settings().right_to_left);
  const NativeWindowStyle ns = ComputeNativeWindowStyle(in);
  native_style = ns.style;
  remove_maximise_box = ns.remove_maximise_box;
  // The child's items join the frame's menu through the menu layer; the object keeps them.
  menubar = BuildMenuBar(d, d.ULong(rec + kWindowMenuBar), this, false);
  RegisterWindowClass();
  const Placement p = PlaceWindow(*this, d, client, false, true);
  // Created on this thread, so the child belongs to it; the creation sends to the MDI
  // client, whose thread (the frame's) must be pumping meanwhile.
  hwnd = Native().create_mdi_window(class_name.c_str(), caption.c_str(), native_style, p.x, p.y,
                                    p.width, p.height, client, GetModuleHandleA(nullptr),
                                    reinterpret_cast<LPARAM>(this));
  // Creation failures are thrown directly here, since MDI creation does not go through
  // CreateOrFail.
  if (!hwnd) throw OpenFailure{ErrorNumber(kCannotOpenMdiWindow)};
  // The MDI creation takes no extended style of the caller's; the layout is set before
  // the client window and the controls, which inherit it.
  if (right_to_left)
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  LinkIntoThread(*this);
  FinishNative(*this, d, ErrorNumber(kCannotOpenMdiWindow), true);
  // Posted, not sent, so this thread does not wait on the frame's thread to update its tab bar.
  PostMessageA(FrameWindow(), kQueryTabBarChange, 0, 0);
}

// The current-frame check catches a second frame early. The compare-exchange then claims the
// process's frame slot atomically, so of two threads opening frames at once only one wins.
void ApplicationFrame::Open(Window* given) {
  Window* existing = CurrentFrame();
  if (existing && existing != this) {
    core::ReportRuntimeError(kApplicationAlreadyActive, nullptr);
    return;
  }
  if (!OpenFromRecord()) return;
  Window* expected = nullptr;
  if (!Process().frame.compare_exchange_strong(expected, this)) {
    // The losing open gives back the font it took in OpenFromRecord, since no close will follow.
    ReleaseFont(font);
    font = nullptr;
    core::ReportRuntimeError(kApplicationAlreadyActive, nullptr);
    return;
  }
  ThreadWindows* tw = CurrentThreadWindows();
  previous = tw ? tw->top : nullptr;
  modal.previous = previous ? &previous->modal : nullptr;
  // A given MDI child is never the frame's owner; the frame is then top-level.
  owner = given && !given->IsMdiChild() ? given : nullptr;
  CreateNative(record);
}

void ApplicationFrame::CreateNative(std::uint32_t rec) {
  const Description& d = *CurrentDescription();
  HWND parent = owner ? owner->hwnd : nullptr;
  NativeWindowStyleInput in;
  in.base = {style, !icon_name.empty(), false, d.ULong(rec + kWindowMenuBar) != 0, false};
  in.has_caption = !caption.empty();
  in.has_native_parent = parent != nullptr;
  in.hidden_by_system = Settings().hide;
  right_to_left = ResolveRightToLeft(layout, owner && owner->right_to_left, Settings().right_to_left);
  in.right_to_left = right_to_left;
  const NativeWindowStyle ns = ComputeNativeWindowStyle(in);
  native_style = ns.style;
  remove_maximise_box = ns.remove_maximise_box;
  const std::uint32_t bar = d.ULong(rec + kWindowMenuBar);
  menubar = BuildMenuBar(d, bar, this, true);
  // The bar and toolbar records are kept only when the frame owns them: the menu bar when the menu
  // layer marks it the frame's own, the toolbar when bit 0x1 of its attributes is clear.
  own_menubar = menubar && menubar->frame_own ? bar : 0;
  const std::uint32_t toolbar = d.ULong(rec + kWindowToolbar);
  own_toolbar = toolbar && !(d.ULong(toolbar + kRecordAttributesOffset) & 0x1) ? toolbar : 0;
  RegisterWindowClass();
  const Placement p = PlaceWindow(*this, d, parent, menubar != nullptr, false);
  hwnd = CreateOrFail(ErrorNumber(kCannotOpenApplication), ns.ex_style, class_name.c_str(),
                      caption.c_str(), native_style, p.x, p.y, p.width, p.height, parent,
                      menubar ? menubar->handle : nullptr, this);
  if (menubar) {
    menubar->attached = true;
    menubar->window = hwnd;
  }
  // The frame's handle and thread are published before the MDI client exists; MdiWindow::Open
  // compares against the thread.
  Process().frame_hwnd.store(hwnd);
  Process().frame_thread.store(GetCurrentThreadId());
  LinkIntoThread(*this);

  // The MDI client takes the window menu found in the menu bar, and numbers its children from
  // kFirstMdiChildId.
  CLIENTCREATESTRUCT ccs{FindWindowMenu(menubar), static_cast<UINT>(kFirstMdiChildId)};
  DWORD client_style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE |
                       MDIS_ALLCHILDSTYLES;
  // The frame's scroll attributes go to the MDI client, which then scrolls its children.
  if (attributes & window_attr::kHScroll) client_style |= WS_HSCROLL;
  if (attributes & window_attr::kVScroll) client_style |= WS_VSCROLL;
  mdi_client = CreateOrFail(ErrorNumber(kCannotOpenApplication), 0, "MDICLIENT", nullptr,
                            client_style, 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMdiClientId)), &ccs);
  SubclassMdiClient(mdi_client);
  client_hwnd = mdi_client;
  Process().mdi_client.store(mdi_client);
  FinishNative(*this, d, ErrorNumber(kCannotOpenApplication), false);
}

std::unique_ptr<Window> DeclareWindow(std::string module, std::string label,
                                      std::vector<void*> uses) {
  return std::make_unique<Window>(std::move(module), std::move(label), std::move(uses));
}

std::unique_ptr<Window> DeclareMdiWindow(std::string module, std::string label,
                                         std::vector<void*> uses) {
  // While threading is off, MDI and APPLICATION declarations give plain windows, without the
  // class's modal marks.
  if (!ThreadingOn()) return DeclareWindow(std::move(module), std::move(label), std::move(uses));
  auto w = std::make_unique<MdiWindow>(std::move(module), std::move(label), std::move(uses));
  w->modal.mdi_child = true;
  return w;
}

std::unique_ptr<Window> DeclareApplication(std::string module, std::string label,
                                           std::vector<void*> uses) {
  if (!ThreadingOn()) return DeclareWindow(std::move(module), std::move(label), std::move(uses));
  auto w = std::make_unique<ApplicationFrame>(std::move(module), std::move(label), std::move(uses));
  w->modal.frame = true;
  return w;
}

void OpenWindow(Window* window, Window* owner) {
  if (!window) return;
  // Checked before anything else: without a thread record there is no thread to own the
  // window, and none is adopted for it.
  if (!core::win32::CurrentThreadRecord()) {
    ReportWindowError(InternalError::kNoThreadRecord, kDetailDialog);
    return;
  }
  // A given owner must be an open window and not a report; otherwise error 510 is reported and
  // nothing opens.
  if (owner && (owner->IsReport() || !owner->hwnd)) {
    core::ReportRuntimeError(kInternal510, "WSL");
    return;
  }
  StartWindowEngine();
  const EngineSettings& s = Settings();
  // A hook replaces the engine's open only for opens without an owner; an owned window always
  // opens through the engine.
  void (*hook)(Window*) = window->IsReport() ? s.open_report_hook.load() : s.open_window_hook.load();
  if (hook && !owner) {
    hook(window);
    return;
  }
  int caught = 0;
  try {
    window->Open(owner);
  } catch (const OpenFailure& f) {
    caught = f.number;
  } catch (const std::bad_alloc&) {
    // Running out of memory during an open becomes the open failure of the window's class.
    caught = ErrorNumber(window->IsFrame()      ? kCannotOpenApplication
                         : window->IsMdiChild() ? kCannotOpenMdiWindow
                                                : kCannotOpenWindow);
  }
  // Whatever a failed open made is destroyed, so the window can be opened again.
  if (caught != 0 || (!window->opened && !window->hwnd)) DiscardNative(*window);
  // The description is released whatever the outcome.
  ReleaseWindowDescription();
  const LowResourcesHandler low = s.low_resources_hook.load();
  // Only a positive failure number is reported. A low-resources hook that answers non-zero takes
  // over the report, and no runtime error is raised.
  if (caught > 0 && !(low && low(caught)))
    core::ReportRuntimeError(caught, "System resources exceeded");
}

}  // namespace tsl::window::win32
