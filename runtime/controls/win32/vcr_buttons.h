// The six VCR buttons of a list (First, PageUp, Up, Down, PageDown, Last), stacked in a
// strip at the list's left inside its window, acting on the list or on the control the
// record names as their target. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Installs the post-creation step that gives a LIST (kind 14) with the VCR flag its
// buttons. Once per process; StartControls calls it after StartListControls.
void StartVcrButtons();

enum class VcrButton { kFirst, kPageUp, kUp, kDown, kPageDown, kLast };
inline constexpr int kVcrButtonCount = 6;

// Whether a window has VCR buttons, and a button's rectangle in its client coordinates
// (left of the client area).
bool HasVcrButtons(HWND hwnd);
bool VcrButtonRect(HWND hwnd, VcrButton button, RECT* rect);
// Turns a list's buttons on or off (the strip comes or goes).
void ShowVcrButtons(window::win32::ControlObject& list, bool on);
// The field equate the buttons act on (0: the list itself), and a new one.
std::int32_t VcrTarget(HWND hwnd);
void SetVcrTarget(window::win32::ControlObject& list, std::int32_t feq);

}  // namespace tsl::controls::win32
