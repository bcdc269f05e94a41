// FORMAT through every kind of picture: the worked examples as a table, plus the
// overflow, rounding and invalid-value cases.
#include "runtime/format/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// Each row gives a picture, the value as text and the exact output, padding included.
struct Case {
  const char* picture;
  const char* value;
  const char* expected;
};

// The default locale and a fixed today keep the expected text the same on every machine; RunTable
// reports each failing row by its picture and value.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLocaleForTesting(LocaleData());
    SetCurrentDateForTesting(2024, 6, 1);
  }
  void TearDown() override { SetCurrentDateForTesting(0, 0, 0); }

  void RunTable(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(FormatValue(c.value, c.picture), c.expected)
          << "picture " << c.picture << " value " << c.value;
    }
  }
};

// Plain @N shows no sign. A '-' before the width gives a leading minus and one after it a trailing
// minus or blank; parentheses wrap negatives, and $ or ~DM~ add currency. The ` swaps the
// separators, _ groups with blanks, * and 0 fill the left, B blanks a zero, and a trailing '.'
// with no decimals makes '.' the grouping mark. When the digits do not fit, grouping goes first
// (1234567.00), and then the digits become '#' with the point kept.
TEST_F(FormatTest, NumericWorkedExamples) {
  static const Case kCases[] = {
      {"@N10.2", "0", "      0.00"},        {"@N10.2", "7", "      7.00"},
      {"@N10.2", "-7", "      7.00"},       {"@N10.2", "1234", "  1,234.00"},
      {"@N10.2", "-1234.565", "  1,234.57"}, {"@N10.2", "1234567", "1234567.00"},
      {"@N10.2", "12345678", "#######.##"},
      {"@N-10.2", "0", "      0.00"},       {"@N-10.2", "7", "      7.00"},
      {"@N-10.2", "-7", "     -7.00"},      {"@N-10.2", "1234", "  1,234.00"},
      {"@N-10.2", "-1234.565", " -1,234.57"}, {"@N-10.2", "12345678", " ######.##"},
      {"@N10.2-", "0", "     0.00 "},       {"@N10.2-", "7", "     7.00 "},
      {"@N10.2-", "-7", "     7.00-"},      {"@N10.2-", "1234", " 1,234.00 "},
      {"@N10.2-", "-1234.565", " 1,234.57-"},
      {"@N(10.2)", "0", "     0.00 "},      {"@N(10.2)", "7", "     7.00 "},
      {"@N(10.2)", "-7", "    (7.00)"},     {"@N(10.2)", "1234", " 1,234.00 "},
      {"@N(10.2)", "-1234.565", "(1,234.57)"}, {"@N(10.2)", "-12345678", "(#####.##)"},
      {"@N$10.2", "0", "     $0.00"},       {"@N$10.2", "7", "     $7.00"},
      {"@N$10.2", "-7", "     $7.00"},      {"@N$10.2", "1234", " $1,234.00"},
      {"@N$10.2", "-1234.565", " $1,234.57"},
      {"@N$-10.2", "-7", "    $-7.00"},     {"@N$-10.2", "-1234.565", "$-1,234.57"},
      {"@N~DM~10.2", "0", "    DM0.00"},    {"@N~DM~10.2", "1234", "DM1,234.00"},
      {"@N10.2~ DM~", "0", "   0.00 DM"},   {"@N10.2~ DM~", "1234", "1234.00 DM"},
      {"@N10`2", "0", "      0,00"},        {"@N10`2", "1234", "  1.234,00"},
      {"@N10`2", "-1234.565", "  1.234,57"}, {"@N10_.2", "1234", "  1 234.00"},
      {"@N*10.2", "0", "******0.00"},       {"@N*10.2", "1234", "***1234.00"},
      {"@N010.2", "0", "0000000.00"},       {"@N010.2", "1234", "0001234.00"},
      {"@N10.2B", "0", "          "},       {"@N10.2B", "7", "      7.00"},
      {"@N10.", "0", "         0"},         {"@N10.", "1234", "     1.234"},
      {"@N10.", "12345678", "12.345.678"},
      {"@N6", "0", "     0"},               {"@N6", "1234", " 1,234"},
      {"@N6", "12345678", "######"},
      {"@N(5)", "0", "   0 "},              {"@N(5)", "7", "   7 "},
      {"@N(5)", "-7", "  (7)"},             {"@N(5)", "1234", " ### "},
      {"@P###-##-####P", "0", "000-00-0000"}, {"@P###-##-####P", "7", "000-00-0007"},
      {"@P###-##-####P", "1234", "000-00-1234"},
      {"@P<#/##P", "0", " 0/00"},           {"@P<#/##P", "7", " 0/07"},
      {"@P<#/##P", "1234", "12/34"},
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(FormatTest, RoundingAndFitting) {
  static const Case kCases[] = {
      {"@N10.2", "0.005", "      0.01"},
      {"@N10.2", "0.004999", "      0.00"},
      {"@N10.2", "99999.995", "100,000.00"},
      {"@N10.2", "0.995", "      1.00"},
      {"@N-8", "-0.5", "      -1"},
      {"@N-10", "99999999", " 99999,999"},
      {"@N10.2", "999999.995", "1000000.00"},
      {"@N10.2", "9999999.995", "#######.##"},
      {"@N-10.2", "-0.001", "     -0.00"},
      {"@N-010.2", "-7", "-000007.00"},
      {"@N10.2B", "0.001", "      0.00"},
      // Values of 10^32 and above cannot be held and show as overflow, never as zero.
      {"@N40", "1e32", "########################################"},
      {"@N10.2", "1e40", "#######.##"},
      // Fraction digits beyond 10^-32 are dropped, as the decimal type does.
      {"@N10.2", "1e-40", "      0.00"},
      {"@N10.2", "abc", "      0.00"},
  };
  RunTable(kCases, std::size(kCases));
}

// The number after the point in the picture is how many digits come before the mantissa's point.
// Under @E12.2, 1234.5 is 12.345 times 10^2; under @E12.0 it is .12345 times 10^4. The mantissa
// fills the remaining width.
TEST_F(FormatTest, ScientificExamples) {
  static const Case kCases[] = {
      {"@E12.2", "1234.5", " 12.345E+002"},
      {"@E12.1", "1234.5", " 1.2345E+003"},
      {"@E12.0", "1234.5", " .12345E+004"},
      // 0.0123 is 12.3 x 10^-3: the exponent follows from the digit count.
      {"@E12.2", "0.0123", " 12.300E-003"},
      {"@E12.1", "-1", "-1.0000E+000"},
      // A mantissa that rounds up keeps its cells and moves the exponent.
      {"@E12.1", "9.99999", " 1.0000E+001"},
      {"@E12.0", "0.999999", " .10000E+001"},
      // A real zero has no significant digit; a decimal zero (FormatTopDecimal) has its
      // units digit and shows E-001.
      {"@E12.2", "0", "  0.000E-002"},
      {"@E12.2B", "0", "            "},
      {"@E9.0", "5", " .50E+001"},
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(FormatTest, DatesOfTheTwentyNinthOfFebruary) {
  // DateFromParts takes month, day and year; the table is only meaningful if the leap day comes
  // out as 81512.
  const std::string leap_day = std::to_string(DateFromParts(2, 29, 2024));
  ASSERT_EQ(leap_day, "81512");
  // Each @D number is one layout. A trailing -, _ or ` puts a dash, a blank or a comma between the
  // parts.
  static const Case kCases[] = {
      {"@D1", "81512", " 2/29/24"},      {"@D2", "81512", " 2/29/2024"},
      {"@D3", "81512", "FEB 29,2024"},   {"@D4", "81512", "February 29, 2024    "},
      {"@D5", "81512", "29/02/24"},      {"@D6", "81512", "29/02/2024"},
      {"@D7", "81512", "29 FEB 24"},     {"@D8", "81512", "29 FEB 2024"},
      {"@D9", "81512", "24/02/29"},      {"@D10", "81512", "2024/02/29"},
      {"@D11", "81512", "240229"},       {"@D12", "81512", "20240229"},
      {"@D13", "81512", "02/24"},        {"@D14", "81512", "02/2024"},
      {"@D15", "81512", "24/02"},        {"@D16", "81512", "2024/02"},
      {"@D8`", "81512", "29,FEB,2024"},  {"@D17", "81512", "02/29/24"},
      {"@D18", "81512", "February 29, 2024    "},
      {"@D1-", "81512", " 2-29-24"},     {"@D6_", "81512", "29 02 2024"},
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(FormatTest, DateCellsAndInvalidDates) {
  const std::string fifth_october = std::to_string(DateFromParts(10, 5, 1999));
  const std::string fifth_jan = std::to_string(DateFromParts(1, 5, 1999));
  const std::string may = std::to_string(DateFromParts(5, 7, 2024));
  // Single-digit days are padded with a blank in @D3 and @D4, and the leading 0 of @D01 pads the
  // month with zero. The serials 4 (1 January 1801) to 2994626 (31 December 9999) are valid; zero,
  // negatives and anything past that range show only the separators, or blanks under B.
  const Case cases[] = {
      {"@D4", fifth_october.c_str(), "October  5, 1999     "},
      {"@D3", fifth_october.c_str(), "OCT  5,1999"},
      {"@D01", fifth_jan.c_str(), "01/05/99"},
      {"@D1", fifth_jan.c_str(), " 1/05/99"},
      {"@D4", may.c_str(), "May  7, 2024         "},
      {"@D1", "0", "  /  /  "},
      {"@D1B", "0", "        "},
      {"@D1", "-81512", "  /  /  "},        // negative serials are no dates
      {"@D2", "2994627", "  /  /    "},     // past 31 December 9999
      {"@D2", "1e300", "  /  /    "},       // far outside: no undefined conversion
      {"@D2", "2994626", "12/31/9999"},
      {"@D2", "4", " 1/01/1801"},
      {"@D2", "81512.9", " 2/29/2024"},     // the fraction is dropped
  };
  RunTable(cases, std::size(cases));
}

TEST_F(FormatTest, TimeExamples) {
  // TimeFromParts counts hundredths from midnight plus one. The serial 1 is therefore midnight,
  // and 23:59:59.99 is 8640000, the last valid time.
  auto t = [](int h, int m, int s, int hs) { return std::to_string(TimeFromParts(h, m, s, hs)); };
  const std::string t1230 = t(12, 30, 0, 0), t0 = std::to_string(1), t1300 = t(13, 0, 0, 0);
  const std::string t235959 = t(23, 59, 59, 99), t0100 = t(1, 0, 0, 0), t1200 = t(12, 0, 34, 0);
  // @T3, @T7 and @T8 use a 12-hour clock with AM or PM. A leading 0, as in @T01, pads the hour
  // with zero, and 8640001, one past the last time, counts as invalid.
  const Case cases[] = {
      {"@T1", t1230.c_str(), "12:30"},
      {"@T1", t0.c_str(), " 0:00"},
      {"@T3", t0.c_str(), "12:00AM"},
      {"@T3", t1300.c_str(), " 1:00PM"},
      {"@T4", t235959.c_str(), "23:59:59"},
      {"@T2", t0100.c_str(), " 100"},
      {"@T6-", t1200.c_str(), "12-00-34PM"},
      {"@T01", t0100.c_str(), "01:00"},
      {"@T7", t1300.c_str(), "01:00 PM"},
      {"@T8", t1300.c_str(), "01:00:00 PM"},
      // Invalid times show as zero; with B they stay blank.
      {"@T4", "8640001", " 0:00:00"},
      {"@T4", "-5", " 0:00:00"},
      {"@T4B", "0", "        "},
      {"@T4B", "-5", "        "},
  };
  RunTable(cases, std::size(cases));
}

TEST_F(FormatTest, StringAndKeyInPictures) {
  // @S pads or cuts text to its width, and @K copies the text padded to the length of its pattern.
  // A picture with stray characters, an empty picture or an unknown kind gives empty output.
  static const Case kCases[] = {
      {"@S5", "abc", "abc  "},
      {"@S2", "abc", "ab"},
      {"@K###-##K", "12345", "12345 "},
      {"@S10X", "abc", ""},
      {"", "abc", ""},
      {"@Q5", "abc", ""},
  };
  RunTable(kCases, std::size(kCases));
}

TEST_F(FormatTest, PlainFunctions) {
  const CompiledPicture p = CompilePicture("@N10.2");
  char out[10];
  // FormatDigits takes the significant digits and how many of them lie before the point: -2
  // integer digits of "5" is 0.005, which rounds to 0.01 at two places.
  FormatDigits(p, out, sizeof out, -2, "5", 1, false);
  EXPECT_EQ(std::string(out, 10), "      0.01");
  FormatReal(p, out, sizeof out, -1234.565);
  EXPECT_EQ(std::string(out, 10), "  1,234.57");
  // A negative zero shows without a sign.
  FormatReal(p, out, sizeof out, -0.0);
  EXPECT_EQ(std::string(out, 10), "      0.00");
  // 72687 is 1 January 2000.
  FormatDateTime(CompilePicture("@D2"), out, sizeof out, 72687);
  EXPECT_EQ(std::string(out, 10), " 1/01/2000");
  // A short output buffer receives only what fits.
  char small[4];
  FormatDateTime(CompilePicture("@D2"), small, sizeof small, 72687);
  EXPECT_EQ(std::string(small, 4), " 1/0");
  // A string picture showing a number copies the number's text, never past its digits.
  const CompiledPicture s = CompilePicture("@S12");
  char text[12];
  // 3 integer digits of 12345 with the negative flag set is -123.45; in the next call, -1 integer
  // digits of "5" is 0.05.
  FormatDigits(s, text, sizeof text, 3, "12345", 5, true);
  EXPECT_EQ(std::string(text, 12), "-123.45     ");
  FormatDigits(s, text, sizeof text, -1, "5", 1, false);
  EXPECT_EQ(std::string(text, 12), "0.05        ");
}

// ReadNumberDigits drops the sign, the blanks and any zeros that carry no value, but keeps the
// units digit. "0.001" becomes the digits "0001" with one integer digit, "1200" keeps its zeros
// because they sit before the point, and "12e-3" is 0.012, giving "0012". A comma serves as the
// decimal point, and -0 is not negative.
TEST_F(FormatTest, NumberDigitsFollowTheDecimalRules) {
  struct Row {
    const char* text;
    const char* digits;
    int integer_digits;
    bool negative;
  };
  static const Row kRows[] = {
      {"  -001.2500", "125", 1, true}, {"1234", "1234", 4, false}, {"1200", "1200", 4, false},
      {"0.001", "0001", 1, false},     {"1,5", "15", 1, false},    {"12e-3", "0012", 1, false},
      {"-0", "0", 1, false},           {"", "0", 1, false},        {"+7", "7", 1, false},
      {"1.5e2", "150", 3, false},
  };
  for (const Row& r : kRows) {
    const NumberDigits n = ReadNumberDigits(r.text, std::strlen(r.text));
    EXPECT_EQ(std::string(n.digits, size_t(n.count)), r.digits) << r.text;
    EXPECT_EQ(n.integer_digits, r.integer_digits) << r.text;
    EXPECT_EQ(n.negative, r.negative) << r.text;
    EXPECT_FALSE(n.overflow) << r.text;
  }
  // Values from 10^32 up overflow, while 9.9e31 can still be held.
  EXPECT_TRUE(ReadNumberDigits("1e32", 4).overflow);
  EXPECT_FALSE(ReadNumberDigits("9.9e31", 6).overflow);
}

}  // namespace
}  // namespace tsl::format
