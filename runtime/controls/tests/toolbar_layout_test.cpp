// Tests of the toolbar's arithmetic and key matching.
#include "runtime/controls/toolbar_layout.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

// Border height is 1 in every row. Third row: the base's widest right edge is 90 and its tallest
// bottom is 30. The record at x 2 starts at 92 and ends at 92 + 50 = 142, and the content height
// is max(30, 0 + 18) = 30, so the toolbar is 31 high. In the last row the hidden 200 and the
// excluded 300 leave a base of 60 by 30.
TEST(ToolbarLayout, OwnControlsWithAndWithoutABase) {
  struct Row {
    const char* what;
    std::vector<ToolbarControlBox> base;
    ToolbarRecordBox record;
    int offset_x, offset_y, width, content_height, height;
  };
  const Row rows[] = {
      {"no base", {}, {0, 0, 120, 25}, 0, 0, 120, 25, 26},
      {"no base, record offset", {}, {4, 3, 100, 20}, 4, 3, 104, 23, 24},
      {"base wider and taller", {{60, 30}, {90, 20}}, {2, 0, 50, 18}, 92, 0, 142, 30, 31},
      {"hidden and excluded base controls do not count",
       {{60, 30}, {200, 90, false}, {300, 90, true, true}}, {0, 0, 10, 40}, 60, 0, 70, 40, 41},
  };
  for (const Row& r : rows) {
    const ToolbarPlacement p = PlaceOwnControls(MeasureBase(r.base), r.record, 1);
    EXPECT_EQ(p.offset_x, r.offset_x) << r.what;
    EXPECT_EQ(p.offset_y, r.offset_y) << r.what;
    EXPECT_EQ(p.extent.width, r.width) << r.what;
    EXPECT_EQ(p.extent.content_height, r.content_height) << r.what;
    EXPECT_EQ(p.height, r.height) << r.what;
  }
}

TEST(ToolbarLayout, BaseOnlyForMergingChildren) {
  EXPECT_TRUE(UsesBase(ToolbarRole::kMdiChild, false, true));
  EXPECT_FALSE(UsesBase(ToolbarRole::kMdiChild, true, true));
  EXPECT_FALSE(UsesBase(ToolbarRole::kMdiChild, false, false));
  EXPECT_FALSE(UsesBase(ToolbarRole::kFrame, false, true));
  EXPECT_FALSE(UsesBase(ToolbarRole::kWindow, false, true));
}

// A client of 400 with a 30-pixel toolbar and a 20-pixel status bar gives the band 30..380. With
// 40 pixels of client, 40 - 20 = 20 falls above the top, so the bottom is held at 30.
TEST(ToolbarLayout, InnerClientBetweenToolbarAndStatusBar) {
  EXPECT_EQ(InnerClient(400, 30, true, 20).top, 30);
  EXPECT_EQ(InnerClient(400, 30, true, 20).bottom, 380);
  EXPECT_EQ(InnerClient(400, 30, false, 20).top, 0);  // hidden: the whole top
  EXPECT_EQ(InnerClient(40, 30, true, 20).bottom, 30);  // never above the top
}

// Each entry is a key, a field equate and a hidden flag. 0x1843 masked with 0x7FF is 0x043, which
// matches the last entry.
TEST(ToolbarKeys, MatchingAndMnemonics) {
  const std::vector<ToolbarKeyEntry> table = {
      {0x441, 1, true}, {0x441, 2, false}, {0x442, 3, true}, {0x43, 4, false}};
  struct Row {
    std::uint32_t key;
    bool found;
    std::int32_t feq;
  };
  const Row rows[] = {
      {0x441, true, 2},          // the first visible match wins over an earlier hidden one
      {0x442, true, 3},          // only hidden: the first match
      {0x1843, true, 4},         // bits above 0x7FF are ignored
      {0x443, false, 0},
  };
  for (const Row& r : rows) {
    const KeyMatch m = MatchToolbarKey(table, r.key);
    EXPECT_EQ(m.found, r.found) << r.key;
    if (r.found) EXPECT_EQ(m.feq, r.feq) << r.key;
  }
  EXPECT_EQ(MnemonicLetter("&Open"), 'O');
  EXPECT_EQ(MnemonicLetter("Save &As"), 'A');
  // The doubled ampersand is skipped as a pair, so the first single one, before T, decides. A
  // trailing ampersand has no letter after it and yields 0.
  EXPECT_EQ(MnemonicLetter("R&&D &Tools"), 'T');
  EXPECT_EQ(MnemonicLetter("Plain"), 0);
  EXPECT_EQ(MnemonicLetter("Trailing&"), 0);
  // 0x0141 keeps its low byte 0x41 and gains the Alt bit 0x400, giving 0x441, the same key the
  // table above uses.
  EXPECT_EQ(MnemonicKey(0x0141), 0x441u);
}

TEST(ToolbarState, ActionControlsFollowTheirMenuItems) {
  using C = ActionControlChange;
  // Each item is an action and a disabled flag. Action 10 appears twice, disabled first and
  // enabled later. Only the first one counts, so an enabled control on action 10 is disabled.
  const std::vector<ActionItemState> items = {{15, false}, {10, true}, {11, false}, {10, false}};
  struct Row {
    const char* what;
    ActionControlState control;
    C change;
  } rows[] = {
      {"no action", {0, true, false}, C::kNone},
      {"no item carries the action", {12, true, false}, C::kNone},
      {"its item is disabled: the first with the action decides", {10, true, false}, C::kDisable},
      {"already disabled by its item", {10, false, true}, C::kNone},
      {"its item is enabled again", {11, false, true}, C::kEnable},
      {"disabled by the program: stays", {11, false, false}, C::kNone},
      {"enabled and its item enabled", {15, true, false}, C::kNone},
  };
  for (const Row& r : rows) EXPECT_EQ(FollowMenuItem(r.control, items), r.change) << r.what;
}

}  // namespace
}  // namespace tsl::controls
