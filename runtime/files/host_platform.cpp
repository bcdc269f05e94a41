// The file layer's operating-system services on the host (POSIX): no registry, no message
// boxes; debugger output and warnings go to stderr.
#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "runtime/files/driver_settings.h"
#include "runtime/files/files_platform.h"

namespace tsl::files {

namespace platform {
uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }
// The host build has no thread records: threads are numbered in the order they first ask,
// so the first thread to log (the main thread in practice) is 1.
uint32_t ThreadNumber() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t number = next++;
  return number;
}
void DebugOutput(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
void WarningBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}
// The host has one character set for files and programs.
void OemToAnsiText(char*, uint32_t) {}
void AnsiToOemText(char*, uint32_t) {}
}  // namespace platform

bool ReadRegistrySetting(const std::string&, std::string_view, std::string_view, std::string*) {
  return false;  // the host has no registry; settings come from the INI file
}

}  // namespace tsl::files
