// Button rules that need no window. Portable.
#include "runtime/controls/button_rules.h"

namespace tsl::controls {

// A hidden or disabled button answers only the want-chars code, whatever its kind. Example: a push
// button with the default look answers 0x2000 | 0x0010 = 0x2010. A read-only check or radio
// answers the static code.
std::uint32_t ButtonDialogCode(const DialogCodeInput& in) {
  if (in.hidden_or_disabled) return dlgc::kWantChars;
  switch (in.kind) {
    case ButtonKind::kButton:
      return dlgc::kButton | (in.default_look ? dlgc::kDefPushButton : dlgc::kUndefPushButton);
    case ButtonKind::kCheck:
      return in.read_only ? dlgc::kStatic : dlgc::kButton;
    case ButtonKind::kRadio:
      return in.read_only ? dlgc::kStatic : (dlgc::kButton | dlgc::kRadioButton);
  }
  // Reached only when kind holds a value outside the three enumerators.
  return dlgc::kButton;
}

// Only the default changes here; no look change is produced until ShowInitialLook.
bool DefaultButtons::DeclareDefault(std::int32_t id, const DefaultEligibility& e) {
  if (!e.Eligible() || id == 0) return false;
  m_default = id;
  return true;
}

// The old holder's off change always comes before the new holder's on change; moving to 0 only
// removes the look.
void DefaultButtons::MoveLook(std::int32_t to, Changes& c) {
  if (m_holder == to) return;
  if (m_holder) c.looks.push_back({m_holder, false});
  if (to) c.looks.push_back({to, true});
  m_holder = to;
}

DefaultButtons::Changes DefaultButtons::ShowInitialLook() {
  Changes c;
  if (m_default) MoveLook(m_default, c);
  return c;
}

DefaultButtons::Changes DefaultButtons::SetDefault(std::int32_t id, std::int32_t native_id, bool on,
                                                   const DefaultEligibility& e) {
  Changes c;
  if (id == 0 || !e.Eligible()) return c;
  if (on) {
    if (m_default == id) return c;
    // Turning off the old default's look here and clearing the holder keeps MoveLook from emitting
    // a second off. Example: default 3 holding the look, SetDefault(5, on) gives {3 off}, {5 on}
    // and DM_SETDEFID with 5's native id.
    if (m_default && m_holder == m_default) {
      c.looks.push_back({m_default, false});
      m_holder = 0;
    }
    m_default = id;
    c.set_def_id = true;
    c.def_id = native_id;
    MoveLook(id, c);
  } else {
    // Only the current default can be switched off; any other id yields no changes.
    if (m_default != id) return c;
    c.set_def_id = true;
    c.def_id = 0;
    m_default = 0;
    if (m_holder == id) {
      c.looks.push_back({id, false});
      m_holder = 0;
    }
  }
  return c;
}

DefaultButtons::Changes DefaultButtons::TakeLook(std::int32_t id, const DefaultEligibility& e,
                                                 bool enabled) {
  Changes c;
  if (id == 0 || !e.Eligible() || !enabled) return c;
  MoveLook(id, c);
  return c;
}

DefaultButtons::Changes DefaultButtons::LoseFocus(std::int32_t id, const FocusLoss& how) {
  Changes c;
  if (id == 0 || m_holder != id) return c;
  if (how.mdi_child || how.to_button) {
    // The button taking the focus takes the look itself (or, in an MDI child, nobody does).
    c.looks.push_back({id, false});
    m_holder = 0;
    return c;
  }
  // Otherwise the look returns to the default: holder 4 and default 2 give {4 off}, {2 on}.
  if (m_default == id) return c;  // the default keeps its border
  MoveLook(m_default, c);  // with no default the look simply goes
  return c;
}

void DefaultButtons::Forget(std::int32_t id) {
  if (id == 0) return;
  if (m_default == id) m_default = 0;
  if (m_holder == id) m_holder = 0;
}

AutoRepeat::Step AutoRepeat::OnPressed() {
  Step s;
  s.press = true;
  // The first period is the delay, falling back to the repeat and then to 1 ms, so a timer is
  // always started.
  s.timer_ms = m_delay ? m_delay : (m_repeat ? m_repeat : 1);
  m_running = true;
  return s;
}

AutoRepeat::Step AutoRepeat::OnTick(bool still_pressed) {
  Step s;
  if (!m_running) {
    s.kill_timer = true;
    return s;
  }
  // With delay 50 and repeat 10, each tick restarts the timer at 10; when they are equal the timer
  // keeps its period. The timer is not stopped when still_pressed is false.
  if (m_delay != m_repeat && m_repeat) s.timer_ms = m_repeat;
  s.press = still_pressed;
  return s;
}

AutoRepeat::Step AutoRepeat::OnReleased() {
  Step s;
  s.kill_timer = m_running;
  m_running = false;
  return s;
}

namespace {
// Part numbers of the two theme classes.
constexpr int kPushButtonPart = 1, kRadioPart = 2, kCheckPart = 3, kGroupBoxPart = 4;
constexpr int kToolbarButtonPart = 1;
}  // namespace

ThemeLook ButtonThemeLook(const ButtonThemeInput& in) {
  // Disabled outranks pressed, which outranks hot.
  const int base = in.disabled ? 4 : in.pressed ? 3 : in.hot ? 2 : 1;
  if (in.transparent && in.toolbar_or_toolbox) {
    int state = base;
    if (in.checked && !in.disabled && !in.pressed) state = in.hot ? 6 : 5;
    return {ThemeClass::kToolbar, kToolbarButtonPart, state};
  }
  switch (in.kind) {
    case ButtonKind::kCheck:
      return {ThemeClass::kButton, kCheckPart, base + (in.checked ? 4 : 0)};
    case ButtonKind::kRadio:
      return {ThemeClass::kButton, kRadioPart, base + (in.checked ? 4 : 0)};
    case ButtonKind::kButton:
      break;
  }
  // State 5 applies only over a normal base, so a hot default button draws as 2.
  return {ThemeClass::kButton, kPushButtonPart, base == 1 && in.default_look ? 5 : base};
}

ThemeLook GroupBoxThemeLook(bool enabled) { return {ThemeClass::kButton, kGroupBoxPart, enabled ? 1 : 2}; }

const wchar_t* ThemeClassName(ThemeClass c) { return c == ThemeClass::kToolbar ? L"TOOLBAR" : L"BUTTON"; }

}  // namespace tsl::controls
