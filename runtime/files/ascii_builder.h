// The ASCII driver-string builder's model (portable): parses a driver string into the six
// options with the problems the builder reports, and writes the options that differ from
// their defaults back into a string. The builder window itself shows this model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::files {

struct AsciiBuilderOptions {
  int64_t file_buffers = 0;
  std::optional<bool> quick_scan;  // not set: "Default"
  bool clip = true;
  bool ctrlz_is_eof = true;
  std::string end_of_record;  // the count and byte codes as written, "" for CR LF
  int64_t tab = 8;
};

struct BuilderParse {
  AsciiBuilderOptions options;
  std::vector<std::string> messages;  // one message box each, in order
};

BuilderParse ParseBuilderDriverString(std::string_view driver_string);
std::string WriteBuilderDriverString(const AsciiBuilderOptions& options);

}  // namespace tsl::files
