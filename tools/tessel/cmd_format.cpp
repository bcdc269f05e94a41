// tessel format: FORMAT of one value through a picture. Portable.
#include "tools/tessel/command.h"

#include "runtime/format/format.h"
#include "runtime/format/picture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tsl::tessel {
namespace {

constexpr const char kFormatUsage[] = "format VALUE PICTURE";

// fwrite sends the whole string, including any NUL bytes that printf's %s would stop at.
void PrintLine(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

int RunFormat(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::printf("usage: tessel %s\n"
                "Prints VALUE formatted by PICTURE (\"@N10.2\", \"@D2\", ...; the \"@\" may be left off),\n"
                "exactly as wide as the picture. An invalid picture exits 1.\n",
                kFormatUsage);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessel %s\n", kFormatUsage);
    return 2;
  }
  // The picture is checked first, so an invalid picture exits 1 with a message instead of printing
  // whatever FormatValue makes of it.
  if (!format::CachedPicture(argv[2]).valid()) {
    std::fprintf(stderr, "tessel format: invalid picture '%s'\n", argv[2]);
    return 1;
  }
  // argv[1] is the VALUE text and argv[2] the PICTURE.
  PrintLine(format::FormatValue(argv[1], argv[2]));
  return 0;
}

}  // namespace

TESSEL_COMMAND("format", kFormatUsage, "FORMAT a value through a picture", RunFormat);

}  // namespace tsl::tessel
