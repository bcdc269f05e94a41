// Exact decimals of 32 integer and 32 fraction digits: the value type of the decimal
// stack, its conversions and arithmetic. Portable, pure C++; no function here posts
// errors or touches per-thread state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tsl::core {

// One digit (0-9) per byte. Position 32 is the units digit, 33-63 are 10^1-10^31, 31
// down to 0 are 10^-1 to 10^-32. Only positions low..high are meaningful; all others
// count as zero. 68 bytes, the layout of a decimal-stack entry.
struct Decimal {
  std::uint8_t digits[64];
  std::uint8_t sign;  // kSignZero, kSignPositive or kSignNegative
  std::uint8_t low;   // lowest position in use (32 without a fraction)
  std::uint8_t high;  // highest position in use
  // kFormOrdinary; kFormOverflow (reads as zero); otherwise the value is exactly one
  // power of ten and form holds its exponent (low - 32) as a signed byte.
  std::uint8_t form;
};
static_assert(sizeof(Decimal) == 68);

inline constexpr int kUnitsPosition = 32;
inline constexpr int kDecimalPositions = 64;
inline constexpr std::uint8_t kSignZero = 0;
inline constexpr std::uint8_t kSignPositive = 1;
inline constexpr std::uint8_t kSignNegative = 255;
inline constexpr std::uint8_t kFormOrdinary = 128;
inline constexpr std::uint8_t kFormOverflow = 127;

// Zero: sign 0, low = high = 32, digit 32 = 0, form 128.
Decimal DecimalZero();
// The overflow value: reads as zero everywhere, form 127.
Decimal DecimalOverflow();
bool IsZero(const Decimal& value);      // true for zero and for the overflow value
bool IsOverflow(const Decimal& value);

// Moves low up and high down past zero digits, sets sign 0 for zero and marks an exact
// power of ten in form. Every reader normalises first; writers call it once at the end.
void Normalize(Decimal& value);

// ---- conversions into a decimal -------------------------------------------------------
Decimal DecimalFromInteger(std::int32_t value);
Decimal DecimalFromUnsigned(std::uint32_t value);
// 15 significant digits, correctly rounded; NaN, infinities and values beyond 10^32
// give zero, digits below 10^-32 round half up into the last position.
Decimal DecimalFromDouble(double value);
// Blanks, an optional "-" or "+", digits, an optional "." or "," and fraction digits,
// an optional exponent "e"/"E" with sign. Anything after the number is ignored; text
// without digits, or whose leading digit would lie above 10^31, gives zero; digits
// below 10^-32 are truncated. Null or empty text gives zero.
Decimal DecimalFromText(const char* text, std::size_t length);
Decimal DecimalFromText(const std::string& text);
// Packed decimal of `size` bytes: the high nibble of the first byte is the sign (0
// positive, anything else negative), then 2 * size - 1 digit nibbles, most significant
// first, the last `places` of them after the point. A nibble above 9, or a size/places
// pair that puts digits outside the 64 positions, gives zero.
Decimal DecimalFromPacked(const std::uint8_t* bytes, std::size_t size, int places);
// Digit text of `size` characters: blanks, an optional sign, then digits only, the last
// `places` of them after the point. Any other character, or digits outside the 64
// positions, gives zero.
Decimal DecimalFromDigits(const char* text, std::size_t size, int places);

// ---- conversions out of a decimal -----------------------------------------------------
// Truncates towards zero; values beyond 32 bits wrap (no overflow check).
std::int32_t DecimalToInteger(const Decimal& value);
// Correctly rounded to the nearest double.
double DecimalToDouble(const Decimal& value);
// "-" for negatives, the integer digits (at least "0"), and "." with the fraction
// digits down to low when there is a fraction. At most 66 characters.
std::string DecimalToString(const Decimal& value);
// Writes the text and a terminator. When size cannot hold both, writes the empty string
// (nothing at all for size 0). Returns the characters written, without the terminator.
std::size_t DecimalToText(const Decimal& value, char* buffer, std::size_t size);
// The value as a digit string for the picture formatter: digits from the highest
// non-zero one (most significant first), the count of integer digits (0 or negative
// when the value is below one: -2 means the first digit is in the third place) and the
// sign. Zero gives "0" with one integer digit.
void DecimalToDigitString(const Decimal& value, std::string& digits, int& integer_digits,
                          bool& negative);
// Packed and digit-text forms as read above. The value is rounded half away from zero
// to `places`; integer digits that do not fit are dropped from the left. A size/places
// pair outside the 64 positions writes zero.
void DecimalToPacked(const Decimal& value, std::uint8_t* bytes, std::size_t size, int places);
// Zero-filled and right-aligned; a negative value has "-" in the first character.
void DecimalToDigits(const Decimal& value, char* text, std::size_t size, int places);

// ---- arithmetic ------------------------------------------------------------------------
// Results that need a digit above 10^31 are the overflow value; digits below 10^-32 are
// truncated. An overflow operand reads as zero.
Decimal DecimalAdd(const Decimal& a, const Decimal& b);
Decimal DecimalSubtract(const Decimal& a, const Decimal& b);
Decimal DecimalMultiply(const Decimal& a, const Decimal& b);
// a / b: the divisor is first rounded half away from zero to 29 places; a divisor that
// is then zero gives zero. a / a is 1.
Decimal DecimalDivide(const Decimal& a, const Decimal& b);
Decimal DecimalNegate(const Decimal& a);
Decimal DecimalAbs(const Decimal& a);
// a^n by repeated squaring; n = 0 gives 1 (but zero stays zero), negative n gives
// 1 / a^|n|, an overflow anywhere gives the overflow value (zero for negative n).
Decimal DecimalPower(const Decimal& a, std::int32_t n);
// Rounds half away from zero so that no digit lies below `position`.
void DecimalRoundAt(Decimal& value, int position);
// -1, 0 or 1 comparing a with b.
int DecimalCompare(const Decimal& a, const Decimal& b);

}  // namespace tsl::core
