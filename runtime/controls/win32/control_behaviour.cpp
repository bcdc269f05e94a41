// Shared behaviour of the control kinds: events, standard actions, required fields,
// colours, windowless painting and the client window's hook. Win32.
#include "runtime/controls/win32/control_behaviour.h"

#include "runtime/controls/win32/control_classes.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/font_description.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <atomic>
#include <mutex>

namespace tsl::controls::win32 {
namespace {

// The event sink and the standard-action handler are process-wide atomics. Null means the default
// route (the queued field event, DoStandardAction). Each setter swaps the new one in and returns
// the old one, so a caller can put it back.
std::atomic<FieldEventSink> g_event_sink{nullptr};
std::atomic<StandardActionHandler> g_standard_actions{nullptr};
// These are per-kind hook tables with one slot for each of the 256 values of the kind byte the
// setters take. A null slot means the kind installed nothing, and each reader then falls back: no
// unmet requirement, no windowless painting, no refresh.
std::atomic<RequirementQuery> g_requirement_queries[256];
std::atomic<WindowlessPainter> g_painters[256];
std::atomic<WindowlessTest> g_windowless_tests[256];
std::atomic<RefreshHook> g_refresh_hooks[256];

// Passed to ResolveColour so that system colour indices resolve through GetSysColor.
std::uint32_t SystemColour(std::int32_t index) { return GetSysColor(index); }

}  // namespace

// The control is found by its field equate. The low word is the child id given at creation, feq +
// kControlIdBase cut to 16 bits, so subtracting the base gives the feq back. A zero lp, as from a
// menu or accelerator, is not a control's. The handle comparison rejects an id shared with some
// other child window. The control's own reply to kQueryCommand becomes the WM_COMMAND answer.
bool RouteControlCommand(Window* w, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!w || !lp) return false;
  ControlObject* c = w->ControlByFeq(static_cast<std::int32_t>(LOWORD(wp)) - window::win32::kControlIdBase);
  if (!c || !c->hwnd || c->hwnd != reinterpret_cast<HWND>(lp)) return false;
  result = SendMessageA(c->hwnd, kQueryCommand, wp, lp);
  return true;
}

namespace {

// The client window's procedure asks this first, and false lets it handle the message as usual.
// WM_PAINT is answered fully here: the windowless controls that meet the invalid rectangle are
// painted between BeginPaint and EndPaint, so no default painting follows.
bool ClientHook(Window* w, HWND client, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return TransparentEditColour(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp), &result);
    case WM_COMMAND:
      return RouteControlCommand(w, wp, lp, result);
    case WM_PAINT: {
      if (!w) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(client, &ps);
      PaintWindowlessControls(*w, client, dc, ps.rcPaint);
      EndPaint(client, &ps);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

FieldEventSink SetFieldEventSink(FieldEventSink sink) { return g_event_sink.exchange(sink); }
// An installed sink takes the event instead of the event loop, not as well as it.
void PostFieldEvent(ControlObject& control, std::uint16_t event) {
  if (FieldEventSink sink = g_event_sink.load()) {
    sink(control, event);
    return;
  }
  window::win32::FieldEvent(control, event, window::win32::FieldDelivery::kQueued);
}

StandardActionHandler SetStandardActionHandler(StandardActionHandler handler) {
  return g_standard_actions.exchange(handler);
}
bool RunStandardAction(Window& window, std::int32_t number) {
  StandardActionHandler h = g_standard_actions.load();
  return h ? h(window, number) : window::win32::DoStandardAction(window, number);
}

RequirementQuery SetRequirementQuery(std::uint8_t kind, RequirementQuery query) {
  return g_requirement_queries[kind].exchange(query);
}
// A kind with no query installed is never counted as unsatisfied.
bool UnsatisfiedRequirement(const ControlObject& control) {
  RequirementQuery q = g_requirement_queries[control.kind].load();
  return q ? q(control) : false;
}

// The result depends on the engine's colour_high_byte setting as well as on the value. A value
// ResolveColour rejects, such as -1, gives nullopt.
std::optional<COLORREF> ColourOf(std::int32_t value) {
  const auto c = window::ResolveColour(value, window::win32::Settings().colour_high_byte, SystemColour);
  if (!c) return std::nullopt;
  return static_cast<COLORREF>(*c);
}

HBRUSH RealBrush(HBRUSH brush) {
  // The highest system colour index is 30; class brushes given as index + 1 lie below 32.
  const UINT_PTR v = reinterpret_cast<UINT_PTR>(brush);
  // With a class registered with COLOR_BTNFACE + 1, v is 16 and the system brush for index 15 (the
  // button face) is returned. A real handle is returned unchanged.
  if (v != 0 && v <= 32) return GetSysColorBrush(static_cast<int>(v) - 1);
  return brush;
}

// The loop covers the control itself and then every container up the chain. A hide or disable bit,
// or a disabled native window, anywhere on that chain is enough. The visible style is tested only
// on the control's own window, and not for graphic kinds, whose native window may stay hidden
// while the parent draws them.
bool HiddenOrDisabled(const ControlObject& control) {
  // Containers that are not BOXED have no visible window of their own, so only their
  // attribute bits and disabled state count; the control's own window counts fully.
  for (const ControlObject* c = &control; c; c = c->container) {
    if (c->attributes & (window::control_attr::kHide | window::control_attr::kDisable)) return true;
    if (c->hwnd && (GetWindowLongA(c->hwnd, GWL_STYLE) & WS_DISABLED)) return true;
  }
  return control.hwnd && !window::IsGraphicKind(control.kind) &&
         !(GetWindowLongA(control.hwnd, GWL_STYLE) & WS_VISIBLE);
}

core::ValuePtr BoundValue(const ControlObject& control) {
  if (!control.binding.address) return nullptr;
  const window::UseDescriptor& u = control.binding.descriptor;
  return core::ValuePtr(core::MakeValue(control.binding.address, u.type, u.size, 0, false));
}

// Offset 0 means there is no such field: either the kind has no layout or the layout has no field
// of that name. Callers then read nothing.
std::uint32_t FieldOffsetOf(const window::Description& d, std::uint32_t record, const char* name) {
  const window::RecordLayout* layout = window::LayoutOfKind(d.KindOf(record));
  if (!layout) return 0;
  const window::FieldLayout* f = window::FieldNamed(*layout, name);
  return f ? f->offset : 0;
}

std::string RecordString(const window::Description& d, std::uint32_t record, const char* name) {
  const std::uint32_t at = FieldOffsetOf(d, record, name);
  // The field holds a reference into the description, read as a ULong at record + offset and then
  // resolved with String.
  return at ? std::string(d.String(d.ULong(record + at))) : std::string();
}

void InvalidateControl(const ControlObject& control) {
  if (!control.hwnd) return;
  // A graphic kind whose native window is hidden is drawn by its parent. So the parent's area
  // under control.rect, which is in the parent's client coordinates, is invalidated instead.
  if (window::IsGraphicKind(control.kind) && !(GetWindowLongA(control.hwnd, GWL_STYLE) & WS_VISIBLE)) {
    HWND parent = GetParent(control.hwnd);
    if (parent) InvalidateRect(parent, &control.rect, TRUE);
    return;
  }
  InvalidateRect(control.hwnd, nullptr, TRUE);
}

// The parent is repainted only when the hide bit actually changed, so hiding a control that is
// already hidden redraws nothing.
void SetWindowlessHidden(ControlObject& control, bool hidden) {
  const std::uint32_t before = control.attributes;
  control.attributes = hidden ? (before | window::control_attr::kHide) : (before & ~window::control_attr::kHide);
  if (before != control.attributes && control.hwnd)
    if (HWND parent = GetParent(control.hwnd)) InvalidateRect(parent, &control.rect, TRUE);
}

// This is called for any message, but only WM_WINDOWPOSCHANGING is acted on. Clearing
// SWP_SHOWWINDOW lets the rest of the move or resize go through while the native window stays
// hidden. The parent repaints the control's area so that the windowless drawing shows there
// instead.
void KeepWindowHidden(ControlObject& control, UINT msg, LPARAM lp) {
  if (msg != WM_WINDOWPOSCHANGING) return;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
  if (pos->flags & SWP_SHOWWINDOW) {
    pos->flags &= ~SWP_SHOWWINDOW;
    if (HWND parent = GetParent(control.hwnd)) InvalidateRect(parent, &control.rect, TRUE);
  }
}

WindowlessPainter SetWindowlessPainter(std::uint8_t kind, WindowlessPainter painter) {
  return g_painters[kind].exchange(painter);
}
void SetWindowlessTest(std::uint8_t kind, WindowlessTest test) { g_windowless_tests[kind].store(test); }

// A control is skipped when it has no window, has another native parent, has its hide bit set, has
// no painter for its kind, or fails its kind's windowless test. SaveDC and RestoreDC around each
// painter undo the clip and any objects the painter selected, so nothing carries over to the next
// control. Example: with area (0,0,100,50), a control at (80,40,120,60) meets it, so it is
// painted, clipped to its own rectangle.
void PaintWindowlessControls(Window& window, HWND parent, HDC dc, const RECT& area) {
  for (const auto& c : window.Controls()) {
    if (!c->hwnd || GetParent(c->hwnd) != parent) continue;
    if (c->attributes & window::control_attr::kHide) continue;
    WindowlessPainter paint = g_painters[c->kind].load();
    if (!paint) continue;
    if (WindowlessTest t = g_windowless_tests[c->kind].load(); t && !t(*c)) continue;
    RECT meet;
    if (!IntersectRect(&meet, &c->rect, &area)) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
    paint(*c, dc, c->rect);
    RestoreDC(dc, saved);
  }
}

void SetRefreshHook(std::uint8_t kind, RefreshHook hook) { g_refresh_hooks[kind].store(hook); }
// A kind without a refresh hook is left as it is.
void RefreshFromVariable(ControlObject& control) {
  if (RefreshHook h = g_refresh_hooks[control.kind].load()) h(control);
}
// The range includes both ends. For example, first 3 and last 5 refresh the controls with feq 3, 4
// and 5. Only (0, 0) means every control.
void RefreshWindowControls(Window& window, std::int32_t first, std::int32_t last) {
  const bool all = first == 0 && last == 0;
  for (const auto& c : window.Controls())
    if (all || (c->feq >= first && c->feq <= last)) RefreshFromVariable(*c);
}

// The parent's class brush, converted by RealBrush and falling back to the button face, fills the
// whole client area. The viewport origin is then moved by minus the control's position, because
// the windowless controls paint in the parent's coordinates. Example: for a control at (40,20), a
// windowless control at (50,30) lands at (10,10) here. The old origin is restored afterwards.
void PaintWhatLiesBeneath(ControlObject& c, HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH bg = RealBrush(reinterpret_cast<HBRUSH>(GetClassLongPtrA(parent, GCLP_HBRBACKGROUND)));
  FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
  if (!c.window) return;
  POINT old;
  SetViewportOrgEx(dc, -c.rect.left, -c.rect.top, &old);
  PaintWindowlessControls(*c.window, parent, dc, c.rect);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

// The property set at WM_NCCREATE leads to the control object. An edit without it is not the
// engine's control, and its parent answers as usual.
bool TransparentEditColour(HWND edit, HDC dc, LRESULT* result) {
  auto* c = edit ? static_cast<ControlObject*>(GetPropA(edit, window::win32::kControlProperty))
                 : nullptr;
  if (!c || !(c->attributes & (window::control_attr::kTransparent | window::control_attr::kFlat)))
    return false;
  const auto kind = static_cast<window::Kind>(c->kind);
  if (kind != window::Kind::kEntry && kind != window::Kind::kSpin && kind != window::Kind::kText)
    return false;
  // The brush is taken in order from the window's own background, then the parent's class brush,
  // then the button face. Some brush is therefore always returned.
  HBRUSH brush = c->window ? c->window->background : nullptr;
  if (!brush) brush = RealBrush(reinterpret_cast<HBRUSH>(GetClassLongPtrA(GetParent(edit), GCLP_HBRBACKGROUND)));
  if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  // The text cells take the same colour, so the text is drawn opaque and nothing is left
  // behind when it scrolls or is deleted.
  LOGBRUSH lb{};
  // Only a solid brush has a single colour to give the text cells. For any other brush, the DC's
  // background colour is left as it was.
  if (GetObjectA(brush, sizeof lb, &lb) && lb.lbStyle == BS_SOLID) SetBkColor(dc, lb.lbColor);
  *result = reinterpret_cast<LRESULT>(brush);
  return true;
}

// call_once makes every later call do nothing, so the hooks are installed a single time.
void InstallClientHook() {
  static std::once_flag once;
  std::call_once(once, [] {
    window::win32::SetClientMessageHook(ClientHook);
    // The event loop refreshes a window's controls through each kind's own refresh.
    // The kinds keep no copy of their variables to compare with, so a refresh of changed
    // variables only refreshes every control in the range.
    window::win32::SetRefreshControls([](Window& w, std::int32_t first, std::int32_t last, bool) {
      RefreshWindowControls(w, first, last);
    });
  });
}

}  // namespace tsl::controls::win32
