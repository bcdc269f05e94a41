// Reporting of window engine internal errors. Portable.
#include "runtime/window/window_errors.h"

#include <cstdio>

namespace tsl::window {
namespace {
thread_local WindowErrorNote t_last;
}  // namespace

void ReportWindowError(InternalError number, std::string_view detail) {
  t_last.number = static_cast<int>(number);
  t_last.detail.assign(detail);
  // TODO: hand over to the core's ReportRuntimeError once the error record is available;
  // until then the report is a line on stderr.
  std::fprintf(stderr, "Runtime error %d : %.*s\n", static_cast<int>(number),
               static_cast<int>(detail.size()), detail.data());
}

const WindowErrorNote& LastWindowError() { return t_last; }
void ClearLastWindowError() { t_last = {}; }

}  // namespace tsl::window
