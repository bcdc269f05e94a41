// SHEET and TAB behaviour on their native windows: tab selection by click, keyboard and
// program through the TabSheet protocol, the strip's layout on any side with turned text
// and scroll arrows, themed and plain drawing, wizard mode, tab tips and the sheet's
// properties. Win32.
#pragma once

#include "runtime/controls/tab_strip.h"
#include "runtime/core/win32/windows_api.h"

#include <cstdint>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Installs the post-creation steps of SHEET (kind 37) and TAB (kind 38). Once per
// process; StartControls calls it.
void StartSheetControls();

// The selection state of a sheet window, or null for any other window. Window's thread.
const TabSheet* SheetOf(HWND hwnd);
// A tab's outline in the sheet's client coordinates; false when it is not in the strip.
bool SheetTabRect(HWND hwnd, int index, RECT* rect);
// The one-row strip's scroll arrows (back, forward); false when none are shown.
bool SheetArrowRects(HWND hwnd, RECT* back, RECT* forward);
// The page: the client area less the strip.
bool SheetPageRect(HWND hwnd, RECT* rect);
// Selects a tab as TCM_SETCURSEL does: without notification or events.
bool SelectSheetTab(HWND hwnd, int index);

// The sheet's own properties. Values are numbers; on/off ones read 1 or 0.
enum class SheetProperty {
  kUp,          // angle 900
  kDown,        // angle 2700
  kUpsideDown,  // angle 1800
  kAngle,
  kAbove,
  kBelow,
  kLeft,
  kRight,
  kBrokenTabs,
  kHScroll,
  kJoin,
  kNoSheet,
  kSpread,
  kWizard,
  kMinWidth,  // window units
  kTabRows,
  kNumTabs,
  kSelEnd,  // set only: scrolls the current tab into view
  kThemeActive,
  kSelected,  // the chosen tab's 1-based position over all tabs, 0 none
  kChoiceFeq,  // the chosen tab's field equate, 0 none
};
// False when `control` is not a sheet or the property cannot be read (or written).
// The window's thread.
bool SheetGet(const window::win32::ControlObject& control, SheetProperty p, std::int32_t* value);
bool SheetSet(window::win32::ControlObject& control, SheetProperty p, std::int32_t value);

}  // namespace tsl::controls::win32
