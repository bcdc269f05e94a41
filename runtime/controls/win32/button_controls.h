// BUTTON, CHECK, RADIO, OPTION and GROUP on the native "button" class: the default button
// and its look, clicks and auto-repeat, check boxes and option groups bound to their
// variables, read-only states, and the group boxes the engine draws itself. Win32; used
// by the window's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

using window::win32::ControlObject;

// Enters the five kinds' creation steps and message handling. Called by StartControls.
void StartButtonKinds();

// The native state from the bound variable (CHECK: the check; OPTION: the chosen radio;
// a RADIO refreshes its option group). Without a variable nothing changes.
void SyncFromVariable(ControlObject& control);
// The native state into the bound variable (CHECK or OPTION).
void SyncToVariable(ControlObject& control);

// Checked: a CHECK's native check, a RADIO being its group's choice.
bool IsChecked(const ControlObject& control);
// An OPTION's choice: the 1-based position among its radios (0 none), and the chosen
// radio's field equate (0 none). Choosing by position (radios only; above the count the
// last, below 1 none) focuses the radio when the option has the focus.
int SelectedPosition(const ControlObject& option);
std::int32_t SelectedFeq(const ControlObject& option);
void SelectPosition(ControlObject& option, std::int32_t n);

// CHECK's texts (TrueValue, FalseValue) and a RADIO's Value; setting one re-synchronises
// from the variable.
std::string CheckText(const ControlObject& check, bool true_text);
void SetCheckText(ControlObject& check, bool true_text, const std::string& text);
std::string RadioValue(const ControlObject& radio);
void SetRadioValue(ControlObject& radio, const std::string& value);

// ReadOnly of a CHECK or OPTION.
bool IsReadOnly(const ControlObject& control);
void SetReadOnly(ControlObject& control, bool on);

// Default, Req, Delay and Repeat of a BUTTON (delays in hundredths of a second).
bool IsDefault(const ControlObject& button);
void SetDefault(ControlObject& button, bool on);
bool HasDefaultLook(const ControlObject& button);
bool IsRequired(const ControlObject& button);
void SetRequired(ControlObject& button, bool on);
std::int32_t RepeatDelay(const ControlObject& button, bool repeat);
void SetRepeatDelay(ControlObject& button, bool repeat, std::int32_t hundredths);

// The Extend text of RADIO, CHECK, GROUP and OPTION.
std::string ExtendText(const ControlObject& control);

}  // namespace tsl::controls::win32
