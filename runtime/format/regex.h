// The runtime's own regular expressions (groups in braces) and their search. Portable.
// Compiled patterns run as an automaton over the text, so time is bounded by
// pattern size x text length and memory by pattern size, whatever the pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tsl::format {

// Compiled patterns larger than this are invalid.
inline constexpr std::size_t kMaxRegexProgramBytes = 61440;
// Groups nest at most this deep.
inline constexpr int kMaxRegexGroupDepth = 9;

class Regex {
 public:
  // Compiles a pattern; no value when the pattern is invalid. `nocase` folds the pattern
  // and the searched text through the runtime's case table.
  static std::optional<Regex> Compile(std::string_view pattern, bool nocase);

  // Offset (from 0) where the first match begins, or -1. Start positions run from the
  // first character to the end of the text (an empty match at the end counts).
  long Search(std::string_view text) const;

  // The size the compiled program counts against kMaxRegexProgramBytes.
  std::size_t ProgramBytes() const;

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

 private:
  struct Program;
  explicit Regex(std::unique_ptr<Program> program);
  std::unique_ptr<Program> m_program;
};

}  // namespace tsl::format
