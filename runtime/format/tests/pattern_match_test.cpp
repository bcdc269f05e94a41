// MATCH in its four styles and the sound-alike code.
#include "runtime/format/pattern_match.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl::format {
namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  int mode;
  int expected;
};

const MatchCase kMatchCases[] = {
    {"Hello", "h*o", 1, 0},
    {"Hello", "h*o", 17, 1},
    {"Hello", "H?llo", 1, 1},
    {"Hello", "H?lo", 1, 0},
    {"Hello", "*", 1, 1},
    {"", "*", 1, 1},
    {"", "?", 1, 0},
    {"Hello", "*l", 1, 0},
    {"Hello", "*lo", 1, 1},
    {"Hello", "H*l*o", 1, 1},
    {"abcbc", "*bc", 1, 1},
    {"abcbd", "a*b?", 1, 1},
    {"mississippi", "m*iss*ppi", 1, 1},
    {"mississippi", "m*iss*ppj", 1, 0},
    {"Smith  ", "Smith", 0, 1},
    {"Smith", "Smith  ", 0, 1},
    {"Smith", "smith", 0, 0},
    {"Smith", "smith", 16, 1},
    {"Smith", "Smit", 0, 0},
    {"Smith", "m.t", 2, 1},
    {"Smith", "^m.t", 2, 0},
    {"SMITH", "m.t", 18, 1},
    {"Smith", "{m", 2, 0},
    {"Robert", "Rupert", 3, 1},
    {"Robert", "Rubin", 3, 0},
    {"Hello", "Hello", 4, 0},   // styles above 3 never match
    {"Hello", "Hello", 15, 0},
};

TEST(Match, Modes) {
  for (const MatchCase& c : kMatchCases)
    EXPECT_EQ(Match(c.text, c.pattern, c.mode), c.expected)
        << "«" << c.text << "» «" << c.pattern << "» mode " << c.mode;
}

TEST(Match, WildcardWorkIsBounded) {
  std::string text(20000, 'a');
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "*a";
  pattern += "b";
  EXPECT_EQ(Match(text, pattern, 1), 0);
}

TEST(Soundex, Codes) {
  // A repeated digit (letters without a digit between do not separate) is dropped only
  // when it is the first letter's digit: Jackson, Lloyd, Pfister and Gauss drop theirs,
  // Tymczak, Schmidt, Ashcraft and Tennant keep theirs, and Robert's second R (after B)
  // is no repeat at all.
  struct {
    const char* text;
    const char* code;
  } const kCases[] = {
      {"Robert", "R163"},  {"Rupert", "R163"},   {"Jackson", "J500"}, {"Lloyd", "L300"},
      {"Pfister", "P236"}, {"A", "A000"},        {"  smith", "S530"}, {"123", "!000"},
      {"", "!000"},        {"Ashcraft", "A226"}, {"Tymczak", "T522"}, {"o'Hara", "O600"},
      {"Schmidt", "S533"}, {"Gauss", "G000"},    {"Tennant", "T555"}, {"Ruler", "R460"},
      {"Bob", "B000"},     {"Washington", "W252"}, {"Lee", "L000"},   {"Ab-Ba", "A110"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Soundex(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace tsl::format
