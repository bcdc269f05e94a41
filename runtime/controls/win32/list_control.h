// LIST behaviour on its TslList window (fixed items or a queue): columns from the format string,
// drawing of every format modifier, selection by click and keys, choosing, the locator,
// expanders, scrolling, tips, the variable and the events. Win32.
#pragma once

#include "runtime/controls/list_items.h"
#include "runtime/controls/edit_core.h"
#include "runtime/core/win32/windows_api.h"

#include <string>
#include <vector>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Installs the post-creation step of LIST (kind 14). Once per process; StartControls
// calls it.
void StartListControls();

// The selection of a list window, or null for any other window. Window's thread only.
const ListSelection* ListSelectionOf(HWND hwnd);
// Where lists deliver their synchronous events (HeaderPressed): the window's loop at once
// unless a test installs its own; the answer is the loop's outcome (1: CYCLE).
using SyncEventDeliverer = int (*)(window::win32::ControlObject& control, FieldEvent event);
SyncEventDeliverer SetSyncEventDeliverer(SyncEventDeliverer deliverer);

// The format text the Format property gives back (resized widths included).
std::string ListFormatText(HWND hwnd);
// The right edge of a column in client pixels; false for a column it does not have.
bool ListColumnRight(HWND hwnd, int column, int* x);

// A cell's text as drawn (through the column's picture); empty outside the rows.
std::string ListCellText(HWND hwnd, int row, int column);
// A row's rectangle in the list's client coordinates; false for a row it does not have.
bool ListRowRect(HWND hwnd, int row, RECT* rect);
// The height of the header (group and column bands) in pixels; 0 without headers.
int ListHeaderHeight(HWND hwnd);

// The icons an icon field ("I", "J") names by number: n draws icons[n - 1]. The list
// does not own them.
void SetListIcons(HWND hwnd, std::vector<HICON> icons);
// The tip the list shows for the cell under a client point ("" for none), and its tip
// window (whose tool text follows the mouse).
std::string ListTipAt(HWND hwnd, int x, int y);
HWND ListTipWindow(HWND hwnd);
// An "S" column's scroll bar (null for another column) and how far its text is scrolled.
HWND ListScrollBar(HWND hwnd, int column);
int ListColumnScroll(HWND hwnd, int column);

}  // namespace tsl::controls::win32
