// Window units and their conversion to pixels. Portable.
#include "runtime/window/window_units.h"

#include "runtime/window/description_layout.h"

#include <algorithm>

namespace tsl::window {

// Converts between a window's units and pixels. MakeUnitScale picks factors from the units field
// of the attribute word, and each conversion then multiplies by scale times mul and divides by den
// through MulDiv. MulDiv works in 64 bits so the product cannot overflow before the division.
std::int32_t MulDiv(std::int32_t n, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(n) * numerator;
  std::int64_t d = denominator;
  // Moving the divisor's sign onto the product keeps d positive, so the rounding branch depends
  // only on the product's sign: MulDiv(3, 1, -2) gives -3 / 2, and (-3 - 1) / 2 = -2.
  if (d < 0) {
    product = -product;
    d = -d;
  }
  // Rounding away from zero: add half the divisor to the magnitude before truncating.
  const std::int64_t result = product >= 0 ? (product + d / 2) / d : (product - d / 2) / d;
  if (result > INT32_MAX || result < -INT32_MAX) return -1;
  return static_cast<std::int32_t>(result);
}

FontMeasures MeasuresFromAlphabet(std::int32_t alphabet_width, std::int32_t char_height) {
  FontMeasures m;
  // The width divided by 26 is the width of two letters, and (w + 1) / 2 rounds half of it up: 338
  // gives 13, then 7.
  m.avg_width = std::max<std::int32_t>(1, (alphabet_width / 26 + 1) / 2);
  m.char_height = std::max<std::int32_t>(1, char_height);
  return m;
}

UnitScale MakeUnitScale(std::uint32_t attributes, bool report, FontMeasures font,
                        Resolution resolution) {
  const std::int32_t dpi_x = std::max<std::int32_t>(1, resolution.dpi_x);
  const std::int32_t dpi_y = std::max<std::int32_t>(1, resolution.dpi_y);
  switch (static_cast<Units>(attributes & kUnitsMask)) {
    case Units::kDialog:
      // Dividing by 8 makes an x unit a quarter of the average width and a y unit an eighth of the
      // height: with avg_width 7, 10 units give 10 * 14 / 8 = 17.5, which rounds to 18 px.
      return {2 * std::max<std::int32_t>(1, font.avg_width),
              std::max<std::int32_t>(1, font.char_height), 8, 1};
    // There are 25.4 mm to an inch, so at 96 dpi, 10 mm give 10 * 960 / 254 = 37.8, which rounds
    // to 38 px.
    case Units::kMillimetres:
      return {dpi_x, dpi_y, 254, 10};
    case Units::kThousandths:
      return {dpi_x, dpi_y, 1000, 1};
    case Units::kPixelsOrPoints:
      // 72 points to an inch.
      if (report) return {dpi_x, dpi_y, 72, 1};
      return {1, 1, 1, 1};
  }
  return {};
}

std::int32_t ToPixelsX(const UnitScale& s, std::int32_t n) {
  if (n == kNotGiven) return 0;
  return MulDiv(n, s.scale_x * s.scale_mul, s.scale_den);
}
std::int32_t ToPixelsY(const UnitScale& s, std::int32_t n) {
  if (n == kNotGiven) return 0;
  return MulDiv(n, s.scale_y * s.scale_mul, s.scale_den);
}
// The inverse uses the same factors: with avg_width 7, 18 px give 18 * 8 / 14 = 10.3, which rounds
// to 10 units.
std::int32_t FromPixelsX(const UnitScale& s, std::int32_t n) {
  return MulDiv(n, s.scale_den, s.scale_x * s.scale_mul);
}
std::int32_t FromPixelsY(const UnitScale& s, std::int32_t n) {
  return MulDiv(n, s.scale_den, s.scale_y * s.scale_mul);
}

}  // namespace tsl::window
