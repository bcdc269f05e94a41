// Dialog navigation over a window's controls: Tab and Shift+Tab over tab stops in
// creation order, arrows within a radio group, Alt+mnemonic, Enter for the default
// button; every focus move lets the focused control refuse to let go, then asks
// Selecting and queues Selected. Win32.
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_internal.h"
#include "runtime/window/window_style.h"

#include <cctype>

namespace tsl::window::win32 {
namespace {

bool IsKind(const ControlObject& c, Kind k) { return c.kind == static_cast<std::uint8_t>(k); }

bool Usable(const ControlObject& c) {
  return c.hwnd && IsWindowVisible(c.hwnd) && IsWindowEnabled(c.hwnd);
}

bool Checked(const ControlObject& c) {
  return SendMessageA(c.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Tab enters a radio group once: at its checked radio, or its first when none is checked.
bool IsGroupEntry(const ControlObject& radio) {
  if (Checked(radio)) return true;
  const Window& w = *radio.window;
  const ControlObject* first = nullptr;
  for (const auto& c : w.controls) {
    if (!IsKind(*c, Kind::kRadio) || c->container != radio.container || !Usable(*c)) continue;
    if (Checked(*c)) return false;
    if (!first) first = c.get();
  }
  return first == &radio;
}

// A control Tab stops at: it takes the focus, is shown and enabled, and is not SKIP.
bool IsTabStop(const ControlObject& c) {
  if (!Usable(c) || !KindTakesFocus(c.kind) || (c.attributes & control_attr::kSkip)) return false;
  return !IsKind(c, Kind::kRadio) || IsGroupEntry(c);
}

int IndexOf(const Window& w, const ControlObject* c) {
  for (std::size_t i = 0; i < w.controls.size(); ++i)
    if (w.controls[i].get() == c) return static_cast<int>(i);
  return -1;
}

// The next control from `from` (exclusive) in direction `step` that `accept` takes,
// wrapping once round the window.
template <class Accept>
ControlObject* Walk(Window& w, int from, int step, Accept accept) {
  const int n = static_cast<int>(w.controls.size());
  if (n == 0) return nullptr;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (accept(*w.controls[i])) return w.controls[i].get();
  }
  return nullptr;
}

// The letter after a single '&' in a control's text ("&&" is a literal ampersand).
char Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

void Press(ControlObject& c) {
  if (c.hwnd) SendMessageA(c.hwnd, BM_CLICK, 0, 0);
}

bool IsButtonLike(const ControlObject& c) {
  return IsKind(c, Kind::kButton) || IsKind(c, Kind::kCheck) || IsKind(c, Kind::kRadio);
}

bool TabKey(Window& w, bool backwards) {
  ControlObject* focus = FocusControlOf(w);
  const int from = focus ? IndexOf(w, focus) : (backwards ? 0 : -1);
  ControlObject* next = Walk(w, from, backwards ? -1 : 1, IsTabStop);
  if (next && next != focus) MoveFocus(w, *next);
  return true;
}

bool ArrowKey(Window& w, bool backwards) {
  ControlObject* focus = FocusControlOf(w);
  if (!focus || !IsKind(*focus, Kind::kRadio)) return false;
  ControlObject* next = Walk(w, IndexOf(w, focus), backwards ? -1 : 1, [&](const ControlObject& c) {
    return IsKind(c, Kind::kRadio) && c.container == focus->container && c.hwnd &&
           IsWindowVisible(c.hwnd) && IsWindowEnabled(c.hwnd);
  });
  if (next && next != focus && MoveFocus(w, *next)) Press(*next);
  return true;
}

bool MnemonicKey(Window& w, char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (std::size_t i = 0; i < w.controls.size(); ++i) {
    ControlObject& c = *w.controls[i];
    if (!c.hwnd || Mnemonic(c.text) != letter || !IsWindowVisible(c.hwnd)) continue;
    if (!IsWindowEnabled(c.hwnd)) continue;
    if (IsTabStop(c)) {
      if (MoveFocus(w, c) && IsButtonLike(c)) Press(c);
      return true;
    }
    // A prompt or a group hands the focus to the next control that takes it.
    if (ControlObject* next = Walk(w, static_cast<int>(i), 1, IsTabStop)) MoveFocus(w, *next);
    return true;
  }
  return false;
}

bool EnterKey(Window& w) {
  ControlObject* focus = FocusControlOf(w);
  // A multi-line text keeps its Enter; a focused button presses itself.
  if (focus && (IsKind(*focus, Kind::kText) || IsButtonLike(*focus))) return false;
  ControlObject* b = w.default_button;
  if (!b || !b->hwnd || !IsWindowEnabled(b->hwnd)) return false;
  Press(*b);
  return true;
}

}  // namespace

bool MoveFocus(Window& w, ControlObject& c) {
  if (FocusRefusesToLeave(c)) return false;
  if (DeliverNow(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kSelecting), &c)) ==
      kOutcomeCycle)
    return false;
  if (c.hwnd) SetFocus(c.hwnd);
  ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kSelected), &c), false);
  return true;
}

bool ClickSelects(Window& w, const MSG& m) {
  if (m.message != WM_LBUTTONDOWN && m.message != WM_LBUTTONDBLCLK) return false;
  if (!w.hwnd || !m.hwnd || m.hwnd == w.hwnd || !IsChild(w.hwnd, m.hwnd)) return false;
  ControlObject* target = nullptr;
  int depth = 0;
  for (HWND h = m.hwnd; h && h != w.hwnd && !target && depth < 8; h = GetParent(h), ++depth)
    for (const auto& c : w.controls)
      if (c->hwnd == h) {
        target = c.get();
        break;
      }
  // SKIP keeps a control out of Tab's walk, not out of the mouse's reach.
  if (!target || !Usable(*target) || !KindTakesFocus(target->kind)) return false;
  if (target == FocusControlOf(w)) return false;
  // A rejected entry keeps the focus: the click goes nowhere and nothing is announced.
  if (FocusRefusesToLeave(*target)) return true;
  if (DeliverNow(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kSelecting), target)) ==
      kOutcomeCycle)
    return true;  // the click is swallowed: the focus stays
  // The click itself moves the focus; Selected is checked against it when dispatched.
  ArriveAt(w, MakeEvent(w, static_cast<std::uint32_t>(EventCode::kSelected), target), false);
  return false;
}

// A control that asks for the key itself (a dropped list for Enter) keeps it.
bool ControlWantsKey(const MSG& m) {
  const LRESULT code = SendMessageA(m.hwnd, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m));
  return (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
}

bool NavigateDialog(Window& w, const MSG& m) {
  if (!w.hwnd || !m.hwnd || (m.hwnd != w.hwnd && !IsChild(w.hwnd, m.hwnd))) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (m.message == WM_KEYDOWN && !ctrl) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (m.wParam) {
      case VK_TAB:
        return TabKey(w, shift);
      case VK_LEFT:
      case VK_UP:
        return ArrowKey(w, true);
      case VK_RIGHT:
      case VK_DOWN:
        return ArrowKey(w, false);
      case VK_RETURN:
        return !ControlWantsKey(m) && EnterKey(w);
      default:
        return false;
    }
  }
  if (m.message == WM_SYSCHAR && std::isalnum(static_cast<unsigned char>(m.wParam)))
    return MnemonicKey(w, static_cast<char>(m.wParam));
  // Tab's character would otherwise beep in single-line edits.
  if (m.message == WM_CHAR && m.wParam == '\t' && !ctrl) return true;
  return false;
}

}  // namespace tsl::window::win32
