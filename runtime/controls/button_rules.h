// The rules of push buttons, check boxes and radio buttons that need no window: the
// dialog codes they answer, the window's default button and the default look that
// follows the focus, and the auto-repeat timing of IMM buttons. Portable.
#pragma once

#include <cstdint>
#include <vector>

namespace tsl::controls {

// Dialog codes (the values the native dialog manager defines).
namespace dlgc {
inline constexpr std::uint32_t kDefPushButton = 0x0010;
inline constexpr std::uint32_t kUndefPushButton = 0x0020;
inline constexpr std::uint32_t kRadioButton = 0x0040;
inline constexpr std::uint32_t kWantChars = 0x0080;
inline constexpr std::uint32_t kStatic = 0x0100;
inline constexpr std::uint32_t kButton = 0x2000;
}  // namespace dlgc

enum class ButtonKind : std::uint8_t { kButton, kCheck, kRadio };

struct DialogCodeInput {
  ButtonKind kind = ButtonKind::kButton;
  bool hidden_or_disabled = false;  // itself or through a container
  bool default_look = false;        // BUTTON
  bool read_only = false;           // CHECK: itself; RADIO: its option group
};
// What WM_GETDLGCODE answers. A hidden or disabled button asks for characters so that
// the dialog keys (Enter, Space, arrows) never act on it.
std::uint32_t ButtonDialogCode(const DialogCodeInput& in);

// A button that may never be the default nor show the default look: SKIP, on a toolbar,
// or in a TOOLBOX window.
struct DefaultEligibility {
  bool skip = false;
  bool on_toolbar = false;
  bool in_toolbox = false;
  bool Eligible() const { return !skip && !on_toolbar && !in_toolbox; }
};

// The window's default button and the button showing the default border now, and the
// changes each rule asks of the native buttons. Buttons are named by an opaque id (the
// field equate; 0 is none). One per window, used by its thread.
class DefaultButtons {
 public:
  struct LookChange {
    std::int32_t id;
    bool on;
    bool operator==(const LookChange&) const = default;
  };
  struct Changes {
    std::vector<LookChange> looks;  // in the order they are to be applied
    bool set_def_id = false;        // send DM_SETDEFID with `def_id`
    std::int32_t def_id = 0;        // the native identifier to send, 0 none
  };

  DefaultButtons() = default;
  // Resumes from what the window holds now.
  DefaultButtons(std::int32_t default_button, std::int32_t look_holder)
      : m_default(default_button), m_holder(look_holder) {}

  std::int32_t DefaultButton() const { return m_default; }
  std::int32_t LookHolder() const { return m_holder; }

  // A button created with DEFAULT becomes the default (the previous one loses it);
  // ineligible buttons are refused. Returns whether it became the default.
  bool DeclareDefault(std::int32_t id, const DefaultEligibility& e);
  // The window's first look: its default button shows the border.
  Changes ShowInitialLook();
  // The Default property. `native_id` is what DM_SETDEFID carries.
  Changes SetDefault(std::int32_t id, std::int32_t native_id, bool on, const DefaultEligibility& e);
  // The native control was given BS_DEFPUSHBUTTON (the dialog manager's way of marking
  // the focused push button). Refused for ineligible or disabled buttons.
  Changes TakeLook(std::int32_t id, const DefaultEligibility& e, bool enabled);
  // A button showing the look lost the focus.
  struct FocusLoss {
    bool mdi_child = false;         // the window is an MDI child
    bool to_button = false;         // the focus goes to another BUTTON of this process
  };
  Changes LoseFocus(std::int32_t id, const FocusLoss& how);
  // The button is destroyed: it is neither default nor holder afterwards.
  void Forget(std::int32_t id);

 private:
  void MoveLook(std::int32_t to, Changes& c);
  std::int32_t m_default = 0;
  std::int32_t m_holder = 0;
};

// Auto-repeat of an IMM button: Press at the press, then after `delay` and every
// `repeat` milliseconds while the button stays pressed and acceptable. The native timer
// is restarted with `repeat` at each tick when the two differ.
class AutoRepeat {
 public:
  AutoRepeat(std::uint32_t delay_ms, std::uint32_t repeat_ms) : m_delay(delay_ms), m_repeat(repeat_ms) {}
  struct Step {
    bool press = false;
    // Start or restart the timer with this period; 0 leaves the timer as it is.
    std::uint32_t timer_ms = 0;
    bool kill_timer = false;
  };
  Step OnPressed();
  // `still_pressed`: the control is pressed, IMM, enabled and its window neither disabled
  // nor closing.
  Step OnTick(bool still_pressed);
  Step OnReleased();
  bool Running() const { return m_running; }

  // Record values are hundredths of a second.
  static std::uint32_t FromHundredths(std::int32_t hundredths) {
    return hundredths > 0 ? static_cast<std::uint32_t>(hundredths) * 10u : 0u;
  }

 private:
  std::uint32_t m_delay, m_repeat;
  bool m_running = false;
};

// Drawing with visual styles: the theme class, part and state a button is drawn with.
// Push buttons use the "BUTTON" class's push-button part, CHECK its check-box part and
// RADIO its radio-button part; a transparent button on a toolbar or in a TOOLBOX window
// uses the "TOOLBAR" class's button part. States: 1 normal, 2 hot, 3 pressed, 4
// disabled; a push button showing the default look is 5 when nothing else applies; a
// CHECK or RADIO adds 4 when checked or indeterminate, a toolbar button shows checked
// as 5 (6 when hot).
enum class ThemeClass : std::uint8_t { kButton, kToolbar };
struct ButtonThemeInput {
  ButtonKind kind = ButtonKind::kButton;
  bool transparent = false;
  bool toolbar_or_toolbox = false;  // on a toolbar, or in a TOOLBOX window
  bool hot = false;
  bool pressed = false;
  bool disabled = false;
  bool checked = false;  // or indeterminate
  bool default_look = false;
};
struct ThemeLook {
  ThemeClass theme_class = ThemeClass::kButton;
  int part = 0;
  int state = 0;
  bool operator==(const ThemeLook&) const = default;
};
ThemeLook ButtonThemeLook(const ButtonThemeInput& in);
// The group-box part of the "BUTTON" class, state 1 enabled, 2 disabled.
ThemeLook GroupBoxThemeLook(bool enabled);
// The class's name as the theme functions take it.
const wchar_t* ThemeClassName(ThemeClass c);

}  // namespace tsl::controls
