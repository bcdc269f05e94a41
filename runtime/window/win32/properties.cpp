// The property interface over native windows and controls: the objects' side of the
// shared property classes, the chains, the entry points, sets carried to the owning thread,
// the engine's SYSTEM wires and the DeferMove batch. Win32.
#include "runtime/window/win32/properties.h"

#include "runtime/window/win32/window_palette.h"
#include "runtime/window/win32/window_scrolling.h"

#include "runtime/core/string_stack.h"
#include "runtime/core/thread_end.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_element.h"
#include "runtime/window/property_menu_item.h"
#include "runtime/window/system_object.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_bar.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/events.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_palette.h"
#include "runtime/window/win32/window_scrolling.h"
#include "runtime/window/window_errors.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <commctrl.h>

namespace tsl::window::win32 {


namespace {

// PropCode as the int32_t key RegisterSystemWire takes.
constexpr std::int32_t Code(PropCode c) { return static_cast<std::int32_t>(c); }

// The thread's own target window, set by SetTargetWindow; Resolve consults it first for
// kTargetWindow.
thread_local Window* t_target = nullptr;

// Controls live in the client window when the window has one, else in the window itself; control
// coordinates are relative to this handle.
HWND ClientOf(const Window& w) { return w.client_hwnd ? w.client_hwnd : w.hwnd; }

// Edges to origin and size: RECT {10, 20, 110, 70} becomes {10, 20, 100, 50}.
PixelRect ToPixelRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

void ReportInvalidHandle() { ReportWindowError(InternalError::kInternal506, kDetailInvalidHandle); }

std::string WindowText(HWND hwnd) {
  // The engine's windows belong to this process, so WM_GETTEXT is what GetWindowText would
  // send anyway. One message for the usual short texts; longer ones are measured first.
  char small[256];
  // n counts the characters copied without the terminator; the 256-byte buffer holds at most 255,
  // so a text of exactly 255 may have been cut.
  const auto n = static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)));
  // Only n up to 254 is known complete; 255 or more goes to the measured path.
  if (n >= 0 && n < static_cast<int>(sizeof small) - 1) return std::string(small, static_cast<std::size_t>(n));
  // WM_GETTEXTLENGTH plus one for the terminator; the resize to WM_GETTEXT's count then drops the
  // terminator and any shortfall.
  std::string text(static_cast<std::size_t>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      SendMessageA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// Empty name gives the standard arrow; otherwise a cursor resource of the executable, then a
// cursor file of that name, and the arrow again when both fail, so a cursor is never left null.
HCURSOR LoadNamedCursor(const std::string& name) {
  if (name.empty()) return LoadCursorA(nullptr, IDC_ARROW);
  if (HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), name.c_str())) return c;
  if (HCURSOR c = LoadCursorFromFileA(name.c_str())) return c;
  return LoadCursorA(nullptr, IDC_ARROW);
}

// Only these three numbers are colours of a ColourBlock; null tells callers the number is not a
// colour.
std::int32_t* ColourSlot(ColourBlock& colours, ElementNumber n) {
  switch (n) {
    case ElementNumber::kColor: return &colours.background;
    case ElementNumber::kSelectedColor: return &colours.selected_text;
    case ElementNumber::kSelectedFillColor: return &colours.selected_background;
    default: return nullptr;
  }
}

// ---- a control ----------------------------------------------------------------------------

bool IsInside(const ControlObject& c, const ControlObject& container) {
  // Walks up the container chain; true only for a strict ancestor, so a control is not inside
  // itself.
  for (const ControlObject* k = c.container; k; k = k->container)
    if (k == &container) return true;
  return false;
}

// Hidden when its own kHide or any ancestor's is set; SW_SHOWNA shows without activating.
void ShowAsDeclared(const ControlObject& c) {
  if (!c.hwnd) return;
  bool show = !(c.attributes & control_attr::kHide);
  for (const ControlObject* k = c.container; k && show; k = k->container)
    if (k->attributes & control_attr::kHide) show = false;
  ShowWindow(c.hwnd, show ? SW_SHOWNA : SW_HIDE);
}

// A PropertyElement over one ControlObject, holding it by reference; RunOn builds one on the stack
// per request, so it never outlives the call.
class ControlElement final : public PropertyElement {
 public:
  explicit ControlElement(ControlObject& c) : m_c(c) {}

  bool IsWindow() const override { return false; }
  std::uint8_t Kind() const override { return m_c.kind; }
  std::uint32_t Word(ElementWord w) const override {
    switch (w) {
      case ElementWord::kAttributes: return m_c.attributes;
      case ElementWord::kStyle: return m_c.style;
      case ElementWord::kOptions: return m_c.options;
    }
    return 0;
  }
  void SetWord(ElementWord w, std::uint32_t v) override {
    // Only attributes and options are stored here, without a native change; style is read-only
    // through this element.
    if (w == ElementWord::kAttributes) m_c.attributes = v;
    if (w == ElementWord::kOptions) m_c.options = v;
  }
  std::string Text(ElementText t) const override {
    switch (t) {
      // Read from the native window while it exists, so text the user has edited is what is
      // returned.
      case ElementText::kText: return m_c.hwnd ? WindowText(m_c.hwnd) : m_c.text;
      case ElementText::kTip: return m_c.texts.tip;
      case ElementText::kMsg: return m_c.texts.msg;
      case ElementText::kHlp: return m_c.texts.hlp;
      case ElementText::kCursor: return m_c.cursor_name;
      case ElementText::kIcon: return m_c.icon_name;
    }
    return {};
  }
  void SetText(ElementText t, std::string_view v) override {
    switch (t) {
      case ElementText::kText:
        m_c.text.assign(v);
        if (m_c.hwnd) SetWindowTextA(m_c.hwnd, m_c.text.c_str());
        break;
      case ElementText::kTip: m_c.texts.tip.assign(v); break;
      case ElementText::kMsg:
        m_c.texts.msg.assign(v);
        // Setting the message clears its inherited mark, so the value is the control's own.
        m_c.texts.msg_inherited = false;
        break;
      case ElementText::kHlp:
        m_c.texts.hlp.assign(v);
        m_c.texts.hlp_inherited = false;
        break;
      case ElementText::kCursor:
        m_c.cursor_name.assign(v);
        // The cursor is loaded when its name is set, not when it is shown.
        m_c.cursor = LoadNamedCursor(m_c.cursor_name);
        break;
      case ElementText::kIcon: m_c.icon_name.assign(v); break;
    }
  }
  std::int32_t Number(ElementNumber n) const override {
    switch (n) {
      case ElementNumber::kKey: return static_cast<std::int32_t>(m_c.texts.key);
      case ElementNumber::kStd: return m_c.std_action;
      case ElementNumber::kJustifyOffset: return m_c.justify_offset;
      default:
        if (const std::int32_t* slot = ColourSlot(m_c.colours, n)) return *slot;
        return 0;
    }
  }
  void SetNumber(ElementNumber n, std::int32_t v) override {
    switch (n) {
      case ElementNumber::kKey: m_c.texts.key = static_cast<std::uint32_t>(v); return;
      case ElementNumber::kStd: m_c.std_action = v; return;
      case ElementNumber::kJustifyOffset: m_c.justify_offset = v; return;
      default: break;
    }
    std::int32_t* slot = ColourSlot(m_c.colours, n);
    // Numbers that are not colours are ignored; an unchanged value returns before the brushes are
    // touched, which keeps their reference counts balanced.
    if (!slot || *slot == v) return;
    if (n == ElementNumber::kColor) {
      // The background brush is shared per colour and counted.
      if (m_c.background && *slot != -1) ReleaseBrush(*slot);
      // -1 means no background of its own: no brush.
      m_c.background = v != -1 ? AcquireBrush(v) : nullptr;
    }
    *slot = v;
    if (m_c.hwnd) InvalidateRect(m_c.hwnd, nullptr, TRUE);
  }
  std::optional<std::int64_t> Native(NativeValue v) const override {
    switch (v) {
      case NativeValue::kHandle: return reinterpret_cast<std::intptr_t>(m_c.hwnd);
      case NativeValue::kWndProc:
        return m_c.hwnd ? std::optional<std::int64_t>(GetWindowLongPtrA(m_c.hwnd, GWLP_WNDPROC)) : std::nullopt;
      // The container's equate, or 0 for a control placed directly on the window.
      case NativeValue::kParent: return m_c.container ? m_c.container->feq : 0;
      case NativeValue::kInToolBar:
        // 1 when any container up the chain is a toolbar, however deep.
        for (const ControlObject* k = m_c.container; k; k = k->container)
          if (k->kind == static_cast<std::uint8_t>(window::Kind::kToolbar)) return 1;
        return 0;
      case NativeValue::kDisabled: return m_c.hwnd && !IsWindowEnabled(m_c.hwnd) ? 1 : 0;
      default: return std::nullopt;
    }
  }
  bool SetNative(NativeValue v, std::int64_t value) override {
    HWND h = reinterpret_cast<HWND>(static_cast<std::intptr_t>(value));
    if (v == NativeValue::kWndProc) {
      // A zero procedure is ignored; the request still counts as handled.
      if (m_c.hwnd && value) SetWindowLongPtrA(m_c.hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(value));
      return true;
    }
    if (v != NativeValue::kHandle) return false;
    // A null or dead handle is refused, leaving the control as it was.
    if (!h || !::IsWindow(h)) return false;
    if (h == m_c.hwnd) return true;
    // The given window takes the old one's place, identifier and visibility.
    HWND old = m_c.hwnd;
    // The new window goes under the old one's parent, or under the window's client when there is
    // no old one.
    HWND parent = old ? GetParent(old) : ClientOf(*m_c.window);
    RECT r = m_c.rect;
    bool visible = true;
    if (old) {
      // The old window's screen rectangle mapped into the parent's coordinates; without an old
      // window the stored rect is used.
      GetWindowRect(old, &r);
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      visible = IsWindowVisible(old) != FALSE;
    }
    if (GetParent(h) != parent) SetParent(h, parent);
    // Same identifier rule as Renumber: feq plus kControlIdBase in the low 16 bits, so WM_COMMAND
    // from the new window maps back to this control.
    SetWindowLongPtrA(h, GWLP_ID, (m_c.feq + kControlIdBase) & 0xFFFF);
    // Inserted just after the old window in Z order, so it takes the old one's place in the tab
    // order.
    SetWindowPos(h, old ? old : HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE);
    ShowWindow(h, visible ? SW_SHOWNA : SW_HIDE);
    // The same property name as kControlProperty, pointing at this ControlObject, so the new
    // window is found as an engine control.
    SetPropA(h, "tsl_pfield", &m_c);
    m_c.hwnd = h;
    m_c.rect = r;
    // The old window is destroyed only after the new one is in place.
    if (old) DestroyWindow(old);
    return true;
  }
  void Apply(Effect e, bool on) override {
    // A control without a native window takes no effects; the stored words already hold the
    // change.
    if (!m_c.hwnd) return;
    switch (e) {
      case Effect::kShow:
        // A control shows only while neither it nor any container holding it is hidden;
        // a container's change reaches everything inside it.
        ShowAsDeclared(m_c);
        // A container's show or hide is replayed on every control inside it, so each ends up
        // visible only when its whole chain is.
        if (m_c.holds_children && m_c.window)
          for (const auto& k : m_c.window->controls)
            if (IsInside(*k, m_c)) ShowAsDeclared(*k);
        break;
      case Effect::kScrollBars:
        ShowScrollBar(m_c.hwnd, SB_HORZ, (m_c.attributes & control_attr::kHScroll) != 0);
        ShowScrollBar(m_c.hwnd, SB_VERT, (m_c.attributes & control_attr::kVScroll) != 0);
        break;
      case Effect::kTabStop: {
        LONG_PTR style = GetWindowLongPtrA(m_c.hwnd, GWL_STYLE);
        // On clears WS_TABSTOP, off sets it; m_c.style then mirrors the native style.
        style = on ? (style & ~static_cast<LONG_PTR>(WS_TABSTOP)) : (style | WS_TABSTOP);
        SetWindowLongPtrA(m_c.hwnd, GWL_STYLE, style);
        m_c.style = static_cast<std::uint32_t>(style);
        break;
      }
      case Effect::kRepaint: InvalidateRect(m_c.hwnd, nullptr, TRUE); break;
      case Effect::kDisable:
        // The program's choice: the idle step no longer enables it with its menu item.
        m_c.disabled_by_item = false;
        EnableWindow(m_c.hwnd, !on);
        break;
      default: break;
    }
  }
  UnitScale Scale() const override { return m_c.window ? m_c.window->scale : UnitScale{}; }
  PixelRect Bounds() const override {
    // Without a native window the stored rect answers; otherwise the live rectangle is mapped into
    // the window's client coordinates, the same frame Move takes.
    if (!m_c.hwnd || !m_c.window) return ToPixelRect(m_c.rect);
    RECT r{};
    GetWindowRect(m_c.hwnd, &r);
    MapWindowPoints(nullptr, ClientOf(*m_c.window), reinterpret_cast<POINT*>(&r), 2);
    return ToPixelRect(r);
  }
  void Move(const PixelRect& p) override {
    if (!m_c.hwnd || !m_c.window) return;
    POINT at{p.x, p.y};
    // p is in the window's client coordinates; it is mapped into the control's own parent, which
    // may be a container.
    MapWindowPoints(ClientOf(*m_c.window), GetParent(m_c.hwnd), &at, 1);
    const RECT r{at.x, at.y, at.x + p.width, at.y + p.height};
    m_c.rect = r;
    // May be held in the thread's DeferMove batch instead of moving at once.
    MoveControlWindow(m_c.hwnd, r);
  }
  FontDescription Font() const override { return m_c.font_description; }
  void SetFont(const FontDescription& f) override {
    // The new font is acquired before the old one is released, so when both are the same shared
    // font its count never reaches zero in between; if the system cannot make the font nothing
    // changes.
    SharedFont* font = AcquireFont(f);
    if (!font) return;
    m_c.font_description = f;
    if (m_c.hwnd) SendMessageA(m_c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font->handle), TRUE);
    ReleaseFont(m_c.font);
    m_c.font = font;
  }
  std::int32_t FontCharsPerInch() const override {
    // Characters per inch from the font's average width and the display's horizontal resolution; 0
    // without a font.
    return m_c.font ? CharsPerInch(m_c.font->measures.avg_width, DisplayResolution().dpi_x) : 0;
  }
  std::int32_t OwnerFontColour() const override {
    return m_c.window ? m_c.window->font_description.colour : -1;
  }
  std::int32_t Feq() const override { return m_c.feq; }
  bool Renumber(std::int32_t feq) override {
    // Refused when the control has no window or the window already finds a control under that
    // equate.
    if (!m_c.window || m_c.window->ControlByFeq(feq)) return false;
    m_c.feq = feq;
    if (m_c.hwnd) SetWindowLongPtrA(m_c.hwnd, GWLP_ID, (feq + kControlIdBase) & 0xFFFF);
    return true;
  }
  std::vector<std::uint32_t>* AlertSlots() override {
    // Re-formed to kAlertSlots entries when the size differs, then handed out for the caller to
    // edit in place.
    if (m_c.alerts.size() != kAlertSlots) m_c.alerts = AlertSlotsFrom(m_c.alerts);
    return &m_c.alerts;
  }

 private:
  ControlObject& m_c;
};

// ---- a window -----------------------------------------------------------------------------

class WindowElement final : public PropertyElement {
 public:
  explicit WindowElement(Window& w) : m_w(w) {}

  bool IsWindow() const override { return true; }
  std::uint8_t Kind() const override {
    // A window reports as a report or a plain window; it has no control kind of its own.
    return static_cast<std::uint8_t>(m_w.IsReport() ? window::Kind::kReport : window::Kind::kWindow);
  }
  std::uint32_t Word(ElementWord w) const override {
    switch (w) {
      case ElementWord::kAttributes: return m_w.attributes;
      case ElementWord::kStyle: {
        // Once shown, minimised and maximised read as the window is now, whoever made it so
        // (before its first display a window opened maximised is not maximised yet).
        std::uint32_t style = m_w.style;
        // Live state is used only once the window is visible or minimised; before its first
        // display the stored bits answer.
        if (m_w.hwnd && (IsWindowVisible(m_w.hwnd) || IsIconic(m_w.hwnd))) {
          style = IsIconic(m_w.hwnd) ? (style | style_word::kIconize) : (style & ~style_word::kIconize);
          style = IsZoomed(m_w.hwnd) ? (style | style_word::kMaximize) : (style & ~style_word::kMaximize);
        }
        return style;
      }
      case ElementWord::kOptions: return m_w.options;
    }
    return 0;
  }
  void SetWord(ElementWord w, std::uint32_t v) override {
    // Only the stored words change; the native window follows through Apply.
    if (w == ElementWord::kAttributes) m_w.attributes = v;
    if (w == ElementWord::kStyle) m_w.style = v;
    if (w == ElementWord::kOptions) m_w.options = v;
  }
  std::string Text(ElementText t) const override {
    switch (t) {
      case ElementText::kText: return m_w.hwnd ? WindowText(m_w.hwnd) : m_w.caption;
      case ElementText::kMsg: return m_w.msg;
      case ElementText::kHlp: return m_w.hlp;
      case ElementText::kCursor: return m_w.cursor_name;
      case ElementText::kIcon: return m_w.icon_name;
      case ElementText::kTip: return {};
    }
    return {};
  }
  void SetText(ElementText t, std::string_view v) override {
    switch (t) {
      case ElementText::kText:
        m_w.caption.assign(v);
        if (m_w.hwnd) SetWindowTextA(m_w.hwnd, m_w.caption.c_str());
        break;
      case ElementText::kMsg: m_w.msg.assign(v); break;
      case ElementText::kHlp: m_w.hlp.assign(v); break;
      case ElementText::kCursor:
        m_w.cursor_name.assign(v);
        m_w.cursor = LoadNamedCursor(m_w.cursor_name);
        // A class cursor, so every window of the same class changes with it.
        if (m_w.hwnd) SetClassLongPtrA(m_w.hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(m_w.cursor));
        break;
      case ElementText::kIcon: SetIcon(v); break;
      case ElementText::kTip: break;
    }
  }
  std::int32_t Number(ElementNumber n) const override {
    switch (n) {
      case ElementNumber::kTimer: return static_cast<std::int32_t>(m_w.timer_period);
      case ElementNumber::kPalette:
        // The live palette's size when one exists, else the stored entry count.
        return m_w.palette ? static_cast<std::int32_t>(m_w.palette->model.Size())
                           : m_w.palette_entries;
      case ElementNumber::kMinWidth: return m_w.min_width;
      case ElementNumber::kMinHeight: return m_w.min_height;
      case ElementNumber::kMaxWidth: return m_w.max_width;
      case ElementNumber::kMaxHeight: return m_w.max_height;
      // Read from the native bars; 0 while the window is closed.
      case ElementNumber::kHScrollPos: return m_w.hwnd ? GetScrollPos(m_w.hwnd, SB_HORZ) : 0;
      case ElementNumber::kVScrollPos: return m_w.hwnd ? GetScrollPos(m_w.hwnd, SB_VERT) : 0;
      default:
        if (const std::int32_t* slot = ColourSlot(m_w.colours, n)) return *slot;
        return 0;
    }
  }
  void SetNumber(ElementNumber n, std::int32_t v) override {
    switch (n) {
      case ElementNumber::kTimer:
        // The old timer stops; a non-zero period starts native timer 1 at period x 10 ms.
        SetWindowTimer(m_w, v > 0 ? static_cast<std::uint32_t>(v) : 0);
        return;
      case ElementNumber::kPalette:
        // Kept always; an open window's native palette follows when palettes are on.
        m_w.palette_entries = v;
        // Non-positive sizes are passed as 0.
        if (m_w.hwnd && Settings().palettes) SetPaletteSize(m_w, v > 0 ? std::uint32_t(v) : 0);
        return;
      case ElementNumber::kMinWidth: m_w.min_width = v; return;
      case ElementNumber::kMinHeight: m_w.min_height = v; return;
      case ElementNumber::kMaxWidth: m_w.max_width = v; return;
      case ElementNumber::kMaxHeight: m_w.max_height = v; return;
      case ElementNumber::kHScrollPos:
      case ElementNumber::kVScrollPos: {
        if (!m_w.hwnd) return;
        const bool h = n == ElementNumber::kHScrollPos;
        if (ScrollsItsClient(m_w)) {
          // The view moves with its bars: the client window holding the controls follows.
          ScrollWindowTo(m_w, h ? v : m_w.scroll_position.x, h ? m_w.scroll_position.y : v);
          return;
        }
        SetScrollPos(m_w.hwnd, h ? SB_HORZ : SB_VERT, v, TRUE);
        // Otherwise the bar moves and a scroll message is sent so the window's own scroll handling
        // follows; the position travels in 16 bits of wParam.
        SendMessageA(m_w.hwnd, h ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, v & 0xFFFF), 0);
        return;
      }
      default:
        // An open window's background brush follows its colour (shared and counted).
        if (ColourBlock c = m_w.colours; std::int32_t* slot = ColourSlot(c, n)) {
          *slot = v;
          if (m_w.hwnd)
            SetWindowColours(m_w, c);
          else
            m_w.colours = c;
        }
        return;
    }
  }
  std::optional<std::int64_t> Native(NativeValue v) const override {
    switch (v) {
      case NativeValue::kHandle: return reinterpret_cast<std::intptr_t>(m_w.hwnd);
      case NativeValue::kClientHandle: return reinterpret_cast<std::intptr_t>(m_w.client_hwnd);
      case NativeValue::kClientWndProc:
        return m_w.client_hwnd ? std::optional<std::int64_t>(GetWindowLongPtrA(m_w.client_hwnd, GWLP_WNDPROC))
                               : std::nullopt;
      case NativeValue::kThread: return m_w.thread_number;
      case NativeValue::kActive: {
        if (m_w.IsMdiChild())
          return reinterpret_cast<HWND>(SendMessageA(MdiClientWindow(), WM_MDIGETACTIVE, 0, 0)) == m_w.hwnd;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // The window's own thread is asked, since the active window is kept per thread.
        return GetGUIThreadInfo(m_w.thread_id, &info) && info.hwndActive == m_w.hwnd;
      }
      case NativeValue::kAcceptAll: return m_w.events.accept.accept_all ? 1 : 0;
      case NativeValue::kEventsWaiting: return m_w.events.queue.Empty() ? 0 : 1;
      default: return std::nullopt;
    }
  }
  bool SetNative(NativeValue v, std::int64_t value) override {
    switch (v) {
      case NativeValue::kClientWndProc:
        if (m_w.client_hwnd && value) SetWindowLongPtrA(m_w.client_hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(value));
        return true;
      case NativeValue::kAcceptAll:
        // On: the loop walks every control as Select(0) does; off ends the walk.
        m_w.events.accept.accept_all = value != 0;
        m_w.events.accept.accept_all_last = nullptr;
        // One wake-up message at a time: wake_pending stops a second post before the first is
        // handled, and stays false if the post fails.
        if (value && !m_w.wake_pending && m_w.hwnd)
          m_w.wake_pending = PostMessageA(m_w.hwnd, ::tsl::window::Number(PrivateMessage::kWakeUp), 0, 0) != 0;
        return true;
      case NativeValue::kActive:
        // Zero or a closed window does nothing but still counts as handled.
        if (!value || !m_w.hwnd) return true;
        HoldActivation();
        if (m_w.IsMdiChild()) {
          SendMessageA(MdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_w.hwnd), 0);
        } else {
          SetForegroundWindow(m_w.hwnd);
          SetActiveWindow(m_w.hwnd);
        }
        ReleaseActivation();
        return true;
      default: return false;
    }
  }
  void Apply(Effect e, bool on) override {
    // Closed windows take only a units change, so positions read and set before opening use the
    // current scale.
    if (!m_w.hwnd) {
      if (e == Effect::kUnits) Rescale();
      return;
    }
    switch (e) {
      // On hides the window, off shows it.
      case Effect::kShow: ShowWindow(m_w.hwnd, on ? SW_HIDE : SW_SHOW); break;
      case Effect::kScrollBars: {
        const bool h = (m_w.attributes & window_attr::kHScroll) != 0;
        const bool v = (m_w.attributes & window_attr::kVScroll) != 0;
        ShowScrollBar(m_w.hwnd, SB_HORZ, h);
        ShowScrollBar(m_w.hwnd, SB_VERT, v);
        // A bar taken away leaves the view at its origin; the bars left measure the
        // controls again and the client area is laid out anew.
        if (!h) {
          m_w.scroll_position.x = 0;
          SetScrollPos(m_w.hwnd, SB_HORZ, 0, FALSE);
        }
        if (!v) {
          m_w.scroll_position.y = 0;
          SetScrollPos(m_w.hwnd, SB_VERT, 0, FALSE);
        }
        if (ScrollsItsClient(m_w)) {
          // A window that scrolls its client re-measures its bars; otherwise the client area is
          // laid out again at its present size.
          SetUpScrollBars(m_w);
        } else {
          RECT client{};
          GetClientRect(m_w.hwnd, &client);
          LayOutWindow(m_w, client.right, client.bottom);
        }
        break;
      }
      case Effect::kRestyle: Restyle(); break;
      case Effect::kGrayChildren:
        Restyle();
        // Restyled, then the window and all its children are invalidated and erased, so every
        // control repaints.
        RedrawWindow(m_w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        break;
      case Effect::kIconize: ShowWindow(m_w.hwnd, on ? SW_MINIMIZE : SW_RESTORE); break;
      case Effect::kMaximize:
        if (m_w.IsMdiChild())
          SendMessageA(MdiClientWindow(), on ? WM_MDIMAXIMIZE : WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_w.hwnd), 0);
        else
          ShowWindow(m_w.hwnd, on ? SW_MAXIMIZE : SW_RESTORE);
        break;
      case Effect::kRecentre:
        if (on) Recentre();
        break;
      case Effect::kUnits: Rescale(); break;
      case Effect::kRepaint: InvalidateRect(m_w.hwnd, nullptr, TRUE); break;
      default: break;
    }
  }
  UnitScale Scale() const override { return m_w.scale; }
  PixelRect Bounds() const override {
    RECT r{};
    if (!m_w.hwnd) return {};
    GetWindowRect(m_w.hwnd, &r);
    // MDI children report in the MDI client's coordinates; other windows stay in screen
    // coordinates.
    if (HWND parent = PlacementParent()) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return ToPixelRect(r);
  }
  void Move(const PixelRect& p) override {
    if (m_w.hwnd)
      SetWindowPos(m_w.hwnd, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PixelRect ClientBounds() const override {
    if (!m_w.hwnd) return {};
    RECT r{};
    GetClientRect(m_w.hwnd, &r);
    // With a null PlacementParent this maps to the screen, so ClientBounds uses the same frame as
    // Bounds.
    MapWindowPoints(m_w.hwnd, PlacementParent(), reinterpret_cast<POINT*>(&r), 2);
    return ToPixelRect(r);
  }
  void SetClientSize(std::int32_t width, std::int32_t height) override {
    if (!m_w.hwnd) return;
    RECT client{}, outer{};
    GetClientRect(m_w.hwnd, &client);
    GetWindowRect(m_w.hwnd, &outer);
    // The frame's extra size is kept: outer 300 wide with client 284 and a requested width of 400
    // gives 416.
    SetWindowPos(m_w.hwnd, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                 outer.bottom - outer.top + height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FontDescription Font() const override { return m_w.font_description; }
  void SetFont(const FontDescription& f) override {
    SharedFont* font = AcquireFont(f);
    if (!font) return;
    m_w.font_description = f;
    ReleaseFont(m_w.font);
    m_w.font = font;
    // Dialog units are the window font's: positions read and set in the new font's units.
    Rescale();
  }
  std::int32_t FontCharsPerInch() const override {
    return m_w.font ? CharsPerInch(m_w.font->measures.avg_width, DisplayResolution().dpi_x) : 0;
  }
  // The window itself is equate 0.
  std::int32_t Feq() const override { return 0; }
  std::vector<std::int32_t> ControlFeqs() const override {
    std::vector<std::int32_t> feqs;
    feqs.reserve(m_w.controls.size());
    for (const auto& c : m_w.controls) feqs.push_back(c->feq);
    return feqs;
  }
  std::vector<std::uint32_t>* AlertSlots() override {
    if (m_w.alerts.size() != kAlertSlots) m_w.alerts = AlertSlotsFrom(m_w.alerts);
    return &m_w.alerts;
  }
  std::optional<std::int32_t> StatusWidth(std::int32_t i) const override {
    // Negative indices or sections never set give no value.
    if (i < 0 || static_cast<std::size_t>(i) >= m_w.status_widths.size()) return std::nullopt;
    return m_w.status_widths[static_cast<std::size_t>(i)];
  }
  void SetStatusWidth(std::int32_t i, std::int32_t width) override {
    // Sections 0 to 254; growing the list pads the new sections with width 0.
    if (i < 0 || i >= 255) return;
    if (static_cast<std::size_t>(i) >= m_w.status_widths.size())
      m_w.status_widths.resize(static_cast<std::size_t>(i) + 1, 0);
    m_w.status_widths[static_cast<std::size_t>(i)] = width;
    if (!m_w.hwnd) return;
    // The status bar is created on the first width set for an open window, using the SYSTEM
    // group's status font when one is set.
    if (!m_w.status_bar) {
      m_w.status_bar = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                       m_w.hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
      if (!m_w.status_bar) return;
      const HFONT font = SystemGroupFontOr(SystemFontGroup::kStatus,
                                           static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
      SendMessageA(m_w.status_bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    RECT client{};
    GetClientRect(m_w.hwnd, &client);
    // The client area is laid out again so the bar takes its room.
    LayOutWindow(m_w, client.right, client.bottom);
  }
  std::optional<std::string> StatusText(std::int32_t i) const override {
    // No value without a bar or for a section StatusWidth does not know.
    if (!m_w.status_bar || !StatusWidth(i)) return std::nullopt;
    const LRESULT length = SendMessageA(m_w.status_bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(i), 0);
    // The low word of the answer is the text length; one more byte holds the terminator, dropped
    // again by the resize.
    std::string text(static_cast<std::size_t>(LOWORD(length)) + 1, '\0');
    SendMessageA(m_w.status_bar, SB_GETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(length));
    return text;
  }
  void SetStatusText(std::int32_t i, std::string_view text) override {
    if (!m_w.status_bar || i < 0 || i >= 255) return;
    // Copied because a string_view need not be terminated.
    const std::string copy(text);
    SendMessageA(m_w.status_bar, SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(copy.c_str()));
  }

 private:
  // MDI children are placed in their MDI client; other windows in the screen (null parent).
  HWND PlacementParent() const { return m_w.IsMdiChild() ? GetParent(m_w.hwnd) : nullptr; }

  void SetIcon(std::string_view name) {
    m_w.icon_name.assign(name);
    HICON icon = images::win32::LoadOwnedIcon(m_w.icon_name, 0);
    // Without an owned icon the stock application icon is shown, but m_w.icon stays null, so only
    // icons this window owns are destroyed.
    HICON shown = icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
    if (m_w.hwnd) {
      SetClassLongPtrA(m_w.hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(shown));
      SetClassLongPtrA(m_w.hwnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(shown));
      SendMessageA(m_w.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(shown));
      SendMessageA(m_w.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(shown));
      // Restyled because whether an icon name is set feeds the computed style.
      Restyle();
    }
    // The old icon is destroyed only after the window shows the new one.
    if (m_w.icon) DestroyIcon(m_w.icon);
    m_w.icon = icon;
  }

  void Restyle() {
    NativeWindowStyleInput in;
    in.base = {m_w.style, !m_w.icon_name.empty(), m_w.IsMdiChild(), m_w.menubar != nullptr, false};
    in.has_caption = !m_w.caption.empty();
    in.has_native_parent = GetParent(m_w.hwnd) != nullptr || GetWindow(m_w.hwnd, GW_OWNER) != nullptr;
    in.hidden_by_system = Settings().hide;
    // The style is computed from the description, with kOpenMaximisedMark cleared.
    const std::uint32_t computed = ComputeNativeWindowStyle(in).style & ~kOpenMaximisedMark;
    // The window's present state (shown, enabled, minimised, maximised) stays.
    constexpr std::uint32_t kState = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;
    const auto current = static_cast<std::uint32_t>(GetWindowLongPtrA(m_w.hwnd, GWL_STYLE));
    // Example: computed without WS_VISIBLE on a shown window keeps WS_VISIBLE, so restyling never
    // hides, enables, restores or maximises the window.
    const std::uint32_t next = (computed & ~kState) | (current & kState);
    m_w.native_style = next;
    // An unchanged style skips the frame recalculation.
    if (next == current) return;
    SetWindowLongPtrA(m_w.hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    // SWP_FRAMECHANGED makes the system recompute the nonclient area for the new style.
    SetWindowPos(m_w.hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  void Recentre() {
    RECT r{}, area{};
    GetWindowRect(m_w.hwnd, &r);
    if (HWND parent = PlacementParent()) {
      GetClientRect(parent, &area);
    } else {
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Centred in the MDI client or the work area; the offset is clamped at 0, so a window 2000
    // wide in an area 1920 wide is placed at the area's left edge.
    const int x = area.left + std::max(0, static_cast<int>((area.right - area.left - width) / 2));
    const int y = area.top + std::max(0, static_cast<int>((area.bottom - area.top - height) / 2));
    SetWindowPos(m_w.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void Rescale() {
    // The scale depends on the attributes, report or window, the font's measures and the display
    // resolution; no font gives default measures.
    m_w.scale = MakeUnitScale(m_w.attributes, m_w.IsReport(), m_w.font ? m_w.font->measures : FontMeasures{},
                              DisplayResolution());
  }

  Window& m_w;
};

// ---- chains -------------------------------------------------------------------------------

class KindLink final : public PropertyLink {
 public:
  KindLink(ControlObject& c, const KindPropertyHandler& h) : m_c(c), m_h(h) {}
  // A missing handler answers false, so the chain goes on to the next link.
  bool Get(const PropertyCall& call) override { return m_h.get && m_h.get(m_c, call); }
  bool Set(const PropertyCall& call, std::string_view value) override {
    return m_h.set && m_h.set(m_c, call, value);
  }
  bool SetObject(const PropertyCall& call, core::Value* value) {
    return m_h.set_object && m_h.set_object(m_c, call, value);
  }

 private:
  ControlObject& m_c;
  KindPropertyHandler m_h;
};

// Open means a Window object whose native handle still exists.
bool IsOpen(const Window* w) { return w && w->hwnd && ::IsWindow(w->hwnd); }

Window* Resolve(WindowRef ref) {
  // An explicit reference is the Window itself; kTargetWindow falls back from the thread's target
  // to its top window and then to the frame.
  if (ref != kTargetWindow) return reinterpret_cast<Window*>(ref);
  if (t_target) return t_target;
  if (ThreadWindows* tw = CurrentThreadWindows(); tw && tw->top) return tw->top;
  return CurrentFrame();
}

enum class Operation { kGet, kSet, kSetObject };

struct Request {
  Operation op;
  std::int32_t control;
  PropertyCall call;
  // A view of the caller's string, valid only until Dispatch returns; SetOnOwnerThread waits for
  // the owner thread, so it stays valid there too.
  std::string_view value;
  core::Value* object = nullptr;
};

// Runs a request on a window's chain; a get pushes exactly one entry.
void RunOn(Window& w, const Request& r) {
  // Equate 0 is the window: its class link, then the common window link, then the base element
  // link.
  if (r.control == 0) {
    WindowElement e(w);
    WindowClassLink own(w.IsFrame() ? WindowClass::kFrame
                                       : w.IsMdiChild() ? WindowClass::kMdiChild : WindowClass::kWindow);
    CommonWindowLink common(e);
    ElementBaseLink base(e);
    PropertyLink* links[] = {&own, &common, &base};
    if (r.op == Operation::kGet)
      GetThroughChain(links, r.call);
    else if (r.op == Operation::kSet)
      SetThroughChain(links, r.call, r.value);
    return;
  }
  ControlObject* c = w.ControlByFeq(r.control);
  if (!c) {
    // Not a control of the window: a menu or menu item of its menu bar answers.
    MenuState* menus = MenuStateOf(w);
    MenuItem* item = menus ? menus->ItemByFeq(r.control) : nullptr;
    if (!item) {
      // A set on an unknown equate does nothing; a get still pushes exactly one entry.
      if (r.op != Operation::kGet) return;
      // The menu bar itself answers its kind and its equate.
      const bool bar = w.menubar && w.menubar->feq != 0 && w.menubar->feq == r.control &&
                       r.call.form == PropertyForm::kPlain;
      if (bar && r.call.code == static_cast<std::int32_t>(PropCode::kType))
        core::PushInteger(static_cast<std::int32_t>(Kind::kMenuBar));
      else if (bar && r.call.code == static_cast<std::int32_t>(PropCode::kTarget))
        core::PushInteger(r.control);
      else
        core::PushEmptyText();
      return;
    }
    MenuItemLink link(*menus, *item);
    PropertyLink* links[] = {&link};
    if (r.op == Operation::kGet)
      GetThroughChain(links, r.call);
    else if (r.op == Operation::kSet)
      SetThroughChain(links, r.call, r.value);
    return;
  }
  // Target is answered before the chain, so no kind handler can change it.
  if (r.op == Operation::kGet && r.call.form == PropertyForm::kPlain &&
      r.call.code == static_cast<std::int32_t>(PropCode::kTarget)) {
    // Target names the object found by the equate.
    core::PushInteger(c->feq);
    return;
  }
  const KindProperties kind = KindPropertiesOf(c->kind);
  KindLink kind_class(*c, kind.kind_class), kind_base(*c, kind.kind_base);
  // An object set goes only to the kind links, class first and base only when the class declines;
  // a call whose form is kNone is dropped.
  if (r.op == Operation::kSetObject) {
    if (r.call.form != PropertyForm::kNone && !kind_class.SetObject(r.call, r.object))
      kind_base.SetObject(r.call, r.object);
    return;
  }
  ControlElement e(*c);
  CommonControlLink common(e, ReportInvalidHandle);
  ElementBaseLink base(e);
  // Earlier links answer first: the kind's class, the kind's base, the common control link, then
  // the element base.
  PropertyLink* links[] = {&kind_class, &kind_base, &common, &base};
  if (r.op == Operation::kGet)
    GetThroughChain(links, r.call);
  else
    SetThroughChain(links, r.call, r.value);
}

// Sets carried to another thread: the message carries a number, never a pointer, so a
// message from elsewhere finds nothing to run.
std::mutex g_carried_mutex;
// Token to the waiting window and request; an entry exists only while its sender waits.
std::map<LPARAM, std::pair<Window*, const Request*>> g_carried;
LPARAM g_next_carried = 0;

void SetOnOwnerThread(Window& w, const Request& r) {
  // A window with no owner thread recorded is set on the calling thread.
  if (w.thread_id == GetCurrentThreadId() || !w.thread_id) {
    RunOn(w, r);
    return;
  }
  LPARAM token;
  {
    std::lock_guard lock(g_carried_mutex);
    // Tokens count up from 1 and are never reused within the process.
    token = ++g_next_carried;
    g_carried[token] = {&w, &r};
  }
  // SendMessage lets messages sent to this thread's windows through while it waits.
  SendMessageA(w.hwnd, CarriedSetMessage(), 0, token);
  // Removed once SendMessage returns, so a late or repeated message with this token finds nothing.
  std::lock_guard lock(g_carried_mutex);
  g_carried.erase(token);
}

void Dispatch(WindowRef window, const Request& r) {
  if (window == kSystemObject) {
    PropertyLink* links[] = {&SystemObject()};
    if (r.op == Operation::kGet)
      GetThroughChain(links, r.call);
    else if (r.op == Operation::kSet)
      SetThroughChain(links, r.call, r.value);
    return;
  }
  // The printer object never resolves to a window and falls through to the not-open case.
  Window* w = window == kPrinterObject ? nullptr : Resolve(window);
  if (!IsOpen(w)) {
    // The printer object answers nothing yet; a window that is not open neither.
    if (r.op == Operation::kGet) core::PushEmptyText();
    return;
  }
  // Gets run on the calling thread; sets run on the window's own thread.
  if (r.op == Operation::kGet)
    RunOn(*w, r);
  else
    SetOnOwnerThread(*w, r);
}

// ---- DeferMove ----------------------------------------------------------------------------

struct HeldMove {
  HWND hwnd;
  RECT rect;
};
// The calling thread's batch; freed at the thread's end.
thread_local std::vector<HeldMove>* t_batch = nullptr;

void FreeBatch() {
  delete t_batch;
  t_batch = nullptr;
}
// Registered during static initialisation, so every thread that creates a batch frees it at its
// end.
[[maybe_unused]] const bool kBatchFreedAtThreadEnd =
    core::AddThreadEndProcedure(core::ThreadEndStage::kReleaseState, FreeBatch);

void ApplyThreadBatch() {
  if (!t_batch || t_batch->empty()) return;
  // One deferred batch per native parent: the system moves siblings together.
  std::vector<HeldMove> moves;
  // Swapped out first, so moves queued while windows move start a fresh batch instead of changing
  // this one.
  moves.swap(*t_batch);
  std::vector<bool> done(moves.size(), false);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (done[i]) continue;
    HWND parent = GetParent(moves[i].hwnd);
    int count = 0;
    // Example: A and B under P1, C under P2 give one batch of two for P1 and later one of one for
    // P2.
    for (std::size_t j = i; j < moves.size(); ++j) count += GetParent(moves[j].hwnd) == parent;
    HDWP batch = BeginDeferWindowPos(count);
    for (std::size_t j = i; j < moves.size(); ++j) {
      if (done[j] || GetParent(moves[j].hwnd) != parent) continue;
      done[j] = true;
      const RECT& r = moves[j].rect;
      if (batch)
        batch = DeferWindowPos(batch, moves[j].hwnd, nullptr, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      // Once DeferWindowPos fails, batch stays null and the remaining moves of this parent go
      // through MoveWindow.
      if (!batch)  // the system gave up on the batch: move the rest one by one
        MoveWindow(moves[j].hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    if (batch) EndDeferWindowPos(batch);
  }
}

}  // namespace

void MoveControlWindow(HWND hwnd, const RECT& r) {
  DeferMoveState& state = ThreadDeferMove();
  // Outside a DeferMove the control moves at once; inside, the move is queued and the batch is
  // applied when Add reports it is due.
  if (!state.Collecting()) {
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return;
  }
  if (!t_batch) {
    // Makes sure this thread's end procedures run, so FreeBatch frees the batch.
    core::EnsureThreadEndRuns();
    t_batch = new std::vector<HeldMove>;
  }
  t_batch->push_back({hwnd, r});
  if (state.Add()) {
    ApplyThreadBatch();
    state.Applied();
  }
}

void GetProperty(std::int32_t control, std::int32_t index, WindowRef window) {
  // The property text comes off the string stack; exactly one result is pushed for it.
  const std::string text = core::PopString();
  Dispatch(window, {Operation::kGet, control, DecodeProperty(text, index), {}, nullptr});
}

void SetProperty(std::int32_t control, std::int32_t index, WindowRef window) {
  // The value was pushed last, so it is popped before the property text.
  const std::string value = core::PopString();
  const std::string text = core::PopString();
  Dispatch(window, {Operation::kSet, control, DecodeProperty(text, index), value, nullptr});
}

void SetPropertyObject(std::int32_t control, std::string_view property, core::Value* value,
                       std::int32_t index, WindowRef window) {
  // Object sets reach only controls of windows; the SYSTEM and printer objects and the window
  // itself ignore them.
  if (window == kSystemObject || window == kPrinterObject || control == 0) return;
  Dispatch(window, {Operation::kSetObject, control, DecodeProperty(property, index), {}, value});
}

void ApplySizeLimits(const Window& w, MINMAXINFO* info) {
  // Without any limit the system's tracking sizes are left untouched.
  if (!info || !(w.min_width || w.min_height || w.max_width || w.max_height)) return;
  // The limits are client sizes in window units; the tracking sizes include the frame.
  RECT frame{0, 0, 0, 0};
  // Adjusting an empty rect gives the frame's size for the window's present styles and menu.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(w.hwnd, GWL_STYLE)), GetMenu(w.hwnd) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrA(w.hwnd, GWL_EXSTYLE)));
  const int fx = frame.right - frame.left, fy = frame.bottom - frame.top;
  // Example: a frame 16 pixels wide and a min_width of 200 units make the minimum tracking width
  // ToPixelsX(200) + 16.
  if (w.min_width > 0) info->ptMinTrackSize.x = w.ToPixelsX(w.min_width) + fx;
  if (w.min_height > 0) info->ptMinTrackSize.y = w.ToPixelsY(w.min_height) + fy;
  if (w.max_width > 0) info->ptMaxTrackSize.x = w.ToPixelsX(w.max_width) + fx;
  if (w.max_height > 0) info->ptMaxTrackSize.y = w.ToPixelsY(w.max_height) + fy;
}

void SetTargetWindow(Window* window) { t_target = window; }
Window* TargetWindow() { return t_target; }

UINT CarriedSetMessage() {
  // Registered once; the same name gives the same message number on every thread.
  static const UINT message = RegisterWindowMessageA("TslCarriedPropertySet");
  return message;
}

LRESULT HandleCarriedSet(LPARAM token) {
  std::pair<Window*, const Request*> found{nullptr, nullptr};
  {
    std::lock_guard lock(g_carried_mutex);
    const auto it = g_carried.find(token);
    // An unknown token answers 0 without running anything.
    if (it == g_carried.end()) return 0;
    found = it->second;
  }
  // Runs only when the window is still open and belongs to the thread handling the message; 1
  // tells the sender it ran.
  if (!IsOpen(found.first) || found.first->thread_id != GetCurrentThreadId()) return 0;
  RunOn(*found.first, *found.second);
  return 1;
}

// The versions SYSTEM reports: the process's record (the program's own descriptor) and the
// operating system's.
void ReportVersions() {
  if (const core::win32::ProcessRecord* p = core::win32::CurrentProcess()) SetProgramVersion(p->version);
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExA(&info)) {
    OperatingSystemVersion os;
    os.major = info.dwMajorVersion;
    os.minor = info.dwMinorVersion;
    // Only the low 16 bits of the build number are kept.
    os.build = info.dwBuildNumber & 0xFFFF;
    os.platform = info.dwPlatformId;
    os.service_pack = info.szCSDVersion;
    SetOperatingSystemVersion(os);
  }
}

void StartPropertyInterface() {
  static std::once_flag once;
  // Runs once per process however many threads call it.
  std::call_once(once, [] {
    ReportVersions();
    // Registered before any set can be carried across threads.
    CarriedSetMessage();
    SetApplyDeferredMoves(ApplyThreadBatch);
    // Setting the flag turns the single-thread switch off; reading gives "1" while threading is
    // on, else empty text.
    RegisterSystemWire(Code(PropCode::kThreading),
                       {[](std::string_view v) { core::win32::SetSingleThreadSwitch(!PropertyFlag(v)); },
                        [] { return std::string(ThreadingOn() ? "1" : ""); }});
    // Wires with a null reader are set-only; each ignores the string and fetches its hook through
    // its own accessor.
    RegisterSystemWire(Code(PropCode::kHaltHook), {[](std::string_view) {
                         core::win32::SetHaltHook(HaltHookRoutine());
                       }, nullptr});
    RegisterSystemWire(31295, {[](std::string_view) { SetLockThreadHook(LockThreadHook()); }, nullptr});
    RegisterSystemWire(31294, {[](std::string_view) { SetUnlockThreadHook(UnlockThreadHook()); }, nullptr});
    // Stored in Settings: hide feeds Restyle, charset feeds AcquireFont, and the colour high byte
    // feeds AcquireBrush.
    RegisterSystemWire(Code(PropCode::kHide), {[](std::string_view v) { Settings().hide = PropertyFlag(v); }, nullptr});
    RegisterSystemWire(Code(PropCode::kCharSet), {[](std::string_view v) {
                         Settings().charset = static_cast<std::uint8_t>(PropertyNumber(v));
                       }, nullptr});
    RegisterSystemWire(Code(PropCode::kColorHighByte), {[](std::string_view v) {
                         Settings().colour_high_byte = static_cast<std::uint8_t>(PropertyNumber(v));
                       }, nullptr});
    // The open and close hooks take the window object.
    RegisterSystemWire(31330, {[](std::string_view) {
                         Settings().open_window_hook = reinterpret_cast<void (*)(Window*)>(OpenWindowHook());
                       }, nullptr});
    RegisterSystemWire(31331, {[](std::string_view) {
                         Settings().close_window_hook = reinterpret_cast<void (*)(Window*)>(CloseWindowHook());
                       }, nullptr});
    RegisterSystemWire(31332, {[](std::string_view) {
                         Settings().open_report_hook = reinterpret_cast<void (*)(Window*)>(OpenReportHook());
                       }, nullptr});
    RegisterSystemWire(31333, {[](std::string_view) {
                         Settings().close_report_hook = reinterpret_cast<void (*)(Window*)>(CloseReportHook());
                       }, nullptr});
    RegisterSystemWire(Code(PropCode::kLowResourcesHook), {[](std::string_view) {
                         Settings().low_resources_hook = LowResourcesHook();
                       }, nullptr});
  });
}

}  // namespace tsl::window::win32
