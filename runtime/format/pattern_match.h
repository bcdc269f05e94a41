// MATCH, STRPOS and the sound-alike code: testing text against patterns. Portable.
// The plain functions work on texts; the *Top forms take their arguments from the
// calling thread's string stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsl::format {

// Low four bits of a MATCH mode.
enum class MatchStyle : std::int32_t {
  kSimple = 0,
  kWildcard = 1,
  kRegex = 2,
  kSoundAlike = 3,
};
// Added to a mode: simple, wildcard and regular-expression matching ignore case.
inline constexpr std::int32_t kMatchNoCase = 16;

// 1 when the text matches the pattern in the given mode, else 0. Trailing blanks of both
// texts do not count. Styles above 3 never match.
int Match(std::string_view text, std::string_view pattern, std::int32_t mode);

// Position (from 1) where the regular expression first matches, or 0 (also for an
// invalid pattern). The last compiled pattern is kept per thread.
long StrPos(std::string_view text, std::string_view pattern, bool nocase);

// Frees the calling thread's compiled-pattern cache; the thread-end routine calls it.
void ReleaseThreadMatchCache();

// The four-character sound-alike code: the first letter, then up to three digits.
// A text without letters gives "!000".
std::string Soundex(std::string_view text);

// Wildcard matching: "*" any run, "?" any one character; the whole text must match.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool nocase);

}  // namespace tsl::format
