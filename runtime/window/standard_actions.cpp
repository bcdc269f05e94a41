// The table of standard actions. Portable.
#include "runtime/window/standard_actions.h"

namespace tsl::window {
namespace {

// One row of the table: a behaviour number and the action it stands for. A number has at most one
// row, but an action may have several.
struct Row {
  std::int32_t number;
  StandardAction action;
};

// Searched front to back. 2 and 18 both give kTileVertical, while numbers such as 1 and 9 have no
// row and so read as kNone.
constexpr Row kActions[] = {
    {2, StandardAction::kTileVertical},     {18, StandardAction::kTileVertical},
    {17, StandardAction::kTileHorizontal},  {3, StandardAction::kCascade},
    {4, StandardAction::kArrangeIcons},     {5, StandardAction::kHelpIndex},
    {6, StandardAction::kHelpOnHelp},       {7, StandardAction::kHelpEmptyKeyword},
    {8, StandardAction::kHelpTopic},        {10, StandardAction::kCut},
    {11, StandardAction::kCopy},            {12, StandardAction::kPaste},
    {13, StandardAction::kClear},           {14, StandardAction::kUndo},
    {15, StandardAction::kClose},           {16, StandardAction::kPrinterSetup},
};

}  // namespace

// A linear scan of the table. For example, 9, 0 or any negative number finds no row and falls
// through to kNone, which tells the caller to go on as if there were no number.
StandardAction StandardActionOf(std::int32_t number) {
  for (const Row& r : kActions)
    if (r.number == number) return r.action;
  return StandardAction::kNone;
}

bool IsMdiAction(StandardAction a) {
  return a == StandardAction::kTileVertical || a == StandardAction::kTileHorizontal ||
         a == StandardAction::kCascade || a == StandardAction::kArrangeIcons;
}

bool IsClipboardAction(StandardAction a) {
  return a == StandardAction::kCut || a == StandardAction::kCopy || a == StandardAction::kPaste ||
         a == StandardAction::kClear || a == StandardAction::kUndo;
}

bool IsHelpAction(StandardAction a) {
  return a == StandardAction::kHelpIndex || a == StandardAction::kHelpOnHelp ||
         a == StandardAction::kHelpEmptyKeyword || a == StandardAction::kHelpTopic;
}

}  // namespace tsl::window
