// LIST behaviour on its TslList window (fixed items): columns from the format string,
// drawing, selection by click and keys, choosing, the variable and the events. Win32.
#pragma once

#include "runtime/controls/list_items.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::controls::win32 {

// Installs the post-creation step of LIST (kind 14). Once per process; StartControls
// calls it.
void StartListControls();

// The selection of a list window, or null for any other window. Window's thread only.
const ListSelection* ListSelectionOf(HWND hwnd);
// A row's rectangle in the list's client coordinates; false for a row it does not have.
bool ListRowRect(HWND hwnd, int row, RECT* rect);

}  // namespace tsl::controls::win32
