// Subcommands of the tessel tool. A subcommand file defines its handler and registers it
// with a file-scope TESSEL_COMMAND(...); main.cpp dispatches by name.
#pragma once

namespace tsl::tessel {

// argv[0] is the subcommand's name; returns the process exit code (0 success, 1 the
// operation failed, 2 bad usage). Output goes to stdout, diagnostics to stderr.
using CommandFn = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* usage;  // one line: "decimal A OP B"
  const char* help;   // one line: what it does
  CommandFn run;
};

// Registration happens during static initialisation; the registry is built lazily, so
// the order of files does not matter.
bool RegisterCommand(const Command& command);

}  // namespace tsl::tessel

#define TESSEL_CONCAT2(a, b) a##b
#define TESSEL_CONCAT(a, b) TESSEL_CONCAT2(a, b)
#define TESSEL_COMMAND(...)                                                     \
  [[maybe_unused]] static const bool TESSEL_CONCAT(tessel_registered_, __LINE__) = \
      ::tsl::tessel::RegisterCommand(::tsl::tessel::Command{__VA_ARGS__})
