// ENTRY behaviour on its native TslEdit window: the edit core attached to the window,
// typing, keys and the clipboard routed through it, and the accept cycle when the focus
// leaves. Win32.
#pragma once

#include "runtime/controls/edit_core.h"
#include "runtime/core/win32/windows_api.h"

#include <string_view>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Where entries post their field events (Accepted, Rejected with its code): the window
// engine's field-event entry unless a test installs its own.
using FieldEventPoster = void (*)(window::win32::ControlObject& control, FieldEvent event,
                                  int parameter);
// Returns the poster installed before.
FieldEventPoster SetFieldEventPoster(FieldEventPoster poster);

// Posts through the installed poster (for the other edit kinds).
void PostFieldEvent(window::win32::ControlObject& control, FieldEvent event, int parameter);

// Attaches an edit core with `picture` and `options` to a control's native edit window
// (ENTRY, and the single-line TEXT without a picture). Once per window.
void AttachEditCore(window::win32::ControlObject& control, std::string_view picture,
                    EditOptions options);

// The standard behaviour (STD) of the control window that receives the focus, 0 for none;
// an entry left for a close or help button skips its check. The button kinds install it.
using ButtonStdLookup = int (*)(HWND);
ButtonStdLookup SetButtonStdLookup(ButtonStdLookup lookup);

// Installs the post-creation step of ENTRY (kind 8), which attaches the edit core to each
// new entry window, and the engine's accept-all check and refresh for entries (chained to
// what was installed before). Once per process; StartControls calls it.
void StartEntryControls();

// True while an entry of this thread that rejected its text on losing the focus is about
// to take it back: a control that was just given the focus by a press must not act on
// the press then.
bool EntryRefocusPending();

// The edit core of an entry window, or null for any other window. Window's thread only.
EditCore* EntryCoreOf(HWND hwnd);

// The strip of buttons an edit keeps inside its border, right of its client area, one
// scroll bar wide (a SPIN's step buttons, a COMBO's drop button): its width, the strip in
// client coordinates, and the narrowing of the proposed client rectangle a WM_NCCALCSIZE
// answer makes for it (after the edit's own answer).
int EditButtonWidth();
RECT EditButtonArea(HWND hwnd);
void NarrowClientForEditButtons(LPARAM nccalcsize_lp);
// Shows the variable's value again (a refresh after the variable changed).
void DisplayEntry(HWND hwnd);

}  // namespace tsl::controls::win32
