// The standard behaviour numbers that menu items, toolbar buttons and buttons carry, and
// the action each number stands for. Portable; the native side carries them out.
#pragma once

#include <cstdint>

namespace tsl::window {

enum class StandardAction : int {
  kNone = 0,          // not a standard action: the caller goes on as without a number
  kTileVertical,      // MDI children side by side
  kTileHorizontal,    // MDI children one above the other
  kCascade,
  kArrangeIcons,
  kHelpIndex,
  kHelpOnHelp,
  kHelpEmptyKeyword,
  kHelpTopic,         // the window's or the selected control's help keyword
  kCut,
  kCopy,
  kPaste,
  kClear,
  kUndo,
  kClose,
  kPrinterSetup,
};

StandardAction StandardActionOf(std::int32_t number);

// Which actions go to the MDI client, and which to the focus control.
bool IsMdiAction(StandardAction a);
bool IsClipboardAction(StandardAction a);
bool IsHelpAction(StandardAction a);

}  // namespace tsl::window
