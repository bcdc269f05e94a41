// DEFORMAT: the worked examples as tables, the number round trip and the edge cases.
#include "runtime/format/deformat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "runtime/format/calendar.h"
#include "runtime/format/format.h"
#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// One row of a table; `expected` is the exact DEFORMAT result text.
struct Case {
  const char* picture;  // null: DEFORMAT without a picture
  const char* text;
  const char* expected;
};

class DeformatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Default locale data and a pinned date keep separators, month names and two-digit years
    // independent of the machine.
    InstallLocaleForTesting(LocaleData());
    SetCurrentDateForTesting(2024, 6, 1);
  }
  void TearDown() override { SetCurrentDateForTesting(0, 0, 0); }

  void RunTable(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      // A null picture takes the DEFORMAT form without a picture.
      const std::string got = c.picture ? DeformatValue(c.text, c.picture) : DeformatValue(c.text);
      EXPECT_EQ(got, c.expected) << "picture " << (c.picture ? c.picture : "(none)") << " text «"
                                 << c.text << "»";
    }
  }
};

// Parentheses and a trailing '-' become a leading minus; P and K pictures keep only the digits; an
// invalid picture gives empty text.
TEST_F(DeformatTest, NumbersThroughCells) {
  static const Case kCases[] = {
      {"@N10.2", "  1,234.56", "001234.56"},
      {"@N(10.2)", "(1,234.56)", "-1234.56"},
      {"@N10.2-", " 1,234.56-", "-01234.56"},
      {"@P###-##-####P", "123-45-6789", "123456789"},
      {"@K###-##K", "123-45", "12345"},
      // The implied point follows the units cell: 7 integer cells, then 2 decimals.
      {"@N10v2", "  1,234567", "0012345.67"},
      // The sign of a floating "-" is kept.
      {"@N-10.2", "     -7.00", "-0007.00"},
      {"@N-10.2", "+7", "7"},
      {"@E12.2", " 12.345E+002", "12.345e+002"},
      {"@E12.2", " 12.300E-003", "12.300e-003"},
      // A text longer than the picture is cut at its width.
      {"@N6", " 1,2345678", "01234"},
      {"@N10.2", "", ""},
      {"@N", "123", ""},  // invalid picture
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(DeformatTest, NumbersWithoutAPicture) {
  // Pins what the picture-less form takes from free text, such as the E of "EUR" read as an
  // exponent mark and a second point dropped; with @S4 the text is cut to four characters.
  static const Case kCases[] = {
      {nullptr, "$1,234.5-x", "1234.5"},
      {nullptr, "-12e5x", "-12e5"},
      {nullptr, "Total: -1,234.50 $", "1234.50"},
      {nullptr, "Total: -1,234.50 EUR", "1234.50E"},
      {nullptr, "1.2.3", "1.23"},
      {nullptr, "5e-3", "5e-3"},
      {nullptr, "", ""},
      {"@S4", "12345", "1234"},
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(DeformatTest, Dates) {
  // Results are serials as text: -1 for an impossible date, 0 for blank fields, empty for empty
  // text; a missing year reads as 0 and is windowed to 2000; @D13 has no day, so the first of the
  // month.
  static const Case kCases[] = {
      {"@D1", " 2/29/24", "81512"},
      {"@D1", "2/29/24", "81512"},
      {"@D1", "02/29/24", "81512"},
      {"@D1", "02/30/24", "81513"},
      {"@D1", "13/01/99", "72687"},
      {"@D1", "00/00/00", "-1"},
      {"@D1", "  /  /  ", "0"},
      {"@D1", "", ""},
      {"@D1", "1/1", "72687"},
      {"@D1", "10/05/1999", "79904"},  // two year cells read "19": 5 October 2019
      {"@D3", "JUL 4,2024", "81638"},
      {"@D3", "JU 4,2024", "-1"},
      {"@D4", "March 3, 1999", "72383"},
      {"@D13", "02/24", "81484"},
      {"@D2", "2/29/1700", "-1"},
      {"@D2", "1/1/74", "63191"},
      {"@D2>50", "1/1/74", "99716"},
      {"@D2<50", "1/1/74", "63191"},
      {"@D2", "2/29/24", "81512"},  // two digits in a four-digit year are windowed
      {"@D6", "29/02/2024", "81512"},
      {"@D10", "2024/02/29", "81512"},
      {"@D12", "20240229", "81512"},
      {"@D8", "29 feb 2024", "81512"},
      {"@D18", "February 29, 2024", "81512"},
  };
  RunTable(kCases, std::size(kCases));
  // Ties the serials in the table to the dates they stand for.
  EXPECT_EQ(DateFromParts(1, 1, 2074), 99716);
  EXPECT_EQ(DateFromParts(1, 1, 1974), 63191);
  EXPECT_EQ(DateFromParts(10, 5, 2019), 79904);
  EXPECT_EQ(DateFromParts(1, 1, 2000), 72687);
}

TEST_F(DeformatTest, Times) {
  // Values are hundredths since midnight plus one: 12:30 is 45000 seconds, so 4500001; 12:30AM is
  // 00:30, 180001; @T5 reads 123456 as 12:34:56.
  static const Case kCases[] = {
      {"@T1", "12:30", "4500001"},
      {"@T1", " 9:05", "3270001"},
      {"@T3", "12:30AM", "180001"},
      {"@T3", "1:30 PM", "4860001"},  // 13:30
      {"@T3", "12:30pm", "4500001"},
      {"@T3", " 1:30P", "4860001"},
      {"@T4", "23:59:59", "8639901"},
      {"@T4", "24:00:00", "-1"},
      {"@T4", "12:60:00", "-1"},
      {"@T1", "", ""},
      {"@T1", "  :  ", "0"},
      {"@T5", "123456", "4529601"},
      {"@T8", "01:00:00 PM", "4680001"},
  };
  RunTable(kCases, std::size(kCases));
}

// DEFORMAT(FORMAT(v, p), p) gives v back whenever the picture holds v.
TEST_F(DeformatTest, NumericRoundTrip) {
  struct Row {
    const char* picture;
    int places;
    bool is_signed;
  };
  // `places` picks how the random value is written, 2 or 3 decimals or a whole number; unsigned
  // pictures get only non-negative values.
  static const Row kRows[] = {
      {"@N12.2", 2, false},   {"@N-12.2", 2, true},      {"@N(12.2)", 2, true},
      {"@N12.2-", 2, true},   {"@N$-14.3", 3, true},     {"@N012.2", 2, false},
      {"@N*12.2", 2, false},  {"@N12`2", 2, false},      {"@N12_.2", 2, false},
      {"@N~EUR~-14.2", 2, true}, {"@N-10", 0, true},     {"@N14v2", 2, false},
      {"@P<<<.##P", 0, false},
  };
  std::mt19937 random(12345);
  std::uniform_int_distribution<long long> units(-99999999, 99999999);
  for (const Row& row : kRows) {
    ASSERT_TRUE(CompilePicture(row.picture).valid()) << row.picture;
    int checked = 0;
    for (int k = 0; k < 300; ++k) {
      long long v = units(random);
      if (!row.is_signed && v < 0) v = -v;
      char text[64];
      if (row.places == 3)
        std::snprintf(text, sizeof text, "%.3f", double(v) / 1000.0);
      else if (row.places == 2)
        std::snprintf(text, sizeof text, "%.2f", double(v) / 100.0);
      else
        std::snprintf(text, sizeof text, "%lld", v % 100000);
      const std::string shown = FormatValue(text, row.picture);
      // FORMAT fills a picture too small for the value with '#'.
      if (shown.find('#') != std::string::npos) continue;  // the picture does not hold v
      ++checked;
      const std::string back = DeformatValue(shown, row.picture);
      // Digits, integer digit count and sign are compared instead of text, so differences in
      // leading zeros or layout do not matter.
      const NumberDigits a = ReadNumberDigits(text, std::strlen(text));
      const NumberDigits b = ReadNumberDigits(back.c_str(), back.size());
      const std::string where = std::string(row.picture) + " " + text + " -> «" + shown + "» -> " + back;
      EXPECT_EQ(std::string(a.digits, size_t(a.count)), std::string(b.digits, size_t(b.count))) << where;
      EXPECT_EQ(a.integer_digits, b.integer_digits) << where;
      EXPECT_EQ(a.negative, b.negative) << where;
    }
    // At least 50 of the 300 draws must fit, or the picture tests too little.
    EXPECT_GT(checked, 50) << row.picture;
  }
}

TEST_F(DeformatTest, DateRoundTripThroughEveryLayout) {
  for (int n = 1; n <= 18; ++n) {
    const std::string picture = "@D" + std::to_string(n);
    // The serials include the first and last days of the calendar.
    for (int32_t serial : {72687, 81512, 79904, 63191, 99716, 4, 2994626}) {
      const std::string shown = FormatValue(std::to_string(serial), picture);
      const std::string back = DeformatValue(shown, picture);
      DateParts d;
      PartsFromDate(serial, &d);
      int32_t expected = serial;
      // Layouts 13 to 16 keep no day, so the date returns as the first of its month.
      if (n >= 13 && n <= 16) expected = DateFromParts(d.month, 1, d.year);
      // Two-digit years come back through the century window of the current year.
      const bool two_digit = n == 1 || n == 5 || n == 7 || n == 9 || n == 11 || n == 13 ||
                             n == 15 || n == 17;
      // Years outside 1945 to 2043 are skipped for two-digit layouts, as the window around 2024
      // would give another century.
      if (two_digit && (d.year < 1945 || d.year > 2043)) continue;
      EXPECT_EQ(back, std::to_string(expected)) << picture << " «" << shown << "»";
    }
  }
}

}  // namespace
}  // namespace tsl::format
