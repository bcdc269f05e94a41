// Tests of the rounding multiply-divide and the unit conversions.
#include "runtime/window/window_units.h"

#include "runtime/window/description_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace tsl::window {
namespace {

struct MulDivCase {
  std::int32_t n, num, den, expected;
};

// Halves round away from zero whatever the signs; a zero divisor and any result outside
// [-INT32_MAX, INT32_MAX] give -1; the product may exceed 32 bits on the way.
constexpr MulDivCase kMulDivCases[] = {
    {200, 12, 8, 300},
    {100, 13, 8, 163},
    {-100, 13, 8, -163},
    {1, 1, 2, 1},
    {-1, 1, 2, -1},
    {1, -1, 2, -1},
    {1, 1, -2, -1},
    {-1, -1, -2, -1},
    {-1, -1, 2, 1},
    {5, 1, 2, 3},
    {3, 1, 2, 2},
    {7, 1, 3, 2},
    {8, 1, 3, 3},
    {-8, 1, 3, -3},
    {0, 5, 7, 0},
    {5, 1, 0, -1},
    {0, 0, 0, -1},
    {INT_MAX, 1, 1, INT_MAX},
    {INT_MAX, 2, 1, -1},
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    {-INT_MAX, 1, 1, -INT_MAX},
    {INT_MIN, 1, 1, -1},
    {INT_MIN, -1, 1, -1},
    {INT_MIN, 1, 2, -1073741824},
    {INT_MIN, 1, -2, 1073741824},
    {65536, 65536, 65536, 65536},
    {1000000, 1000000, 3, -1},
};

TEST(MulDiv, RoundsHalfAwayFromZeroAndFlagsFailures) {
  for (const MulDivCase& c : kMulDivCases)
    EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected)
        << "MulDiv(" << c.n << ", " << c.num << ", " << c.den << ")";
}

TEST(FontMeasures, AverageWidthFromTheAlphabetAndAtLeastOne) {
  struct Case {
    std::int32_t width, height, avg, char_height;
  } cases[] = {
      {312, 13, 6, 13},  // 52 letters of 6 pixels
      {286, 13, 6, 13},  // 11 per pair of letters rounds up
      {285, 13, 5, 13},
      {0, 0, 1, 1},      // a font that measures nothing still converts
      {-52, -3, 1, 1},
      {26, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const FontMeasures m = MeasuresFromAlphabet(c.width, c.height);
    EXPECT_EQ(m.avg_width, c.avg) << c.width;
    EXPECT_EQ(m.char_height, c.char_height) << c.height;
  }
}

struct UnitCase {
  const char* name;
  std::uint32_t attributes;
  bool report;
  std::int32_t in_x, in_y, px_x, px_y;
};

// At 96 pixels per inch and a font of average width 6, height 13.
constexpr UnitCase kUnitCases[] = {
    {"dialog units", 0x000, false, 200, 100, 300, 163},
    {"dialog units, CENTER bit ignored", 0x010, false, 4, 8, 6, 13},
    {"millimetres", 0x100, false, 254, 254, 960, 960},
    {"thousandths", 0x200, false, 1000, 500, 96, 48},
    {"window pixels", 0x300, false, 123, -7, 123, -7},
    {"report points", 0x300, true, 72, 36, 96, 48},
    {"negative dialog units", 0x000, false, -200, -100, -300, -163},
};

TEST(UnitScale, ConvertsEachUnitBothWays) {
  for (const UnitCase& c : kUnitCases) {
    const UnitScale s = MakeUnitScale(c.attributes, c.report, {6, 13}, {96, 96});
    EXPECT_EQ(ToPixelsX(s, c.in_x), c.px_x) << c.name;
    EXPECT_EQ(ToPixelsY(s, c.in_y), c.px_y) << c.name;
    // Back again, within a unit's rounding.
    EXPECT_NEAR(FromPixelsX(s, c.px_x), c.in_x, 1) << c.name;
    EXPECT_NEAR(FromPixelsY(s, c.px_y), c.in_y, 1) << c.name;
  }
}

TEST(UnitScale, NotGivenConvertsToZeroAndDegenerateFontsStillConvert) {
  const UnitScale s = MakeUnitScale(0, false, {6, 13}, {96, 96});
  EXPECT_EQ(ToPixelsX(s, kNotGiven), 0);
  EXPECT_EQ(ToPixelsY(s, kNotGiven), 0);

  // A zero-sized font must not make every position 0 or every pixel count -1.
  const UnitScale z = MakeUnitScale(0, false, {0, 0}, {96, 96});
  EXPECT_EQ(ToPixelsX(z, 8), 2);
  EXPECT_EQ(ToPixelsY(z, 8), 1);
  EXPECT_EQ(FromPixelsX(z, 2), 8);
  EXPECT_EQ(FromPixelsY(z, 1), 8);

  // A resolution of zero is treated as one pixel per inch rather than dividing by zero.
  const UnitScale mm = MakeUnitScale(0x100, false, {6, 13}, {0, 0});
  EXPECT_EQ(FromPixelsX(mm, 10), 254);
}

}  // namespace
}  // namespace tsl::window
