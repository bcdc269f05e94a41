// FORMAT: laying out numbers, dates, times and texts through a compiled picture.
// Portable; reads the locale data (month names, AM/PM texts, case table) only.
//
// Every function writes exactly `out_length` characters (blank-padded, no terminator)
// and never reads or writes outside the buffers it is given. All are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/format/picture.h"

namespace tsl::format {

// An integer digit count that no picture can hold: passed to FormatDigits for values
// that must show as overflow ("#").
inline constexpr int kOverflowIntegerDigits = 4 * kMaxPictureWidth;

// A number given as digits, most significant first: the integer digits followed by the
// fraction digits. `integer_digits` may be 0 or negative for values below one (-2: the
// first digit is in the third decimal place).
void FormatDigits(const CompiledPicture& picture, char* out, size_t out_length,
                  int integer_digits, const char* digits, size_t digit_count, bool negative);

// A date serial number or time value. Negative values are not valid dates or times.
void FormatDateTime(const CompiledPicture& picture, char* out, size_t out_length, int32_t value);

// A double, taken to 15 significant digits.
void FormatReal(const CompiledPicture& picture, char* out, size_t out_length, double x);

// A value given as text, converted by the picture's class: string and key-in pictures
// show the text itself, numeric and pattern pictures read it as an exact decimal, date and
// time pictures as a whole number, scientific pictures as a real number.
void FormatText(const CompiledPicture& picture, char* out, size_t out_length,
                const char* text, size_t text_length);

// FORMAT(value, picture): exactly `width` characters, or the empty string when the
// picture is invalid. Compiled pictures come from the per-thread cache.
std::string FormatValue(std::string_view value, std::string_view picture);

// The digits of a number text read by the rules of the decimal type (32 integer and 32
// fraction digits; fraction digits beyond those are dropped). A value of 10^32 or more
// sets `overflow`: such a value shows as "#" under any picture.
struct NumberDigits {
  char digits[64];
  int count = 1;           // at least 1 ("0" for zero)
  int integer_digits = 1;  // at least 1
  bool negative = false;
  bool overflow = false;
};
NumberDigits ReadNumberDigits(const char* text, size_t length);

}  // namespace tsl::format
