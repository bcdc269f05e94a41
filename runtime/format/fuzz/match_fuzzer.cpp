// Fuzz target: MATCH in every mode and STRPOS with arbitrary patterns and texts.
// Input: one mode byte, then the pattern, a zero byte and the text.
#include "runtime/format/pattern_match.h"
#include "runtime/format/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int mode = data[0] & 0x1F;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t split = rest.find('\0');
  std::string_view pattern = rest.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
  // Keep each case small: the search is bounded by pattern size x text length.
  if (pattern.size() > 600) pattern = pattern.substr(0, 600);
  if (text.size() > 2000) text = text.substr(0, 2000);

  int m = tsl::format::Match(text, pattern, mode);
  if (m != 0 && m != 1) std::abort();
  long pos = tsl::format::StrPos(text, pattern, (mode & 16) != 0);
  if (pos < 0 || pos > static_cast<long>(text.size()) + 1) std::abort();
  // MATCH in the regular-expression style agrees with STRPOS.
  if ((mode & 0xF) == 2 && (m != 0) != (pos != 0)) std::abort();
  return 0;
}
