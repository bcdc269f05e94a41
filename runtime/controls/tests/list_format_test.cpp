// The list format language: the validator's positions, the parser's columns and groups,
// and the printer's round trip.
#include "runtime/controls/list_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl::controls {
namespace {

// This format has two columns of widths 217 and 42. Each column is left aligned, followed by a
// pipe, M, a header, optional modifiers and a picture between "@" signs. It also appears among the
// invalid-string cases, where a valid string yields position 0.
constexpr const char kErrorListFormat[] =
    "217L(2)|M~Message~S(255)@s255@42L(2)|M~Category~L(1)@s255@";

// Column modifiers show up in the parsed fields. "L(2)" gives the data offset 2, "|" sets the
// right border, "M" makes the column resizable, and "S(255)" adds the scroll flag and its width.
// An "L(1)" placed after the header sets the header's alignment and offset instead. With no "#n#",
// source fields count up from 1.
TEST(ListFormatTest, ErrorWindowListGivesTwoResizableColumns) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat(kErrorListFormat, &f));
  ASSERT_EQ(f.columns.size(), 2u);
  const ListColumn& message = f.columns[0];
  EXPECT_EQ(message.width, 217);
  EXPECT_EQ(message.align(), Align::kLeft);
  EXPECT_EQ(message.offset, 2);
  EXPECT_EQ(message.header, "Message");
  EXPECT_EQ(message.header_lines(), 1);
  EXPECT_EQ(message.picture, "@s255");
  EXPECT_EQ(message.flags, kColumnRightBorder | kColumnResizable | kColumnScroll);
  EXPECT_EQ(message.scroll_width, 255);
  EXPECT_EQ(message.source_field, 1);
  const ListColumn& category = f.columns[1];
  EXPECT_EQ(category.width, 42);
  EXPECT_EQ(category.header, "Category");
  EXPECT_EQ(category.header_align(), Align::kLeft);
  EXPECT_EQ(category.header_offset, 1);
  EXPECT_EQ(category.picture, "@s255");
  EXPECT_EQ(category.flags, kColumnRightBorder | kColumnResizable);
  EXPECT_EQ(category.source_field, 2);
  // The printed text keeps the S(255) and reads back the same.
  const std::string printed = PrintListFormat(f);
  EXPECT_NE(printed.find("S(255)"), std::string::npos);
  ListFormat again;
  ASSERT_TRUE(ParseListFormat(printed, &again));
  EXPECT_EQ(again, f);
}

// Going by these cases, the low two flag bits hold the data alignment and the next two the header
// alignment, which copies the data alignment unless a letter follows the header. "10R" gives
// 0x1|0x4, while "10R~h~L" clears the header bits and leaves 0x1. "10L~h~C(3)" sets only 0x8.
TEST(ListFormatTest, ModifiersSetTheirFlagsAndFields) {
  struct Case {
    const char* format;
    uint32_t flags;
  } cases[] = {
      {"10L", 0},
      {"10R", 0x1 | 0x4},
      {"10C", 0x2 | 0x8},
      {"10D", 0x3 | 0xC},
      {"10R~h~L", 0x1},
      {"10L~h~C(3)", 0x8},
      {"10L*", kColumnRowColours},
      {"10L/", kColumnNewLine},
      {"10L?", kColumnLocator},
      {"10LI", kColumnIcon},
      {"10LJ", kColumnIcon | kColumnTransparent},
      {"10LP", kColumnCellTip},
      {"10LQ'tip'", kColumnTip},
      {"10LT", kColumnTree},
      {"10LT(1BILR)", kColumnTree | kTreeOffset1 | kTreeNoButtons | kTreeIndent | kTreeNoLines |
                          kTreeNoRoot},
      {"10LY", kColumnCellStyle},
      {"10LF", kColumnFixed},
      {"10LM", kColumnResizable},
      {"10LS", kColumnScroll},
      {"10L_", kColumnUnderline},
      {"10L|", kColumnRightBorder},
      {"10LH(12)", kColumnHeaderHeight},
      {"10l~h~r", 0x4},  // letters in either case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ListFormat f;
    ASSERT_TRUE(ParseListFormat(c.format, &f));
    ASSERT_EQ(f.columns.size(), 1u);
    EXPECT_EQ(f.columns[0].flags, c.flags);
  }
}

// "#4#" sets both field and source_field to 4. E takes hexadecimal values with a trailing H and
// negatives, and any colour slot it does not fill stays kNoColour. A doubled quote inside Q's
// quotes stands for one quote. A newline in the header gives two header lines. "S" with no
// parentheses uses kDefaultScrollWidth.
TEST(ListFormatTest, ValuesOfModifiers) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat(
      "20C(-3)#4#E(0FFH,-1,80000005H)B(255)HB(16)HT(0FF00H)Z(7)Q'it''s'S~Two\nLines~@K#@#K@",
      &f));
  const ListColumn& c = f.columns[0];
  EXPECT_EQ(c.offset, -3);
  EXPECT_EQ(c.field, 4);
  EXPECT_EQ(c.source_field, 4);
  EXPECT_EQ(c.colours[0], 255);
  EXPECT_EQ(c.colours[1], -1);
  EXPECT_EQ(c.colours[2], int32_t(0x80000005u));
  EXPECT_EQ(c.colours[3], kNoColour);
  EXPECT_EQ(c.bar_colour, 255);
  EXPECT_EQ(c.header_background_colour, 16);
  EXPECT_EQ(c.header_text_colour, 0xFF00);
  EXPECT_EQ(c.style, 7);
  EXPECT_EQ(c.tip, "it's");
  EXPECT_EQ(c.scroll_width, kDefaultScrollWidth);
  EXPECT_EQ(c.header_lines(), 2);
  EXPECT_EQ(c.picture, "@K#@#K");  // a key-in picture may hold "@"

  // A double-quoted tip doubles its inner double quotes in the same way.
  ASSERT_TRUE(ParseListFormat("10LQ\"say \"\"hi\"\"\"", &f));
  EXPECT_EQ(f.columns[0].tip, "say \"hi\"");
  // "20CH(12)" is a centred column with a header height, not a hexadecimal number.
  ASSERT_TRUE(ParseListFormat("20CH(12)", &f));
  EXPECT_EQ(f.columns[0].width, 20);
  EXPECT_EQ(f.columns[0].header_height, 12);
}

// Worked fields: column 0 ("*") has source 1 and the next column starts at 6, so "*" consumes four
// extra fields. "I" consumes one (6 to 8), while "T" consumes none (8 to 9). "#9#" sets the source
// to 9 explicitly. "Y" and "P" together consume two (11 to 14).
TEST(ListFormatTest, DefaultFieldsFollowTheExtraFieldsOfEarlierColumns) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat("10L*10LI10LT10L#9#10L10LYP10L", &f));
  const int32_t expected[] = {1, 6, 8, 9, 10, 11, 14};
  ASSERT_EQ(f.columns.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(f.columns[i].source_field, expected[i]) << i;
}

// Columns inside "[...]" get the group index 0 and those outside get -1. Modifiers after the
// closing bracket, here "(2)", the header, "C" and "|", belong to the group.
TEST(ListFormatTest, GroupsShareAHeader) {
  ListFormat f;
  ASSERT_TRUE(ParseListFormat("5L[10L~a~20R~b~](2)~Both~C|30L", &f));
  ASSERT_EQ(f.columns.size(), 4u);
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.columns[0].group, -1);
  EXPECT_EQ(f.columns[1].group, 0);
  EXPECT_EQ(f.columns[2].group, 0);
  EXPECT_EQ(f.columns[3].group, -1);
  const ListGroup& g = f.groups[0];
  EXPECT_EQ(g.first_column, 1);
  EXPECT_EQ(g.column_count, 2);
  EXPECT_EQ(g.offset, 2);
  EXPECT_EQ(g.header, "Both");
  EXPECT_EQ(g.header_align(), Align::kCentre);
  EXPECT_TRUE(g.flags & kColumnRightBorder);
}

// ValidateListFormat returns 0 for a valid string, empty included, and otherwise a 1-based
// position of the first error. A string that runs out early reports its length plus one: "20"
// gives 3. ParseListFormat succeeds exactly when the position is 0, and when it fails it leaves no
// columns.
TEST(ListFormatTest, InvalidStringsReportTheFirstErrorPosition) {
  struct Case {
    const char* format;
    size_t position;
  } cases[] = {
      {"", 0},
      {kErrorListFormat, 0},
      {"20", 3},            // alignment missing at the end: length + 1
      {"20X", 3},           // not an alignment letter
      {"L", 1},             // no width
      {"20L(3", 6},         // offset not closed
      {"20L(x)", 5},
      {"20L~Message", 12},  // header not closed
      {"20L@s20", 8},       // picture not closed: the error is at the end
      {"20LB(1)B(2)", 8},   // B once
      {"20LE(1)E(2)", 8},   // E once
      {"20LE(1,2,3,4,5)", 14},
      {"20LT()", 6},
      {"20LT(X)", 6},
      {"20LQtip", 5},
      {"20LQ'tip", 9},
      {"20LK", 4},          // unknown modifier
      {"20LH(", 6},
      {"[", 2},
      {"[20L", 5},
      {"[20L[5L]]", 5},     // groups do not nest
      {"20L]", 4},
      {"20L#x#", 5},
      {"99999999999L", 11},  // too many digits
      {"10LE(123456789H)", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ValidateListFormat(c.format), c.position);
    ListFormat f;
    EXPECT_EQ(ParseListFormat(c.format, &f), c.position == 0);
    if (c.position != 0) {
      EXPECT_TRUE(f.columns.empty());
    }
  }
}

// Printing is checked to be a fixed point. Parsing the printed text gives equal columns, and
// printing those again gives identical text.
TEST(ListFormatTest, PrintedTextParsesToTheSameColumns) {
  const char* formats[] = {
      kErrorListFormat,
      "10L*10LI10LJT(1R)Y10L#9#P10L/?",
      "5L[10L~a~20R~b~R(-2)](2)~Both~C|HB(1)HT(2)H(14)30LE(1,2)Z(-4)Q'a''b'",
      "10DF_S(40)B(80000012H)",
      "7R~Multi\nline~D(5)@N-10.2@",
  };
  for (const char* text : formats) {
    SCOPED_TRACE(text);
    ListFormat first, second;
    ASSERT_TRUE(ParseListFormat(text, &first));
    const std::string printed = PrintListFormat(first);
    ASSERT_TRUE(ParseListFormat(printed, &second)) << printed;
    EXPECT_EQ(second, first) << printed;
    EXPECT_EQ(PrintListFormat(second), printed);
  }
}

// DefaultListFormat makes one left-aligned column per given width, with source fields counting up
// from 1.
TEST(ListFormatTest, DefaultColumnsOnePerFieldLeftAligned) {
  const ListFormat f = DefaultListFormat({40, 12});
  ASSERT_EQ(f.columns.size(), 2u);
  EXPECT_EQ(f.columns[0].width, 40);
  EXPECT_EQ(f.columns[1].source_field, 2);
  EXPECT_EQ(f.columns[1].align(), Align::kLeft);
}

}  // namespace
}  // namespace tsl::controls
