// The picture compiler: cell layouts, validity rules and the regional layouts.
#include "runtime/format/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// A compact picture of the cells: d blank digit, 0 digit with fill '0', * digit with
// another fill, g grouping, . point, i implied point, s sign, c currency, E exponent
// sign, and the character itself for literals and separators.
std::string Shape(const CompiledPicture& p) {
  // Only the first width cells are read, so a picture that failed to compile (width 0) gives an
  // empty shape and cells past width are never looked at.
  std::string s;
  for (int i = 0; i < p.width; ++i) {
    const PictureCell& c = p.cells[i];
    switch (c.type) {
      case CellType::kBlankDigit: s += 'd'; break;
      // A digit cell shows 0 when its fill is '0' and * for every other fill, e.g. the '*' fill of
      // @N*10.2.
      case CellType::kDigit: s += c.ch == '0' ? '0' : '*'; break;
      case CellType::kGrouping: s += 'g'; break;
      case CellType::kPoint: s += '.'; break;
      case CellType::kImpliedPoint: s += 'i'; break;
      case CellType::kSign: s += 's'; break;
      case CellType::kCurrency: s += 'c'; break;
      // The exponent sign shows as ~, so the E in a shape such as sd0.000E~000 is a literal cell.
      case CellType::kExponentSign: s += '~'; break;
      case CellType::kMonthDigit: s += 'm'; break;
      case CellType::kDayDigit: s += 'D'; break;
      case CellType::kYearDigit: s += 'y'; break;
      case CellType::kMonthName: s += 'N'; break;
      case CellType::kHourDigit: s += 'h'; break;
      case CellType::kMinuteDigit: s += 'n'; break;
      case CellType::kSecondDigit: s += 'S'; break;
      case CellType::kAmPm: s += 'A'; break;
      case CellType::kKeyInLetter: s += '@'; break;
      case CellType::kKeyInUpper: s += '^'; break;
      case CellType::kKeyInLower: s += '_'; break;
      case CellType::kKeyInAny: s += '?'; break;
      case CellType::kKeyInStop: s += '|'; break;
      // Literals and separators, such as the '/' of @D1, and any type not listed show their own
      // character.
      default: s += c.ch; break;
    }
  }
  return s;
}

class PictureTest : public ::testing::Test {
 protected:
  // Each test starts from default locale data, so regional layouts and separators do not carry
  // over from an earlier test.
  void SetUp() override { InstallLocaleForTesting(LocaleData()); }
};

TEST_F(PictureTest, NumericLayouts) {
  struct Row {
    const char* picture;
    const char* shape;
  };
  static const Row kRows[] = {
      {"@N10.2", "dddgdd0.00"},  {"@N-10.2", "sddgdd0.00"}, {"@N(10.2)", "sdgdd0.00s"},
      {"@N$10.2", "cddgdd0.00"}, {"@N10`2", "dddgdd0.00"},  {"@N_10.2", "dddddd0.00"},
      {"@N*10.2", "******0.00"}, {"@N010.2", "0000000.00"}, {"@N10v2", "ddddgd" "di00"},
      {"@N10.", "ddgdddgdd0"},   {"@N6", "ddgdd0"},         {"@N(5)", "sdd0s"},
      {"@N10.2-", "ddgdd0.00s"}, {"@N~DM~10.2", "ccdgdd0.00"}, {"@N10.2~ DM~", "ddd0.00ccc"},
      {"@N10.0", "ddgdddgdd0"},  {"@N1", "0"},
  };
  // Width counts every cell: @N10.2 gives ten cells, dddgdd0.00, with the digit before the point
  // forced to '0'. @N-10.2 turns the first of those ten into the sign rather than adding one.
  for (const Row& r : kRows) EXPECT_EQ(Shape(CompilePicture(r.picture)), r.shape) << r.picture;
  // The grave accent as decimal symbol groups with ".", and its point shows ",".
  const CompiledPicture grave = CompilePicture("@N10`2");
  // In dddgdd0.00, index 3 is the grouping cell and index 7 the point.
  EXPECT_EQ(grave.cells[3].ch, '.');
  EXPECT_EQ(grave.cells[7].ch, ',');
  // Here the underscore comes after the width, and cell 3 shows a blank; a leading underscore
  // (@N_10.2) drops the grouping cells instead.
  EXPECT_EQ(CompilePicture("@N10_.2").cells[3].ch, ' ');
  // Zero decimals add no point cell, so both compile to ddgdddgdd0.
  EXPECT_EQ(CompilePicture("@N10.0").width, CompilePicture("@N10").width);
}

TEST_F(PictureTest, ScientificPatternAndKeyInLayouts) {
  struct Row {
    const char* picture;
    const char* shape;
  };
  static const Row kRows[] = {
      {"@E12.2", "sd0.000E~000"}, {"@E9.0", "s.00E~000"}, {"@E12.1", "s0.0000E~000"},
      {"@E14.4", "sdgdd0.00E~000"}, {"@P###-##-####P", "000-00-0000"}, {"@P<#/##P", "d0/00"},
      {"@K@^_?|#<\\#K", "@^_?|0d#"},
  };
  for (const Row& r : kRows) EXPECT_EQ(Shape(CompilePicture(r.picture)), r.shape) << r.picture;
  // The width covers sign, mantissa, E, exponent sign and three exponent digits: s d 0 . 0 0 0 E ~
  // 0 0 0 is twelve cells.
  EXPECT_EQ(CompilePicture("@E12.2").width, 12);
}

TEST_F(PictureTest, DateAndTimeLayouts) {
  struct Row {
    const char* picture;
    const char* shape;
  };
  static const Row kRows[] = {
      {"@D1", "mm/DD/yy"},        {"@D2", "mm/DD/yyyy"},   {"@D3", "NNN DD,yyyy"},
      {"@D4", "NNNNNNNNNNNN DD, yyyy"}, {"@D7", "DD NNN yy"}, {"@D11", "yymmDD"},
      {"@D16", "yyyy/mm"},        {"@D17", "mm/DD/yy"},    {"@D18", "NNNNNNNNNNNN DD, yyyy"},
      {"@T1", "hh:nn"},           {"@T3", "hh:nnAM"},      {"@T6", "hh:nn:SSAM"},
      {"@T7", "hh:nn AM"},        {"@T8", "hh:nn:SS AM"},  {"@T5", "hhnnSS"},
  };
  for (const Row& r : kRows) EXPECT_EQ(Shape(CompilePicture(r.picture)), r.shape) << r.picture;
  const CompiledPicture d1 = CompilePicture("@D1");
  EXPECT_EQ(d1.cells[0].ch, ' ');  // blank-filled first month digit
  // Index 3 is the first day digit, which has the fill '0'.
  EXPECT_EQ(d1.cells[3].ch, '0');
  // A leading 0 in the number makes the first month digit zero-filled instead of blank.
  EXPECT_EQ(CompilePicture("@D01").cells[0].ch, '0');
  // A character after the number picks the separator: '-' stays, '_' gives a blank, '`' gives ',',
  // and '.' serves for times.
  EXPECT_EQ(CompilePicture("@D1-").cells[2].ch, '-');
  EXPECT_EQ(CompilePicture("@D6_").cells[2].ch, ' ');
  EXPECT_EQ(CompilePicture("@D8`").cells[2].ch, ',');
  EXPECT_EQ(CompilePicture("@T1.").cells[2].ch, '.');
}

TEST_F(PictureTest, CenturyModifiers) {
  // Without a modifier the window is 80; >50 gives 49, <50 gives 50, a bare > gives 19, a bare <
  // keeps 80, and a window of 100 makes the picture invalid.
  EXPECT_EQ(CompilePicture("@D2").century_window, 80);
  EXPECT_EQ(CompilePicture("@D2>50").century_window, 49);
  EXPECT_EQ(CompilePicture("@D2<50").century_window, 50);
  EXPECT_EQ(CompilePicture("@D2>").century_window, 19);
  EXPECT_EQ(CompilePicture("@D2<").century_window, 80);
  EXPECT_EQ(CompilePicture("@D2-<30").century_window, 30);
  EXPECT_FALSE(CompilePicture("@D2<100").valid());
}

TEST_F(PictureTest, Validity) {
  struct Row {
    const char* picture;
    bool valid;
  };
  // @N4.2 is the narrowest two-decimal picture because 0.00 alone takes four cells; @N3.2 and
  // @N3v2 are rejected. A trailing B or b is accepted and marks blank-if-zero.
  static const Row kRows[] = {
      {"S10", true},     {"N8.2", true},     {"@n8", true},       {"@S10 ", true},
      {"@S10X", false},  {"@S256", false},   {"@S255", true},     {"@S0", false},
      {"@N-$10.2", false}, {"@N$-10.2", true}, {"@N-10.2-", false}, {"@N(10.2", false},
      {"@N10.2)", false}, {"@N$10.2$", false}, {"@N~~10", false},  {"@N~DM10", false},
      {"@N4.2", true},   {"@N3.2", false},   {"@N4v2", true},     {"@N3v2", false},
      {"@N10.256", false}, {"@N256", false},  {"@N0", false},      {"@N", false},
      {"@N10.2x", false}, {"@N99999999999999999999", false},
      {"@E7", true},     {"@E6", false},     {"@E12.6", false},   {"@E12.4", true},
      {"@D0", false},    {"@D19", false},    {"@D18", true},      {"@D1x", false},
      {"@T0", false},    {"@T9", false},     {"@T8", true},       {"@T1-", true},
      {"@P##P", true},   {"@P##p", false},   {"@PP", false},      {"@p#p", true},
      {"@K##K", true},   {"@K##", false},    {"@X10", false},     {"", false},
      {"@", false},      {"@SB", false},     {"@S10B", true},     {"@N10.2b", true},
  };
  for (const Row& r : kRows) EXPECT_EQ(CompilePicture(r.picture).valid(), r.valid) << r.picture;
  EXPECT_TRUE(CompilePicture("@N10.2B").blank_if_zero);
  EXPECT_EQ(CompilePicture(nullptr, 0).width, 255);
  // A picture text longer than can be compiled gives width 0, the same as any invalid picture.
  EXPECT_EQ(CompilePicture(std::string(300, 'S')).width, 0);
  EXPECT_EQ(PictureCellBytes("@S20"), 2);
  EXPECT_EQ(PictureCellBytes("@N10.2"), 22);
  EXPECT_EQ(PictureCellBytes("@Q"), 0);
}

TEST_F(PictureTest, ShortDateLayoutsFromSettings) {
  struct Row {
    const char* setting;
    const char* shape;
    const char* fills;  // the characters of the digit cells
  };
  // A single d or M gives a blank-filled first digit and a doubled one a '0' fill, e.g. d/M/yy
  // gives " 0/00/00" while MM/dd/yy gives "00/00/00".
  static const Row kRows[] = {
      {"MM/dd/yy", "mm/DD/yy", "00/00/00"},
      {"dd.MM.yyyy", "DD.mm.yyyy", "00.00.0000"},
      {"yyyy-MM-dd", "yyyy-mm-DD", "0000-00-00"},
      {"d/M/yy", "DD/mm/yy", " 0/00/00"},
      {"M/d/yyyy", "mm/DD/yyyy", " 0/00/0000"},
      {"", "mm/DD/yy", " 0/00/00"},
      // Nothing follows the last M: the separator is the default.
      {"d.M", "DD/mm/yy", " 0/00/00"},
      {"yyyy.d.M", "yyyy/mm/DD", "0000/00/00"},
  };
  for (const Row& r : kRows) {
    // The setting in a buffer of its exact length, as the system hands it over: nothing
    // past its end may be read.
    const size_t n = std::strlen(r.setting);
    // An empty setting still gets a one-byte allocation, but the view spans only n bytes, so no
    // terminator lies inside it.
    std::unique_ptr<char[]> exact(new char[n == 0 ? 1 : n]);
    std::memcpy(exact.get(), r.setting, n);
    CompiledPicture p;
    BuildShortDateLayout(std::string_view(exact.get(), n), &p);
    EXPECT_EQ(Shape(p), r.shape) << r.setting;
    std::string fills;
    // Every cell's character is collected, separators included, so fills shows the separators too.
    for (int i = 0; i < p.width; ++i) fills += p.cells[i].ch;
    EXPECT_EQ(fills, r.fills) << r.setting;
  }
}

TEST_F(PictureTest, LongDateLayoutsFromSettings) {
  struct Row {
    const char* setting;
    const char* shape;
  };
  static const Row kRows[] = {
      {"ddd', 'MMMM' 'dd', 'yyyy", "NNNNNNNNNNNN DD, yyyy"},
      {"dddd, d MMMM yyyy", "DD NNNNNNNNNNNN yyyy"},
      {"yyyy'年'M'月'd'日'", "yyyy\xE5\xB9\xB4mm\xE6\x9C\x88" "DD\xE6\x97\xA5"},
      {"d. MMMM yyyy", "DD. NNNNNNNNNNNN yyyy"},
      {"MMM d, yy", "NNN DD, yy"},
      {"no elements here", "NNNNNNNNNNNN DD, yyyy"},
      {"", "NNNNNNNNNNNN DD, yyyy"},
  };
  for (const Row& r : kRows) {
    CompiledPicture p;
    BuildLongDateLayout(r.setting, &p);
    EXPECT_EQ(Shape(p), r.shape) << r.setting;
  }
  // A setting longer than a picture can be is cut, never overrun.
  CompiledPicture p;
  // The 600 quoted characters would overflow the layout; the width stops at kMaxPictureWidth.
  BuildLongDateLayout("d '" + std::string(600, 'x') + "' MMMM yyyy", &p);
  EXPECT_EQ(p.width, kMaxPictureWidth);
}

TEST_F(PictureTest, TimeLayoutsFromSettings) {
  CompiledPicture p;
  // This call gives seconds, no AM/PM and a blank-filled hour with '.' separators; the next gives
  // no seconds, AM/PM and a zero-filled hour.
  BuildTimeLayout(true, false, false, '.', &p);
  EXPECT_EQ(Shape(p), "hh.nn.SS");
  EXPECT_EQ(p.cells[0].ch, ' ');
  BuildTimeLayout(false, true, true, ':', &p);
  EXPECT_EQ(Shape(p), "hh:nn AM");
  EXPECT_EQ(p.cells[0].ch, '0');
}

TEST_F(PictureTest, CacheReturnsTheSameCompilation) {
  const CompiledPicture& a = CachedPicture("@N10.2");
  const CompiledPicture& b = CachedPicture("@N10.2");
  // The same picture text yields the same cached object, not a fresh compilation.
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(CachedPicture("@D1").width, 8);
  // An over-long picture is still cached, as an invalid entry of width 0.
  EXPECT_EQ(CachedPicture(std::string(400, 'N')).width, 0);
}

}  // namespace
}  // namespace tsl::format
