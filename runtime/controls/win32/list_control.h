// LIST behaviour on its TslList window (fixed items or a queue): columns from the format string,
// drawing of every format modifier, selection by click and keys, choosing, the locator,
// expanders, scrolling, tips, the variable and the events. Win32.
#pragma once

#include "runtime/controls/list_items.h"
#include "runtime/controls/edit_core.h"
#include "runtime/core/win32/windows_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::window {
class Description;
}
namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Installs the post-creation step of LIST (kind 14). Once per process; StartControls
// calls it.
void StartListControls();

// Gives `hwnd` the list behaviour of the LIST, DROPLIST or COMBO `record` of control `c`
// (the TslList window itself, or a drop-down's popup): its columns, source, variable and
// selection. `events` receives the selection's events (null: the control's field events);
// a list that does not take the focus leaves it where it is when clicked. Once per window.
void AttachListBehaviour(window::win32::ControlObject& c, HWND hwnd,
                         const window::Description& d, std::uint32_t record,
                         std::unique_ptr<controls::FieldEventSink> events, bool takes_focus);
// A refresh of one list window: a queue's changes noticed, then redrawn (a queue list
// always, any list when `all`).
void RefreshList(HWND hwnd, bool all);

// The row under a client point, -1 outside the rows.
int ListRowAt(HWND hwnd, POINT client);
// Selects `row` (0-based, -1 none) as a click would: variable and events on a change.
bool ListSelectRow(HWND hwnd, int row);
int ListRowCount(HWND hwnd);
// The row height in pixels; the header's height goes to `header_height` when given.
int ListRowHeight(HWND hwnd, int* header_height);
// The row holding the variable's value becomes the selection, quietly (none when no row
// holds it): fixed items by their values; a drop-down's queue by the chosen field (the
// record found is loaded, as a selection loads it); a plain list's queue is not searched.
// Returns whether the selection changed.
bool ListSyncFromVariable(HWND hwnd);
// Scrolls so that `first` is the first visible row (the selection stays); false when
// nothing moved.
bool ListScrollTo(HWND hwnd, int first);
// A new format: false (and nothing changes) when it does not validate.
bool SetListFormatText(HWND hwnd, std::string_view text);
// The fixed items as text ("Yes|#Y|No|#N"), and new fixed items from such a text.
std::string ListItemsText(HWND hwnd);
void SetListItemsText(HWND hwnd, std::string_view text);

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
// Sets icon index + 1 from a name (IconList): a number is a system icon's resource
// number, other text an icon's name (the program's resources first, then files); the list
// loads and owns it. A name that loads nothing leaves that place empty. False for an
// index below 0 or past the list's 4096 places.
bool SetListIconName(HWND hwnd, int index, std::string_view name);
// The name last given to icon index + 1 ("" for none).
std::string ListIconName(HWND hwnd, int index);
// The tip the list shows for the cell under a client point ("" for none), and its tip
// window (whose tool text follows the mouse).
std::string ListTipAt(HWND hwnd, int x, int y);
HWND ListTipWindow(HWND hwnd);
// An "S" column's scroll bar (null for another column) and how far its text is scrolled.
HWND ListScrollBar(HWND hwnd, int column);
int ListColumnScroll(HWND hwnd, int column);

}  // namespace tsl::controls::win32
