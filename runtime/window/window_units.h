// Window units and their conversion to pixels: the rounding multiply-divide, the factors
// a window's attribute word and font select, and the four conversions. Portable.
#pragma once

#include <cstdint>

namespace tsl::window {

// n * numerator / denominator rounded to the nearest integer, halves away from zero, as
// the system's MulDiv does; -1 for a zero denominator or a result outside the 32-bit range
// (the most negative value included).
std::int32_t MulDiv(std::int32_t n, std::int32_t numerator, std::int32_t denominator);

// The units field of a window's attribute word.
inline constexpr std::uint32_t kUnitsMask = 0x300;
enum class Units : std::uint32_t {
  kDialog = 0x000,
  kMillimetres = 0x100,
  kThousandths = 0x200,
  kPixelsOrPoints = 0x300,  // pixels for windows, points for reports
};

// A font's measures that dialog units are based on. Both are at least 1.
struct FontMeasures {
  std::int32_t avg_width = 1;
  std::int32_t char_height = 1;
};
// The average character width from the pixel width of the 52 letters A-Z a-z drawn in the
// font, and the font's height; a degenerate font (zero width or height) measures 1, so that
// one unit never converts to 0 pixels nor a pixel to -1 units.
FontMeasures MeasuresFromAlphabet(std::int32_t alphabet_width, std::int32_t char_height);

// The display's resolution, for the physical units.
struct Resolution {
  std::int32_t dpi_x = 96;
  std::int32_t dpi_y = 96;
};

struct UnitScale {
  std::int32_t scale_x = 1;
  std::int32_t scale_y = 1;
  std::int32_t scale_den = 1;
  std::int32_t scale_mul = 1;
};

// The factors for an attribute word: dialog units from the font, millimetres and
// thousandths of an inch from the resolution, the top value as points for a report and as
// pixels for a window.
UnitScale MakeUnitScale(std::uint32_t attributes, bool report, FontMeasures font,
                        Resolution resolution);

// Conversions of one value; "not given" (0x80000000) converts to 0.
std::int32_t ToPixelsX(const UnitScale& s, std::int32_t n);
std::int32_t ToPixelsY(const UnitScale& s, std::int32_t n);
std::int32_t FromPixelsX(const UnitScale& s, std::int32_t n);
std::int32_t FromPixelsY(const UnitScale& s, std::int32_t n);

}  // namespace tsl::window
