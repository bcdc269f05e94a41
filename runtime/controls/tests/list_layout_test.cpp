// Where a list draws its parts: a column's extra fields, colours, header bands, tree
// cells over a run of levels, the icon square, scrolling offsets and tips.
#include "runtime/controls/list_layout.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

// Parses a format string and records a non-fatal failure naming the text if ParseListFormat
// rejects it. It returns the format either way, so a rejected string reaches the later assertions
// as whatever was filled in.
ListFormat Parse(const char* text) {
  ListFormat f;
  EXPECT_TRUE(ParseListFormat(text, &f)) << text;
  return f;
}

// The first column's text is field 1, and its extras follow in the order colours (four fields),
// icon, tree, so they end at field 7. The second column's "#12#" puts its text at field 12, with
// style and tip right after it at 13 and 14.
TEST(ListLayoutTest, ExtraFieldsFollowTheColumnsField) {
  const ListFormat f = Parse("20L*IT30L#12#YP10L");
  ASSERT_EQ(f.columns.size(), 3u);
  const ColumnFields a = FieldsOfColumn(f.columns[0]);
  EXPECT_EQ(a.text, 1);
  EXPECT_EQ(a.colours, 2);  // 2..5
  EXPECT_EQ(a.icon, 6);
  EXPECT_EQ(a.tree, 7);
  EXPECT_EQ(a.style, 0);
  EXPECT_EQ(a.tip, 0);
  const ColumnFields b = FieldsOfColumn(f.columns[1]);
  EXPECT_EQ(b.text, 12);
  EXPECT_EQ(b.style, 13);
  EXPECT_EQ(b.tip, 14);
  EXPECT_EQ(FieldsOfColumn(f.columns[2]).text, 15);  // after the second column's extras
}

// Colour text is decimal, or hex ending in H, with spaces around it allowed. Hex without the H,
// trailing junk, empty text and values too large for 32 bits all give kNoColour. "80000005H" keeps
// its bit pattern as a negative int32.
TEST(ListLayoutTest, ColoursFromFieldsAndColumns) {
  struct Case {
    const char* text;
    int32_t colour;
  } cases[] = {{"255", 255},        {" 0FFH ", 255},   {"-1", -1},
               {"", kNoColour},     {"12x", kNoColour}, {"80000005H", int32_t(0x80000005u)},
               {"FF", kNoColour},   {"99999999999", kNoColour}};
  for (const Case& c : cases) EXPECT_EQ(ColourFromText(c.text), c.colour) << c.text;

  // E(1,2,3,4) gives the column's defaults, and the row's four colours override them slot by slot.
  // Unselected reads row[0] (none, so column 1) and row[1] (20); selected reads row[2] (30) and
  // row[3] (none, so column 4).
  const ListFormat f = Parse("20LE(1,2,3,4)");
  const int32_t row[4] = {kNoColour, 20, 30, kNoColour};
  const CellColours plain = ResolveCellColours(f.columns[0], row, false);
  EXPECT_EQ(plain.text, 1);  // the row gives none: the column's
  EXPECT_EQ(plain.background, 20);
  const CellColours selected = ResolveCellColours(f.columns[0], row, true);
  EXPECT_EQ(selected.text, 30);
  EXPECT_EQ(selected.background, 4);
  // A column with no colours and a null row gives kNoColour for both, even when selected.
  const CellColours none = ResolveCellColours(Parse("20L").columns[0], nullptr, true);
  EXPECT_EQ(none.text, kNoColour);
  EXPECT_EQ(none.background, kNoColour);
}

TEST(ListLayoutTest, HeaderBands) {
  // Converts header units to pixels at two per unit; 13 is the line height passed to LayoutHeader.
  auto twice = [](int units) { return units * 2; };
  EXPECT_EQ(HeaderLines("One\r\nTwo\nThree"), (std::vector<std::string>{"One", "Two", "Three"}));
  // The second header has two lines, so the band is 2 × 13 + 4 = 30. Without brackets there is no
  // group band.
  HeaderBands b = LayoutHeader(Parse("20L~A~20L~B\nC~"), 13, twice);
  EXPECT_EQ(b.group_height, 0);
  EXPECT_EQ(b.column_height, 2 * 13 + 4);
  // H(40) becomes 80 pixels through twice, which is more than one line's 13 + 4 = 17.
  b = LayoutHeader(Parse("20L~A~H(40)"), 13, twice);
  EXPECT_EQ(b.column_height, 80);  // taller than its one line
  b = LayoutHeader(Parse("20L~A~H(2)"), 13, twice);
  EXPECT_EQ(b.column_height, 17);  // the line needs more
  // Doubling this height would overflow int, yet the result is held at 8192.
  b = LayoutHeader(Parse("20L~A~H(2147483647)"), 13, twice);
  EXPECT_EQ(b.column_height, 8192);  // held to a screen's height
  // The brackets put both columns under the two-line group text, so the group band is 30. One-line
  // column headers add 17, giving a total of 47.
  b = LayoutHeader(Parse("[20L~A~20L~B~]~Top\nTwo~"), 13, twice);
  EXPECT_EQ(b.group_height, 30);
  EXPECT_EQ(b.total(), 47);
  // Columns without header text give zero for both bands.
  EXPECT_EQ(LayoutHeader(Parse("20L20R"), 13, twice).total(), 0);
}

// Shorthand for the per-slot line bits that make up the expected line vectors below.
constexpr uint8_t U = TreeCell::kLineUp, D = TreeCell::kLineDown, R = TreeCell::kLineRight;

// The -1 at row 4 is a level-1 row whose children are hidden; it still reports has_children. With
// plain T, a level-n row gets n slots. An outer slot keeps the vertical line while a later row at
// that level follows, and the expander sits in the last slot of a row that has children.
TEST(ListLayoutTest, TreeCellsOverARunOfLevels) {
  const std::vector<int32_t> levels = {1, 2, 3, 2, -1, 1};
  auto level_of = [&](int row) { return levels[size_t(row)]; };
  struct Case {
    const char* options;
    int row;
    int slots;
    bool children;
    int expander;
    std::vector<uint8_t> lines;
  } cases[] = {
      {"T", 0, 1, true, 0, {R | D}},  // the first root: no line above
      {"T", 1, 2, true, 1, {U | D, R | U | D}},
      {"T", 2, 3, false, -1, {U | D, U | D, R | U}},
      {"T", 3, 2, false, -1, {U | D, R | U}},  // last child: the root's line goes on
      {"T", 4, 1, true, 0, {R | U | D}},  // contracted: children not shown
      {"T", 5, 1, false, -1, {R | U}},
      {"T(R)", 0, 0, true, -1, {}},  // roots without a slot
      {"T(R)", 1, 1, true, 0, {R | U | D}},
      {"T(R)", 2, 2, false, -1, {U | D, R | U}},
      {"T(B)", 1, 2, true, -1, {U | D, R | U | D}},
      {"T(L)", 1, 2, true, 1, {0, 0}},
      {"T(1)", 0, 2, true, 1, {0, R | D}},  // levels from 0: level 1 is one deeper
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.options << " row " << c.row);
    const ListFormat f = Parse((std::string("40L") + c.options).c_str());
    // The flags come from the column parsed from "40L" plus the case's tree options.
    const TreeCell t = LayoutTreeCell(f.columns[0].flags, c.row, int(levels.size()), level_of);
    EXPECT_EQ(t.slots, c.slots);
    EXPECT_EQ(t.has_children, c.children);
    EXPECT_EQ(t.expander_slot, c.expander);
    EXPECT_EQ(t.lines, c.lines);
  }
  // A look ahead cut short: the sibling beyond it is not seen.
  EXPECT_EQ(LayoutTreeCell(kColumnTree, 3, 6, level_of, 0).lines, (std::vector<uint8_t>{0, R | U}));
}

// The cell starts at x 100 and the row is 16 high. In column 0 the expander spans one row height,
// 100 to 116. The icon starts at 116 with side 20, and the text starts at 136.
TEST(ListLayoutTest, CellPartsAndScrolling) {
  const std::vector<int32_t> levels = {1, 2};
  auto level_of = [&](int row) { return levels[size_t(row)]; };
  const ListFormat f = Parse("40LIT40LIT(I)");
  const TreeCell tree = LayoutTreeCell(f.columns[0].flags, 0, 2, level_of);
  CellParts p = LayoutCell(f.columns[0], 100, 16, &tree);
  EXPECT_EQ(p.expander_left, 100);
  EXPECT_EQ(p.expander_right, 116);
  EXPECT_EQ(p.icon_left, 116);
  EXPECT_EQ(p.icon_side, 20);  // 5/4 of the row height
  EXPECT_EQ(p.text_left, 136);
  // The child at level 2 has two slots of 16 and no expander. With "I" the icon comes first, so
  // the tree starts at 120 and the text at 120 + 32 = 152.
  const TreeCell child = LayoutTreeCell(f.columns[1].flags, 1, 2, level_of);
  p = LayoutCell(f.columns[1], 100, 16, &child);
  EXPECT_EQ(p.icon_left, 100);  // "I": the icon stays at the left
  EXPECT_EQ(p.tree_left, 120);
  EXPECT_EQ(p.expander_left, -1);
  EXPECT_EQ(p.text_left, 152);
  // Parts that are absent are reported as -1, and the text starts at the cell's left edge.
  p = LayoutCell(Parse("40L").columns[0], 7, 16, nullptr);
  EXPECT_EQ(p.icon_left, -1);
  EXPECT_EQ(p.text_left, 7);

  // The first argument is the visible width and the second is the content width. The largest
  // offset is 255 - 100 = 155, and the result is 0 once the view is wider.
  EXPECT_EQ(MaxScrollOffset(100, 255), 155);
  EXPECT_EQ(ClampScrollOffset(-5, 100, 255), 0);
  EXPECT_EQ(ClampScrollOffset(200, 100, 255), 155);
  EXPECT_EQ(ClampScrollOffset(30, 300, 255), 0);  // wider than its scrolling area
}

// Places are the digits after the '.' or '`' mark, and "~…~" literals are skipped. A mark with no
// digits after it gives 0. No mark, a non-number picture, an empty picture or an unterminated
// literal gives -1.
TEST(ListLayoutTest, DecimalPlacesOfPictures) {
  struct Case {
    const char* picture;
    int places;
  } cases[] = {{"@n7.2", 2},   {"@N12`3", 3},  {"@n-9.~ kr~", 0}, {"@n10_.4", 4},
               {"@n~$~9.2", 2}, {"@n9", -1},    {"@s20", -1},      {"", -1},
               {"@n~$", -1}};
  for (const Case& c : cases) EXPECT_EQ(DecimalPlacesOf(c.picture), c.places) << c.picture;
}

// Column 0 (with P) uses the row's own tip with trailing spaces trimmed, and falls back to the Q
// default when that tip is empty. Column 1 uses its Q tip even when the row gives one. Column 2
// has no tip and shows its text only when the text width exceeds the cell width, so 30 or exactly
// 100 give "".
TEST(ListLayoutTest, CellTips) {
  const ListFormat f = Parse("40LPQ'Default'40LQ'Column'40L");
  EXPECT_EQ(CellTip(f.columns[0], "Own tip  ", "text", 10, 100), "Own tip");
  EXPECT_EQ(CellTip(f.columns[0], "", "text", 10, 100), "Default");
  EXPECT_EQ(CellTip(f.columns[1], "ignored", "long text", 200, 100), "Column");
  EXPECT_EQ(CellTip(f.columns[2], "", "long text", 200, 100), "long text");  // cut short
  EXPECT_EQ(CellTip(f.columns[2], "", "short", 30, 100), "");
  EXPECT_EQ(CellTip(f.columns[2], "", "exact", 100, 100), "");
}

}  // namespace
}  // namespace tsl::controls
