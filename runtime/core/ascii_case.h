// Names compared and upper-cased without regard to case: ASCII letters only, every other
// byte as it is, no locale consulted. For names the runtime matches itself (file names,
// resource and type names, settings keys, driver options), not for program text, which
// goes through the locale's tables (text_locale.h). Portable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tsl::core {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Whether `a` and `b` are the same name, ASCII letters compared without regard to case.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// `text` with its ASCII letters upper-cased.
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace tsl::core
