// Host side of the evaluator's operating-system services: there are no profile files,
// so GETINI gives its default and SETINI fails; paths resolve through std::filesystem
// and have no short form.
#include "runtime/format/eval_platform.h"

#include <filesystem>
#include <system_error>

namespace tsl::format {

std::string ReadProfileValue(std::string_view, std::string_view, std::string_view default_value,
                             std::string_view) {
  return ProfileArgument(default_value, 1023);
}

bool WriteProfileValue(std::string_view, std::string_view, std::string_view, std::string_view) {
  return false;
}

std::string LongPathForm(std::string_view path) {
  std::error_code ec;
  if (path.empty()) return std::filesystem::current_path(ec).string();
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
  return ec ? std::string(path) : p.string();
}

std::string ShortPathForm(std::string_view path) { return LongPathForm(path); }

}  // namespace tsl::format
