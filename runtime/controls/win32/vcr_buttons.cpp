// VCR buttons of a list: a strip of six buttons in the list window's non-client area at
// its left, so the list keeps one native window and its rows keep their client
// coordinates. A press sends the button's navigation key to the target (the list, or the
// control the record names), which moves its selection as the key would. Win32.
#include "runtime/controls/win32/vcr_buttons.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/window_engine.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

// The list's VcrState hangs on its native window under this property name; StateOf finds it by the
// same name.
constexpr char kStateProperty[] = "TslVcrState";
constexpr std::uint8_t kListKind = static_cast<std::uint8_t>(window::Kind::kList);
// Offsets into the list's record: a string reference for the target's name, the target's feq, and
// a flags byte whose kVcrFlag bit turns the buttons on.
constexpr std::uint32_t kTargetNameField = 92;
constexpr std::uint32_t kTargetFeqField = 96;
constexpr std::uint32_t kFlagsField = 100;
constexpr std::uint8_t kVcrFlag = 0x02;

// The key each button stands for, in button order.
constexpr WPARAM kButtonKeys[kVcrButtonCount] = {VK_HOME, VK_PRIOR, VK_UP, VK_DOWN, VK_NEXT, VK_END};

// The list post-create hook that was installed before ListHook; ListHook calls it first, so
// earlier hooks keep running.
PostCreateHook g_previous_hook = nullptr;

// Per-list state. on gates every custom branch of VcrProc; pressed is the index of the held
// button, -1 when none; previous is the list's procedure before subclassing, which gets every
// message not consumed here.
struct VcrState {
  ControlObject* control = nullptr;
  bool on = false;
  std::int32_t target_feq = 0;
  std::string target_name;
  int pressed = -1;
  WNDPROC previous = nullptr;
};

VcrState* StateOf(HWND hwnd) { return AttachedState<VcrState>(hwnd, kStateProperty); }

int StripWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The buttons split the client height evenly and sit in the strip left of the client area, so
// their x runs from -StripWidth() to 0. Example: client height 100 gives height 16, tops 0, 16,
// ..., 80, and the sixth button spans 80 to 100. The max keeps buttons at least one pixel high.
RECT ButtonRect(HWND hwnd, int button) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int height = std::max<int>(1, client.bottom / kVcrButtonCount);
  const int top = button * height;
  // The last button takes what the division leaves.
  const int bottom = button == kVcrButtonCount - 1 ? static_cast<int>(client.bottom) : top + height;
  return RECT{-StripWidth(), top, 0, bottom};
}

// Client coordinates in; -1 for any point outside all six buttons, including every point in the
// list's rows.
int ButtonAt(HWND hwnd, POINT client_point) {
  for (int b = 0; b < kVcrButtonCount; ++b) {
    const RECT r = ButtonRect(hwnd, b);
    if (PtInRect(&r, client_point)) return b;
  }
  return -1;
}

// A filled triangle pointing up or down with its base `width` wide, centred on (x, y).
void Triangle(HDC dc, int x, int y, int width, bool up) {
  // The triangle is half as tall as its base, at least 2; up puts the apex at the top.
  const int h = std::max(2, width / 2);
  const POINT points[3] = {{x - width / 2, up ? y + h / 2 : y - h / 2},
                           {x + width / 2, up ? y + h / 2 : y - h / 2},
                           {x, up ? y - h / 2 : y + h / 2}};
  Polygon(dc, points, 3);
}

// Up and Down one triangle, the pages two, First and Last one against a bar.
void PaintButton(HDC dc, RECT r, int button, bool pressed) {
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  // The first three buttons point up, matching Home, PageUp and Up in kButtonKeys.
  const bool up = button < 3;
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  const int width = std::max(4, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)) / 2);
  const int h = std::max(2, width / 2);
  switch (static_cast<VcrButton>(button)) {
    case VcrButton::kUp:
    case VcrButton::kDown:
      Triangle(dc, x, y, width, up);
      break;
    case VcrButton::kPageUp:
    case VcrButton::kPageDown:
      Triangle(dc, x, y - h / 2, width, up);
      Triangle(dc, x, y + h / 2, width, up);
      break;
    case VcrButton::kFirst:
    case VcrButton::kLast: {
      // The triangle moves one pixel away from the bar, which is a one-pixel line just past the
      // apex.
      Triangle(dc, x, up ? y + 1 : y - 1, width, up);
      const int bar = up ? y - h / 2 - 1 : y + h / 2 + 1;
      RECT line{x - width / 2, bar - 1, x + width / 2 + 1, bar};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
      break;
    }
  }
}

// The strip is non-client, so it is drawn on the window DC; each client rectangle is shifted by
// the offset from the window's top-left to the client origin. The brush fills the triangles and
// the null pen leaves them without outline.
void PaintStrip(HWND hwnd, const VcrState& s) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  HDC dc = GetWindowDC(hwnd);
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int b = 0; b < kVcrButtonCount; ++b) {
    RECT r = ButtonRect(hwnd, b);
    OffsetRect(&r, origin.x - window.left, origin.y - window.top);
    PaintButton(dc, r, b, s.pressed == b);
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  ReleaseDC(hwnd, dc);
}

void RedrawStrip(HWND hwnd) {
  // RDW_FRAME makes the non-client area repaint, which is where the strip is drawn.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

// The window the buttons act on: the named or numbered control, else the list.
HWND TargetOf(HWND hwnd, const VcrState& s) {
  const window::win32::Window* w = s.control->window;
  if (w) {
    for (const auto& c : w->Controls()) {
      if (!c->hwnd) continue;
      if (s.target_feq ? c->feq == s.target_feq
                       : !s.target_name.empty() && c->use_name == s.target_name)
        return c->hwnd;
    }
  }
  return hwnd;
}

void FrameChanged(HWND hwnd) {
  // SWP_FRAMECHANGED sends WM_NCCALCSIZE again, so the strip is added to or removed from the
  // frame.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT CALLBACK VcrProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  VcrState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  if (message == WM_NCDESTROY) return DetachState(hwnd, kStateProperty, s, message, wp, lp);
  // While the buttons are off, every message other than WM_NCDESTROY passes through unchanged.
  if (!s->on) return CallWindowProcA(previous, hwnd, message, wp, lp);
  switch (message) {
    case WM_NCCALCSIZE: {
      // The list computes its own borders first; the strip is then taken from the left, and the
      // min keeps left from passing right on a narrow list.
      const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
      RECT* proposed = reinterpret_cast<RECT*>(lp);  // both forms start with it
      proposed->left = std::min(proposed->right, proposed->left + StripWidth());
      return r;
    }
    case WM_NCPAINT: {
      const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
      PaintStrip(hwnd, *s);
      return r;
    }
    case WM_NCHITTEST: {
      // The short casts keep negative screen coordinates. Answering HTCLIENT over the strip makes
      // clicks arrive as client messages with negative x, which ButtonAt then finds.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(hwnd, &p);
      if (ButtonAt(hwnd, p) >= 0) return HTCLIENT;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Focus moves to the target so it acts on the key as if typed; capture keeps the release
      // coming here; lParam 1 is a repeat count of one.
      const int b = ButtonAt(hwnd, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      if (b < 0) break;
      const HWND target = TargetOf(hwnd, *s);
      SetFocus(target);
      s->pressed = b;
      SetCapture(hwnd);
      RedrawStrip(hwnd);
      SendMessageA(target, WM_KEYDOWN, kButtonKeys[b], 1);
      return 0;
    }
    case WM_MOUSEMOVE:
      // While a button is held, mouse moves are not passed to the list.
      if (s->pressed >= 0) return 0;
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (s->pressed >= 0) {
        s->pressed = -1;
        // On WM_CAPTURECHANGED the capture is already gone and the message still goes on to the
        // list.
        if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        RedrawStrip(hwnd);
        if (message == WM_LBUTTONUP) return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

// Returns the state already attached, so repeated calls share one; null when the control has no
// native window. New state starts off.
VcrState* Attach(ControlObject& c) {
  if (!c.hwnd) return nullptr;
  if (VcrState* s = StateOf(c.hwnd)) return s;
  auto s = std::make_unique<VcrState>();
  s->control = &c;
  return AttachState(c.hwnd, kStateProperty, std::move(s), &VcrProc);
}

void ListHook(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_hook) g_previous_hook(c, d, record);
  // The earlier hook runs whether or not this list has the flag.
  if (!(d.Byte(record + kFlagsField) & kVcrFlag)) return;
  VcrState* s = Attach(c);
  if (!s) return;
  s->target_feq = d.Long(record + kTargetFeqField);
  s->target_name.assign(d.String(d.ULong(record + kTargetNameField)));
  s->on = true;
  FrameChanged(c.hwnd);
}

}  // namespace

void StartVcrButtons() {
  static std::once_flag once;
  // Run once, so g_previous_hook can never hold ListHook itself, which would then call itself.
  std::call_once(once, [] { g_previous_hook = SetPostCreateHook(kListKind, &ListHook); });
}

bool HasVcrButtons(HWND hwnd) {
  const VcrState* s = StateOf(hwnd);
  return s && s->on;
}

bool VcrButtonRect(HWND hwnd, VcrButton button, RECT* rect) {
  if (!HasVcrButtons(hwnd)) return false;
  *rect = ButtonRect(hwnd, static_cast<int>(button));
  return true;
}

void ShowVcrButtons(ControlObject& list, bool on) {
  // Turning off never attaches state; nothing happens when the state already matches.
  VcrState* s = on ? Attach(list) : (list.hwnd ? StateOf(list.hwnd) : nullptr);
  if (!s || s->on == on) return;
  s->on = on;
  FrameChanged(list.hwnd);
  InvalidateRect(list.hwnd, nullptr, TRUE);
}

std::int32_t VcrTarget(HWND hwnd) {
  const VcrState* s = StateOf(hwnd);
  return s ? s->target_feq : 0;
}

void SetVcrTarget(ControlObject& list, std::int32_t feq) {
  // A numbered target replaces any named one, and the state is attached without turning the
  // buttons on.
  if (VcrState* s = Attach(list)) {
    s->target_feq = feq;
    s->target_name.clear();
  }
}

}  // namespace tsl::controls::win32
