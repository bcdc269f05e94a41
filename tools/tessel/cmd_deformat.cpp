// tessel deformat: DEFORMAT of formatted text back to its plain value. Portable.
#include "tools/tessel/command.h"

#include "runtime/format/deformat.h"
#include "runtime/format/picture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tsl::tessel {
namespace {

constexpr const char kDeformatUsage[] = "deformat TEXT [PICTURE]";

// fwrite writes every byte of the value, including any NUL, followed by a newline.
void PrintLine(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

int RunDeformat(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::printf("usage: tessel %s\n"
                "Prints the plain value of formatted TEXT (digits, a date serial number or a time\n"
                "value), read through PICTURE or, without one, as a number. An invalid picture exits 1.\n",
                kDeformatUsage);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tessel %s\n", kDeformatUsage);
    return 2;
  }
  // The picture is checked first, so an invalid one gives exit status 1 and prints nothing on
  // stdout.
  if (argc == 3 && !format::CachedPicture(argv[2]).valid()) {
    std::fprintf(stderr, "tessel deformat: invalid picture '%s'\n", argv[2]);
    return 1;
  }
  // Without a PICTURE the text is read as a number.
  PrintLine(argc == 3 ? format::DeformatValue(argv[1], argv[2]) : format::DeformatValue(argv[1]));
  return 0;
}

}  // namespace

TESSEL_COMMAND("deformat", kDeformatUsage, "DEFORMAT text back to its plain value", RunDeformat);

}  // namespace tsl::tessel
