// The character tables the string stack uses for Compare, Upper and Lower: case
// tables and a collation, supplied by the locale settings at start-up. Portable.
// Until they are installed the default applies: ASCII case mapping and collation by
// character code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::core {

// Compares two byte strings as the locale orders them, the shorter one padded with
// blanks; negative, 0 or positive.
using TextCompareFn = int (*)(const char* a, std::size_t a_length, const char* b,
                              std::size_t b_length);

// All tables have 256 entries indexed by the unsigned character code. `compare` may be
// null: then texts compare blank-padded by the `collation` weights.
struct TextLocale {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  const std::uint8_t* collation;
  TextCompareFn compare;
};

// Installs the tables (null restores the default). The tables must outlive their use;
// the locale layer owns them. Set while settings are read (start-up or a reload) and
// only read afterwards; the pointer swap itself is atomic. Returns the tables installed
// before.
const TextLocale* SetTextLocale(const TextLocale* locale);
const TextLocale& CurrentTextLocale();
const TextLocale& DefaultTextLocale();

// The current locale's rules, for code outside the string stack.
int CompareTextByLocale(const char* a, std::size_t a_length, const char* b,
                        std::size_t b_length);

}  // namespace tsl::core
