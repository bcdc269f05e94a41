// The decimal type: layout after conversion, text round trips, arithmetic, rounding,
// comparison and the packed and digit forms.
#include "runtime/core/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace tsl::core {
namespace {

// Reads the text and prints it back, so expectations are in normalised form: no plus sign, leading
// zeros or trailing fraction zeros.
std::string T(const char* text) { return DecimalToString(DecimalFromText(std::string(text))); }
Decimal D(const char* text) { return DecimalFromText(std::string(text)); }

// Position 32 is the units digit, so 1.25 puts 1 at 32, 2 at 31 and 5 at 30. Low and high bound
// the digits left after trailing zeros are dropped. Zero takes kSignZero with both bounds at 32.
TEST(Decimal, TextLayoutAfterNormalisation) {
  Decimal d = D("  -001.2500");
  EXPECT_EQ(d.sign, kSignNegative);
  EXPECT_EQ(d.low, 30);
  EXPECT_EQ(d.high, 32);
  EXPECT_EQ(d.digits[32], 1);
  EXPECT_EQ(d.digits[31], 2);
  EXPECT_EQ(d.digits[30], 5);
  EXPECT_EQ(d.form, kFormOrdinary);
  EXPECT_EQ(DecimalToString(d), "-1.25");

  // A power of ten keeps its exponent in form, read as a signed byte: 1000 gives 3 and 0.01 gives
  // -2. Other values keep kFormOrdinary.
  Decimal thousand = D("1000");
  EXPECT_EQ(thousand.form, 3);  // a power of ten carries its exponent
  Decimal hundredth = D("0.01");
  EXPECT_EQ(static_cast<std::int8_t>(hundredth.form), -2);
  Decimal zero = D("0000.000");
  EXPECT_EQ(zero.sign, kSignZero);
  EXPECT_EQ(zero.low, 32);
  EXPECT_EQ(zero.high, 32);
  EXPECT_EQ(zero.form, kFormOrdinary);
}

// Reading stops at the first character it cannot take, and gives 0 when no digit came first; a
// comma serves as the point. A value whose leading digit lies above 10^31, or whose digits all lie
// below 10^-32, becomes 0. Digits below 10^-32 are cut, not rounded: ...019 keeps only the 1. A
// lone "e" adds nothing.
TEST(Decimal, TextToDecimal) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "0"},
      {"abc", "0"},
      {"-", "0"},
      {".", "0"},
      {"e5", "0"},
      {"+12", "12"},
      {"  7", "7"},
      {"12abc", "12"},
      {"3,5", "3.5"},
      {".5", "0.5"},
      {"-0", "0"},
      {"1e3", "1000"},
      {"1.5E-2", "0.015"},
      {"1e+2", "100"},
      {"1e", "1"},
      {"1e40", "0"},                         // leading digit above 10^31
      {"1e31", "10000000000000000000000000000000"},
      {"1e32", "0"},
      {"1e-32", "0.00000000000000000000000000000001"},
      {"1e-33", "0"},
      {"0.000000000000000000000000000000019", "0.00000000000000000000000000000001"},
      {"1e99999999999999999999999", "0"},    // saturated exponent, not wrapped
      {"1e-99999999999999999999999", "0"},
      {"0.0001e33", "100000000000000000000000000000"},
      {"99999999999999999999999999999999.99999999999999999999999999999999",
       "99999999999999999999999999999999.99999999999999999999999999999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(T(c.in), c.out) << "text «" << c.in << "»";
}

// DecimalToInteger truncates toward zero and keeps the low 32 bits of the integer part. For
// example, 10^10 - 2 * 2^32 = 1410065408, and 2147483648 wraps to INT_MIN.
TEST(Decimal, IntegerConversions) {
  EXPECT_EQ(DecimalToString(DecimalFromInteger(INT_MIN)), "-2147483648");
  EXPECT_EQ(DecimalToString(DecimalFromInteger(0)), "0");
  EXPECT_EQ(DecimalToString(DecimalFromUnsigned(4294967295u)), "4294967295");
  struct Case {
    const char* in;
    std::int32_t out;
  } cases[] = {
      {"7.9", 7}, {"-7.9", -7}, {"1e10", 1410065408}, {"0.99", 0},
      {"-2147483648", INT_MIN}, {"2147483648", INT_MIN}, {"120", 120},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalToInteger(D(c.in)), c.out) << c.in;
}

// In these cases 15 significant digits survive, so 123456789012345678 becomes 123456789012346000.
// NaN, infinity, and values beyond 32 integer digits or wholly below 10^-32 give 0, yet 6e-33
// rounds up into the last place.
TEST(Decimal, DoubleConversions) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e20, "100000000000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1e32, "0"},
      {1e-33, "0"},
      {6e-33, "0.00000000000000000000000000000001"},  // rounds into the last place
      {NAN, "0"},
      {INFINITY, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalToString(DecimalFromDouble(c.in)), c.out) << c.in;
  // The way back yields the nearest double, even for 20 digits.
  EXPECT_EQ(DecimalToDouble(D("0.1")), 0.1);
  EXPECT_EQ(DecimalToDouble(D("-123.456")), -123.456);
  EXPECT_EQ(DecimalToDouble(D("12345678901234567890")), 12345678901234567890.0);
}

// The result is the length written without the terminator. Six bytes take "-12.5"; with five, the
// text and 0 come back empty, and size 0 leaves the buffer untouched.
TEST(Decimal, TextBufferTooSmallGetsEmptyString) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(DecimalToText(D("-12.5"), buffer, 6), 5u);
  EXPECT_STREQ(buffer, "-12.5");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(DecimalToText(D("-12.5"), buffer, 5), 0u);  // no room for the terminator
  EXPECT_STREQ(buffer, "");
  std::memset(buffer, 'x', sizeof buffer);
  DecimalToText(D("1"), buffer, 0);
  EXPECT_EQ(buffer[0], 'x');
}

// Sums and products needing more than 32 integer digits become the overflow value, printed as 0,
// and product digits below 10^-32 are dropped. Quotients keep 32 fraction digits, truncated, so
// 2/3 ends in 6. A divisor is first rounded to 29 places: 30-place ...004 becomes zero, so the
// quotient is 0, while ...005 becomes 10^-29 and gives 10^29. Dividing by zero gives 0.
TEST(Decimal, Arithmetic) {
  struct Case {
    char op;
    const char* a;
    const char* b;
    const char* out;
  } cases[] = {
      {'+', "1.5", "2.25", "3.75"},
      {'+', "-1.5", "2.25", "0.75"},
      {'+', "1.5", "-2.25", "-0.75"},
      {'+', "5", "-5", "0"},
      {'+', "0", "-3", "-3"},
      {'+', "99999999999999999999999999999999", "1", "0"},  // carry out: overflow
      {'-', "1", "0.00000000000000000000000000000001",
       "0.99999999999999999999999999999999"},
      {'-', "0", "3", "-3"},
      {'-', "2.5", "2.5", "0"},
      {'*', "1.5", "-2", "-3"},
      {'*', "-0.5", "-0.5", "0.25"},
      {'*', "123.45", "1000", "123450"},
      {'*', "0.0000000000000001", "0.0000000000000001", "0.00000000000000000000000000000001"},
      {'*', "0.0000000000000001", "0.00000000000000001", "0"},  // below 10^-32
      {'*', "10000000000000000", "10000000000000000", "0"},     // needs 33 integer digits
      {'*', "1.00000000000000000000000000000001", "1.00000000000000000000000000000001",
       "1.00000000000000000000000000000002"},
      // Every digit of the product lies below 10^-32, carries included.
      {'*', "0.00000000000000009999999999999999", "0.00000000000000009999999999999999", "0"},
      {'*', "99999999999999999999999999999999", "1.00000000000000000000000000000001",
       "99999999999999999999999999999999.99999999999999999999999999999999"},
      {'*', "99999999999999999999999999999999", "1.0000000000000000000000000000001", "0"},
      {'/', "1", "3", "0.33333333333333333333333333333333"},
      {'/', "2", "3", "0.66666666666666666666666666666666"},
      {'/', "-1", "8", "-0.125"},
      {'/', "7", "7", "1"},
      {'/', "0", "7", "0"},
      {'/', "7", "0", "0"},
      {'/', "1", "0.000000000000000000000000000004", "0"},  // divisor rounds to zero
      {'/', "1", "0.000000000000000000000000000005", "100000000000000000000000000000"},
      {'/', "10000000000000000000000000000000", "0.1", "0"},  // quotient too large
      {'/', "99999999999999999999999999999999", "99999999999999999999999999999998",
       "1.00000000000000000000000000000001"},
      {'/', "12345678901234567890123456789012", "7",
       "1763668414462081127160493827001.71428571428571428571428571428571"},
      {'/', "1", "0.99999999999999999999999999999", "1.00000000000000000000000000001"},
      // The divisor rounds to 29 places, up to 10^32.
      {'/', "12345678901234567890.5",
       "99999999999999999999999999999999.999999999999999999999999999999",
       "0.0000000000001234567890123456789"},
  };
  for (const Case& c : cases) {
    Decimal a = D(c.a), b = D(c.b), r;
    switch (c.op) {
      case '+': r = DecimalAdd(a, b); break;
      case '-': r = DecimalSubtract(a, b); break;
      case '*': r = DecimalMultiply(a, b); break;
      default: r = DecimalDivide(a, b); break;
    }
    EXPECT_EQ(DecimalToString(r), c.out) << c.a << ' ' << c.op << ' ' << c.b;
  }
}

// A value whose bytes between low and high are not all digits can only come from a
// mistake elsewhere, but the arithmetic must still stay inside its tables and limits
// (the sanitizers watch) and give a well-formed value. Bytes anywhere, bounds and sign
// at random, often with a non-zero byte at low and high so that the value is used as
// it stands.
TEST(Decimal, BytesThatAreNoDigitsGiveWellFormedResults) {
  // Fixed seed, so the printed iteration index of a failure can be reproduced.
  std::mt19937 random(5);
  // About two bytes in three are digits, the rest any byte. Low and high are two ordered draws
  // over all 64 positions, and half the time both ends get a nonzero byte from 1 to 255.
  auto junk = [&random] {
    Decimal d;
    for (std::uint8_t& byte : d.digits)
      byte = static_cast<std::uint8_t>(random() % 3 ? random() % 10 : random() % 256);
    const int one = static_cast<int>(random() % 64), two = static_cast<int>(random() % 64);
    d.low = static_cast<std::uint8_t>(std::min(one, two));
    d.high = static_cast<std::uint8_t>(std::max(one, two));
    d.sign = random() % 2 ? kSignPositive : kSignNegative;
    d.form = kFormOrdinary;
    if (random() % 2) {
      d.digits[d.low] = static_cast<std::uint8_t>(1 + random() % 255);
      d.digits[d.high] = static_cast<std::uint8_t>(1 + random() % 255);
    }
    return d;
  };
  // Passes the overflow value and zero as they are; otherwise the bounds must be ordered within 0
  // to 63, with every byte between them 0 to 9. Bytes outside the bounds are not checked.
  auto well_formed = [](const Decimal& d) {
    if (IsOverflow(d) || d.sign == kSignZero) return true;
    if (d.low > d.high || d.high > 63) return false;
    for (int p = d.low; p <= d.high; ++p)
      if (d.digits[p] > 9) return false;
    return true;
  };
  // Assertions stop at the first bad iteration; the Power exponents run from -4 to 4.
  for (int i = 0; i < 20000; ++i) {
    const Decimal a = junk(), b = junk();
    ASSERT_TRUE(well_formed(DecimalMultiply(a, b))) << i;
    ASSERT_TRUE(well_formed(DecimalDivide(a, b))) << i;
    ASSERT_TRUE(well_formed(DecimalPower(a, static_cast<std::int32_t>(random() % 9) - 4))) << i;
  }
  // A divisor that rounds up to 10^32 moves the dividend's words down 32 places.
  Decimal all_ones = junk();
  // Puts 0xFF at all 64 positions, so the 32-place shift moves non-digit bytes through every word.
  std::memset(all_ones.digits, 0xFF, sizeof all_ones.digits);
  all_ones.low = 0;
  all_ones.high = 63;
  EXPECT_TRUE(well_formed(DecimalDivide(
      all_ones, D("99999999999999999999999999999999.999999999999999999999999999999"))));
}

// 10^16 squared needs 33 integer digits. The overflow value then acts as zero in IsZero, integer
// conversion, comparison and addition, where 0 + 2 = 2.
TEST(Decimal, OverflowValueReadsAsZero) {
  Decimal big = D("10000000000000000");
  Decimal r = DecimalMultiply(big, big);
  EXPECT_TRUE(IsOverflow(r));
  EXPECT_EQ(r.form, kFormOverflow);
  EXPECT_TRUE(IsZero(r));
  EXPECT_EQ(DecimalToInteger(r), 0);
  EXPECT_EQ(DecimalCompare(r, DecimalZero()), 0);
  EXPECT_EQ(DecimalToString(DecimalAdd(r, D("2"))), "2");
}

// A negative n gives 1 / a^|n|, so an overflowing a^|n| yields 0, and 0 to any power, 0^0
// included, is 0. INT_MIN's magnitude 2^31 is even, so 1 and -1 give 1, while -1 to INT_MAX, an
// odd power, stays -1.
TEST(Decimal, Power) {
  struct Case {
    const char* a;
    std::int32_t n;
    const char* out;
  } cases[] = {
      {"-3", 2, "9"},
      {"-2", 3, "-8"},
      {"4", -2, "0.0625"},
      {"7", 0, "1"},
      {"0", 0, "0"},
      {"0", -3, "0"},
      {"1.5", 1, "1.5"},
      {"10000000000", 3, "1000000000000000000000000000000"},  // 10^10 cubed
      {"10", 32, "0"},   // overflow
      {"10", -32, "0"},  // overflow of a^|n| for a negative n gives zero
      {"10", -31, "0.0000000000000000000000000000001"},
      {"1", INT_MIN, "1"},  // |n| taken unsigned
      {"-1", INT_MIN, "1"},
      {"-1", INT_MAX, "-1"},
      {"2", 10, "1024"},
      {"0.5", 3, "0.125"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecimalToString(DecimalPower(D(c.a), c.n)), c.out) << c.a << " ^ " << c.n;
}

// Rounds half away from zero at the given position, 30 being hundredths. A carry can add a digit:
// 9.995 becomes 10. Rounding 99...9.5 at the units carries into a 33rd integer digit and yields
// the overflow value, printed 0.
TEST(Decimal, RoundAt) {
  struct Case {
    const char* in;
    int position;
    const char* out;
  } cases[] = {
      {"1.2345", 30, "1.23"},
      {"1.235", 30, "1.24"},
      {"-1.235", 30, "-1.24"},  // half away from zero
      {"9.995", 30, "10"},
      {"0.004", 30, "0"},
      {"0.005", 30, "0.01"},
      {"12", 30, "12"},
      {"99999999999999999999999999999999.5", 32, "0"},  // overflow
  };
  for (const Case& c : cases) {
    Decimal d = D(c.in);
    DecimalRoundAt(d, c.position);
    EXPECT_EQ(DecimalToString(d), c.out) << c.in << " at " << c.position;
  }
}

// Compares by value, so -0 equals 0 and 1.5 equals 1.50. Signs order before magnitudes: -1.5 is
// above -1.51.
TEST(Decimal, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int out;
  } cases[] = {
      {"0", "0", 0},    {"0", "-0", 0},  {"1", "2", -1},    {"-1", "-2", 1},
      {"-1", "1", -1},  {"10", "9", 1},  {"1.5", "1.50", 0}, {"1.5", "1.51", -1},
      {"-1.5", "-1.51", 1}, {"0.001", "0", 1}, {"-0.001", "0", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalCompare(D(c.a), D(c.b)), c.out) << c.a << " vs " << c.b;
}

// Four bytes hold eight nibbles. Here the first is 0xF for the negative value, and the other seven
// are the digits 0012346, two after the point, with 123.456 rounded half away from zero to 123.46.
TEST(Decimal, PackedRoundTripAndValidation) {
  std::uint8_t bytes[4];
  DecimalToPacked(D("-123.456"), bytes, 4, 2);  // 7 digits, 2 after the point
  EXPECT_EQ(bytes[0], 0xF0);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 0x23);
  EXPECT_EQ(bytes[3], 0x46);  // rounded half away from zero
  EXPECT_EQ(DecimalToString(DecimalFromPacked(bytes, 4, 2)), "-123.46");

  // A nibble above 9, like 0xA, makes the whole value 0. After the leading 0 nibble, 17 bytes of
  // ones carry 33 integer digits, one too many, while 16 bytes carry 31 and read back.
  const std::uint8_t bad_nibble[] = {0x00, 0x1A};
  EXPECT_EQ(DecimalToString(DecimalFromPacked(bad_nibble, 2, 0)), "0");
  const std::uint8_t ones[17] = {0x01, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  EXPECT_EQ(DecimalToString(DecimalFromPacked(ones, 17, 0)), "0");  // 33 integer digits
  EXPECT_EQ(DecimalToString(DecimalFromPacked(ones, 2, 33)), "0");  // below 10^-32
  EXPECT_EQ(DecimalToString(DecimalFromPacked(ones, 16, 0)),
            "1111111111111111111111111111111");
}

// With 8 characters and 2 places, the sign takes the first character and seven digits follow,
// 12.345 rounding to 12.35. A non-digit makes the value 0, and leading blanks are accepted, so "
// 42" with one place reads as 4.2.
TEST(Decimal, DigitTextRoundTripAndValidation) {
  char text[8];
  DecimalToDigits(D("-12.345"), text, 8, 2);
  EXPECT_EQ(std::string(text, 8), "-0001235");
  EXPECT_EQ(DecimalToString(DecimalFromDigits(text, 8, 2)), "-12.35");
  EXPECT_EQ(DecimalToString(DecimalFromDigits("12x4", 4, 0)), "0");
  EXPECT_EQ(DecimalToString(DecimalFromDigits("  42", 4, 1)), "4.2");
}

// Gives the significant digits without surrounding zeros, the sign apart, and the count of integer
// digits. The count is negative when zeros follow the point: -0.0012 gives -2, and 1200 gives 4.
TEST(Decimal, DigitStringForPictures) {
  std::string digits;
  int integer_digits = 0;
  bool negative = false;
  DecimalToDigitString(D("-0.0012"), digits, integer_digits, negative);
  EXPECT_EQ(digits, "12");
  EXPECT_EQ(integer_digits, -2);
  EXPECT_TRUE(negative);
  DecimalToDigitString(D("1200"), digits, integer_digits, negative);
  EXPECT_EQ(digits, "12");
  EXPECT_EQ(integer_digits, 4);
  EXPECT_FALSE(negative);
}

}  // namespace
}  // namespace tsl::core
