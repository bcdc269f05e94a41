// tessel match: MATCH of a text against a pattern, printed as 1 or 0. Portable.
#include "tools/tessel/command.h"

#include "runtime/format/pattern_match.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tsl::tessel {
namespace {

constexpr const char kUsage[] = "match TEXT PATTERN [MODE]";

int RunMatch(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::printf("usage: tessel %s\n"
                "MODE: 0 exact, 1 wildcard (* and ?, the default), 2 regular expression\n"
                "(groups in braces), 3 sound-alike; add 16 to ignore case.\n",
                kUsage);
    return 0;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tessel %s\n", kUsage);
    return 2;
  }
  // Without MODE, matching is wildcard (mode 1).
  long mode = 1;
  if (argc == 4) {
    char* end = nullptr;
    mode = std::strtol(argv[3], &end, 10);
    // The whole argument must be decimal and within 0 to 255. For example, "17" is wildcard (1)
    // plus 16, which ignores case. Anything else exits 2.
    if (end == argv[3] || *end != '\0' || mode < 0 || mode > 255) {
      std::fprintf(stderr, "tessel match: MODE must be a number from 0 to 255\n");
      return 2;
    }
  }
  // Match's result is printed as an integer.
  std::printf("%d\n", format::Match(argv[1], argv[2], static_cast<std::int32_t>(mode)));
  return 0;
}

}  // namespace

TESSEL_COMMAND("match", kUsage, "MATCH of TEXT against PATTERN; prints 1 or 0", RunMatch);

}  // namespace tsl::tessel
