// SHEET and TAB behaviour on their native windows: tab selection by click, keyboard and
// program through the TabSheet protocol, the strip's layout and plain drawing. Win32.
#pragma once

#include "runtime/controls/tab_strip.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::controls::win32 {

// Installs the post-creation steps of SHEET (kind 37) and TAB (kind 38). Once per
// process; StartControls calls it.
void StartSheetControls();

// The selection state of a sheet window, or null for any other window. Window's thread.
const TabSheet* SheetOf(HWND hwnd);
// A tab's outline in the sheet's client coordinates; false when it is not in the strip.
bool SheetTabRect(HWND hwnd, int index, RECT* rect);
// Selects a tab as TCM_SETCURSEL does: without notification or events.
bool SelectSheetTab(HWND hwnd, int index);

}  // namespace tsl::controls::win32
