// tessel: command-line access to the runtime's portable services (decimals, pictures,
// the evaluator, window descriptions, images). Portable; builds natively and for Windows.
#include "tools/tessel/command.h"

#include "runtime/format/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tsl::tessel {
namespace {

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

int PrintHelp(std::FILE* out) {
  std::vector<Command> commands = Registry();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: tessel COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : commands) std::fprintf(out, "  tessel %-34s %s\n", c.usage, c.help);
  return out == stdout ? 0 : 2;
}

}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

}  // namespace tsl::tessel

int main(int argc, char** argv) {
  using namespace tsl::tessel;
  if (argc < 2) return PrintHelp(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
      !std::strcmp(argv[1], "help"))
    return PrintHelp(stdout);
  for (const Command& c : Registry()) {
    if (std::strcmp(c.name, argv[1])) continue;
    // The start-up a program gets: the settings file next to tessel's executable (if
    // there is one) and a random generator seeded from the clock.
    tsl::format::StartFormatting();
    return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "tessel: unknown command '%s' (see tessel --help)\n", argv[1]);
  return 2;
}
