// The part of the evaluator's operating-system services that both sides share: how
// profile arguments are trimmed and cut (portable).
#include "runtime/format/eval_platform.h"

namespace tsl::format {

std::string ProfileArgument(std::string_view text, std::size_t limit) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (limit && end > limit) end = limit;
  return std::string(text.substr(0, end));
}

}  // namespace tsl::format
