// The runtime tool tips: one TslToolTip window per thread (a superclass of the common
// tool-tip control), a tool per control with a tip text, the text asked when a tip is about
// to show, its font and width, and the relay of the controls' mouse messages. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// The SYSTEM values the tips read: delays in hundredths of a second (they reach tip windows
// created afterwards) and the process-wide NoTips switch.
void SetTipTimes(int tip_delay, int tip_display);
void SetSystemNoTips(bool on);
// The NoTips switches of the window, the containers and the control itself are kept with
// the property interface: it installs this answer (true when any of them is on). Until
// then only the SYSTEM switch counts.
using NoTipsCheck = bool (*)(const window::win32::ControlObject& control);
NoTipsCheck SetNoTipsCheck(NoTipsCheck check);

// Whether the control may show tips: no NoTips switch of SYSTEM, its window, its
// containers or itself is on. Controls with tips of their own (list cells) ask it.
bool TipsAllowedFor(const window::win32::ControlObject& control);
// Adds the control's native window as a tool of the calling thread's tip window (made on
// first use; when it cannot be made the registration is skipped and tried again next
// time). An empty tip text removes the tool instead.
void RegisterTip(window::win32::ControlObject& control);
void UnregisterTip(window::win32::ControlObject& control);

// A control whose tip depends on where the mouse is (a sheet answers the tip of the tab
// under the cursor) registers a source instead of a text: the control is a tool whatever
// its own tip text, and `source` is asked on its thread each time the tip is about to show
// (an empty answer shows no tip). Removed with UnregisterTip or the window.
using TipTextSource = std::string (*)(HWND control);
void RegisterTipSource(window::win32::ControlObject& control, TipTextSource source);

// The calling thread's tip window, or null before the first registration.
HWND ThreadTipWindow();

// For the engine's control procedure: relays mouse messages to the tip window and answers
// the tip window's text requests. True when `result` is the answer.
bool HandleTipMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

}  // namespace tsl::controls::win32
