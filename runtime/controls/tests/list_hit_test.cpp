// Hit testing of a list over a format with a resizable column, a tree and an icon column.
// Only a node with children has an expander.
#include "runtime/controls/list_hit.h"
#include "runtime/controls/list_layout.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

TEST(ListHitTest, PartsOfTheList) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat("50L|M~A~40LT~B~30LI~C~", &f));
  ListGeometry g;
  g.widths = {100, 80, 60};
  g.header_height = 20;
  g.row_height = 16;
  g.first_visible = 2;
  g.row_count = 5;
  g.level_of = [](int row) { return row == 4 ? 2 : 1; };  // row 3 has a child
  struct Case {
    int x, y;
    ListArea part;
    int column, row;
  } cases[] = {
      {100, 50, ListArea::kDivider, 0, -1},  // on the resizable edge
      {97, 5, ListArea::kDivider, 0, -1},    // within three line widths, in the header too
      {104, 50, ListArea::kExpander, 1, 3},  // 104 is past the divider's reach
      {104, 66, ListArea::kCell, 1, 4},      // the child has no expander; its parent's line
      {120, 50, ListArea::kCell, 1, 3},      // past the expander's slot
      {96, 50, ListArea::kCell, 0, 3},
      {180, 50, ListArea::kIcon, 2, 3},      // the non-resizable edge is no divider
      {199, 50, ListArea::kIcon, 2, 3},      // icon square: 20 pixels
      {200, 50, ListArea::kCell, 2, 3},
      {130, 50, ListArea::kCell, 1, 3},
      {50, 10, ListArea::kHeader, 0, -1},
      {50, 20, ListArea::kCell, 0, 2},       // the first visible row
      {50, 67, ListArea::kCell, 0, 4},       // the last row
      {50, 68, ListArea::kNothing, -1, -1},  // below it (row 5)
      {250, 50, ListArea::kNothing, -1, -1}, // outside the columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    const ListHit h = HitTestList(f, g, c.x, c.y);
    EXPECT_EQ(h.part, c.part);
    EXPECT_EQ(h.column, c.column);
    EXPECT_EQ(h.row, c.row);
  }
}

// Rows of two lines: "/" ends the first line after column 0, so columns 1 and 2 share
// the second line from the row's left. A point is on the column of its own line; the
// icon square and the dividers follow the line's height and the columns on that line.
TEST(ListHitTest, ColumnsOnTheLinesOfARow) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat("90L|M/40LI30L|M", &f));
  ListGeometry g;
  g.widths = {90, 40, 30};
  g.header_height = 10;
  g.row_height = 32;
  g.line_height = 16;
  g.row_count = 3;
  const std::vector<RowPlace> places = LayoutRowLines(f, g.widths);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(RowLineCount(places), 2);
  EXPECT_EQ(places[1].line, 1);
  EXPECT_EQ(places[2].left, 40);
  struct Case {
    int x, y;
    ListArea part;
    int column, row;
  } cases[] = {
      {50, 15, ListArea::kCell, 0, 0},       // first line of row 0
      {50, 30, ListArea::kCell, 2, 0},       // second line: column 2 lies at 40..70
      {10, 30, ListArea::kIcon, 1, 0},       // icon square 20 pixels (16 * 5 / 4)
      {25, 30, ListArea::kCell, 1, 0},
      {70, 62, ListArea::kDivider, 2, -1},   // column 2's edge on a second line
      {90, 62, ListArea::kNothing, -1, -1},  // column 0's edge is on the first line only
      {89, 44, ListArea::kDivider, 0, -1},   // first line of row 1
      {80, 30, ListArea::kNothing, -1, -1},  // past the second line's columns
      {50, 5, ListArea::kHeader, 0, -1},     // the header lies over the first line
      {50, 90, ListArea::kCell, 2, 2},
      {50, 110, ListArea::kNothing, -1, -1}, // below the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    const ListHit h = HitTestList(f, g, c.x, c.y);
    EXPECT_EQ(h.part, c.part);
    EXPECT_EQ(h.column, c.column);
    EXPECT_EQ(h.row, c.row);
  }
}

}  // namespace
}  // namespace tsl::controls
