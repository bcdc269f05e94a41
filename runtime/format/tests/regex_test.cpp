// The runtime's regular expressions through STRPOS: syntax, search order, invalid
// patterns and the bounds on hostile patterns.
#include "runtime/format/pattern_match.h"
#include "runtime/format/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tsl::format {
namespace {

// One STRPOS case: the expected value is the 1-based position of the first match, or 0 when there
// is no match or the pattern is invalid.
struct StrPosCase {
  const char* text;
  const char* pattern;
  bool nocase;
  long expected;
};

// As the rows show, braces group and "|" alternates; "~" negates a set as "^" does; "]" first in a
// set and "-" at either end are literal; "$" matches at the end of the text ("abc" gives 4); an
// empty pattern matches at 1, even in empty text; and nine nested groups still compile.
const StrPosCase kStrPosCases[] = {
    {"abcabc", "c{ab}", false, 3},
    {"abc", "^b", false, 0},
    {"abc", "b$", false, 0},
    {"abc", "c$", false, 3},
    {"abc", "^a", false, 1},
    {"a+b", "a\\+b", false, 1},
    {"xaaab", "a+b", false, 2},
    {"xb", "a*b", false, 2},
    {"b", "a*b", false, 1},
    {"color colour", "colou?r", false, 1},
    {"the colour", "colou?r", false, 5},
    {"abcd", "b.d", false, 2},
    {"abcd", "[cd]", false, 3},
    {"abcd", "[^ab]", false, 3},
    {"abcd", "[~ab]", false, 3},
    {"a]b", "[]]", false, 2},
    {"a-b", "[-x]", false, 2},
    {"a-b", "[x-]", false, 2},
    {"q7", "[0-9]", false, 2},
    {"xyz", "a|y|z", false, 2},
    {"xyzzy", "{zz}|{yz}", false, 2},
    {"ababab!", "{ab}+!", false, 1},
    {"abab", "^{ab}*$", false, 1},
    {"aba", "^{ab}*$", false, 0},
    {"HELLO", "hel+o", true, 1},
    {"HELLO", "hel+o", false, 0},
    {"Hello", "[a-z]", false, 2},
    {"HELLO", "[a-z]", true, 1},
    {"abc   ", "c$", false, 3},  // trailing blanks of the text do not count
    {"abc", "", false, 1},
    {"", "", false, 1},
    {"", "a*", false, 1},
    {"abc", "$", false, 4},
    {"aaa", "{{{{{{{{{a}}}}}}}}}", false, 1},
    {"abc", "x?", false, 1},
    {"abc", "{b|}c", false, 2},
};

TEST(StrPos, WorkedCases) {
  for (const StrPosCase& c : kStrPosCases)
    EXPECT_EQ(StrPos(c.text, c.pattern, c.nocase), c.expected)
        << "text «" << c.text << "» pattern «" << c.pattern << "» nocase " << c.nocase;
}

// Each of these fails to compile, and StrPos then gives 0 even on text that holds the pattern's
// own characters.
TEST(StrPos, InvalidPatternsGiveZero) {
  const char* kInvalid[] = {
      "{a",  "a}",    "}",   "[abc", "[z-a]", "*a",  "a**", "a*?", "a+*", "^*",
      "$+",  "{a*}*", "{}+", "a|*",  "\\",    "{*}", "{{{{{{{{{{a}}}}}}}}}}",  // ten deep
  };
  for (const char* pattern : kInvalid) {
    EXPECT_FALSE(Regex::Compile(pattern, false).has_value()) << pattern;
    EXPECT_EQ(StrPos("xa*{}\\", pattern, false), 0) << pattern;
  }
  // "?" may follow an atom that matches the empty text.
  EXPECT_TRUE(Regex::Compile("{a*}?b", false).has_value());
}

// The limit is checked on the compiled program, whose size ProgramBytes reports: a literal of the
// limit's length fails, 1000 characters fit, and 300 full-range sets fail as well.
TEST(StrPos, ProgramSizeLimit) {
  std::string long_literal(kMaxRegexProgramBytes, 'a');
  EXPECT_FALSE(Regex::Compile(long_literal, false).has_value());
  std::string fits(1000, 'a');
  std::optional<Regex> r = Regex::Compile(fits, false);
  ASSERT_TRUE(r.has_value());
  EXPECT_LT(r->ProgramBytes(), kMaxRegexProgramBytes);
  std::string many_sets;
  for (int i = 0; i < 300; ++i) many_sets += "[\x01-\xff]";
  EXPECT_FALSE(Regex::Compile(many_sets, false).has_value());
}

TEST(StrPos, HostilePatternsStayFast) {
  // Classic exponential cases for a backtracking matcher.
  std::string text(5000, 'a');
  // Each pattern offers many ways to split the run of a's, so a matcher that tried them one by one
  // would not finish within the bound below.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(StrPos(text, "{a|a}+b", false), 0);
  EXPECT_EQ(StrPos(text, "{a+}+b", false), 0);
  EXPECT_EQ(StrPos(text, "a*a*a*a*a*a*a*a*a*a*b", false), 0);
  // With a final "b" the nested groups match from position 1.
  EXPECT_EQ(StrPos(text + "b", "{{a+}+}+b", false), 1);
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_LT(elapsed, std::chrono::seconds(20));  // generous for sanitizers; exponential never ends
}

// Pattern and case flag change between calls, with an invalid pattern in between, so a compiled
// pattern kept from one call and wrongly reused would show up here: "ab" without the flag must
// still miss "xAb" after the call with the flag, and "b" must work after "{a".
TEST(StrPos, CacheFollowsPatternAndCaseFlag) {
  EXPECT_EQ(StrPos("xAb", "ab", false), 0);
  EXPECT_EQ(StrPos("xAb", "ab", true), 2);
  EXPECT_EQ(StrPos("xAb", "ab", false), 0);
  EXPECT_EQ(StrPos("xab", "ab", false), 2);
  EXPECT_EQ(StrPos("xab", "{a", false), 0);
  EXPECT_EQ(StrPos("xab", "b", false), 3);
}

}  // namespace
}  // namespace tsl::format
