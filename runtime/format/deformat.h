// DEFORMAT: the inverse of FORMAT — formatted text back to a plain value (the digits of a
// number with an optional "-" and ".", a date serial number or a time value), as text.
// Portable; reads the locale data (month names, AM/PM texts, case table) only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/format/picture.h"

namespace tsl::format {

// Applies a compiled picture to `length` characters of `text`. An invalid picture gives
// the empty string; unreadable dates and times give "-1", text without digits "0".
std::string DeformatText(const CompiledPicture& picture, const char* text, size_t length);

// The characters of `text` that can belong to a number: digits, a leading "-", the first
// "." and the first "e"/"E" with the sign right after it.
std::string ExtractNumber(const char* text, size_t length);

// DEFORMAT(text, picture): the picture from the per-thread cache; an empty text or an
// invalid picture gives the empty string.
std::string DeformatValue(std::string_view text, std::string_view picture);
// DEFORMAT(text) without a picture: a string picture as wide as the text (at most 255).
std::string DeformatValue(std::string_view text);

}  // namespace tsl::format
