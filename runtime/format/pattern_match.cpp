// MATCH in its four styles, STRPOS with a per-thread compiled-pattern cache, and the
// sound-alike code. Portable.
#include "runtime/format/pattern_match.h"

#include "runtime/core/thread_end.h"
#include "runtime/format/case_fold.h"
#include "runtime/format/regex.h"

#include <optional>

namespace tsl::format {
namespace {

std::string_view ClipBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool SameChar(char a, char b, bool nocase) {
  if (a == b) return true;
  return nocase && FoldCase(static_cast<unsigned char>(a)) == FoldCase(static_cast<unsigned char>(b));
}

bool SimpleMatch(std::string_view text, std::string_view pattern, bool nocase) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!SameChar(text[i], pattern[i], nocase)) return false;
  return true;
}

// Sound-alike digits for A to Z; 0 marks letters that get none.
constexpr char kSoundexDigits[27] = "01230120022455012623010202";

char SoundexDigit(unsigned char upper) { return kSoundexDigits[upper - 'A']; }

unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
bool IsAsciiLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// The last pattern a thread compiled, kept while the pattern and its case flag repeat.
struct RegexCache {
  std::string pattern;
  bool nocase = false;
  bool filled = false;
  std::optional<Regex> regex;
};

// A plain pointer per thread (see ReleaseThreadMatchCache): thread-local destructors are
// unreliable with the Windows toolchain's threads.
thread_local RegexCache* t_cache = nullptr;

const std::optional<Regex>& CachedRegex(std::string_view pattern, bool nocase) {
  if (!t_cache) {
    core::EnsureThreadEndRuns();
    t_cache = new RegexCache;
  }
  RegexCache& cache = *t_cache;
  if (!cache.filled || cache.nocase != nocase || cache.pattern != pattern) {
    cache.regex = Regex::Compile(pattern, nocase);
    cache.pattern.assign(pattern);
    cache.nocase = nocase;
    cache.filled = true;
  }
  return cache.regex;
}

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool nocase) {
  // Greedy scan that returns to the last "*" on a mismatch; each "*" only ever moves
  // forward, so the work is bounded by text length x pattern length.
  std::size_t t = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameChar(pattern[p], text[t], nocase))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string Soundex(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !IsAsciiLetter(AsciiUpper(static_cast<unsigned char>(text[i])))) ++i;
  if (i == text.size()) return "!000";
  unsigned char first = AsciiUpper(static_cast<unsigned char>(text[i]));
  std::string code(1, static_cast<char>(first));
  // A letter whose digit repeats the digit of the coded letter before it (letters without
  // a digit do not separate) is dropped only when that digit is also the first letter's;
  // other repeats are kept. So «Jackson» is J500, «Robert» R163 and «Schmidt» S533.
  const char first_digit = SoundexDigit(first);
  char previous = first_digit;
  for (++i; i < text.size() && code.size() < 4; ++i) {
    unsigned char c = AsciiUpper(static_cast<unsigned char>(text[i]));
    if (!IsAsciiLetter(c)) continue;
    const char d = SoundexDigit(c);
    if (d == '0') continue;
    const bool repeat = d == previous;
    previous = d;
    if (repeat && d == first_digit) continue;
    code.push_back(d);
  }
  code.resize(4, '0');
  return code;
}

void ReleaseThreadMatchCache() {
  delete t_cache;
  t_cache = nullptr;
}

namespace {
[[maybe_unused]] const bool kCacheReleasedAtThreadEnd =
    core::AddThreadEndProcedure(core::ThreadEndStage::kReleaseState, ReleaseThreadMatchCache);
}  // namespace

long StrPos(std::string_view text, std::string_view pattern, bool nocase) {
  text = ClipBlanks(text);
  pattern = ClipBlanks(pattern);
  const std::optional<Regex>& regex = CachedRegex(pattern, nocase);
  if (!regex) return 0;
  long at = regex->Search(text);
  return at < 0 ? 0 : at + 1;
}

int Match(std::string_view text, std::string_view pattern, std::int32_t mode) {
  text = ClipBlanks(text);
  pattern = ClipBlanks(pattern);
  bool nocase = (mode & kMatchNoCase) != 0;
  switch (static_cast<MatchStyle>(mode & 0xF)) {
    case MatchStyle::kSimple:
      return SimpleMatch(text, pattern, nocase) ? 1 : 0;
    case MatchStyle::kWildcard:
      return WildcardMatch(text, pattern, nocase) ? 1 : 0;
    case MatchStyle::kRegex:
      return StrPos(text, pattern, nocase) != 0 ? 1 : 0;
    case MatchStyle::kSoundAlike:
      return Soundex(text) == Soundex(pattern) ? 1 : 0;
  }
  return 0;
}

}  // namespace tsl::format
