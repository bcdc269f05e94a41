// The drop-down forms of the list: DROPLIST on its TslDrop window (a closed field showing
// the selected row, with a button) and COMBO on its TslEdit window (the entry's edit core,
// with the button inside its border). Both drop a popup that carries the list behaviour;
// its selection is reported to the field (QUERY_NEWSELECTION), which posts the events.
// Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

namespace tsl::controls::win32 {

// Installs the post-creation steps of DROPLIST (kind 33), COMBO (34) and of a LIST whose
// drop byte is set. Once per process; StartControls calls it after StartListControls.
void StartDropControls();

// The popup holding the list of a drop-down field (DROPLIST or COMBO), or null.
HWND DropListOf(HWND field);
bool IsDroppedDown(HWND field);
// Drops the list down (EVENT:DroppingDown, then EVENT:DroppedDown) or closes it.
void DropDown(HWND field);
void CloseDropDown(HWND field);
// The row of the dropped list under the mouse (framed, not yet chosen), -1 for none.
int DropHotRow(HWND field);
// The number of rows the dropped list shows (0 for a window that is not a drop-down field),
// and a new number (at least 1) for the next drop.
int DropRows(HWND field);
void SetDropRows(HWND field, int rows);

}  // namespace tsl::controls::win32
