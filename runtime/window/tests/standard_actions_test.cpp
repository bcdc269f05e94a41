// The table of standard behaviour numbers.
#include "runtime/window/standard_actions.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

TEST(StandardActions, NumbersAndTheirActions) {
  struct Case {
    std::int32_t number;
    StandardAction action;
  };
  // Both 2 and 18 tile vertically; 9 and every number outside 2 to 18 give kNone.
  const Case cases[] = {
      {2, StandardAction::kTileVertical},    {18, StandardAction::kTileVertical},
      {17, StandardAction::kTileHorizontal}, {3, StandardAction::kCascade},
      {4, StandardAction::kArrangeIcons},    {5, StandardAction::kHelpIndex},
      {6, StandardAction::kHelpOnHelp},      {7, StandardAction::kHelpEmptyKeyword},
      {8, StandardAction::kHelpTopic},       {10, StandardAction::kCut},
      {11, StandardAction::kCopy},           {12, StandardAction::kPaste},
      {13, StandardAction::kClear},          {14, StandardAction::kUndo},
      {15, StandardAction::kClose},          {16, StandardAction::kPrinterSetup},
      // Not standard actions.
      {0, StandardAction::kNone},            {1, StandardAction::kNone},
      {9, StandardAction::kNone},            {19, StandardAction::kNone},
      {-15, StandardAction::kNone},          {1000, StandardAction::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(StandardActionOf(c.number), c.action) << c.number;
  // Each category holds its own actions only: arranging icons is an MDI action but closing is not.
  EXPECT_TRUE(IsMdiAction(StandardAction::kArrangeIcons));
  EXPECT_FALSE(IsMdiAction(StandardAction::kClose));
  EXPECT_TRUE(IsClipboardAction(StandardAction::kUndo));
  EXPECT_FALSE(IsClipboardAction(StandardAction::kHelpTopic));
  EXPECT_TRUE(IsHelpAction(StandardAction::kHelpTopic));
  EXPECT_FALSE(IsHelpAction(StandardAction::kPrinterSetup));
}

}  // namespace
}  // namespace tsl::window
