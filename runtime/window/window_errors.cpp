// Reporting of window engine internal errors. Portable.
#include "runtime/window/window_errors.h"

#include "runtime/core/error_record.h"

namespace tsl::window {
namespace {
thread_local WindowErrorNote t_last;
}  // namespace

void ReportWindowError(InternalError number, std::string_view detail) {
  t_last.number = static_cast<int>(number);
  t_last.detail.assign(detail);
  core::ReportRuntimeError(static_cast<std::int32_t>(number), t_last.detail.c_str());
}

const WindowErrorNote& LastWindowError() { return t_last; }
void ClearLastWindowError() { t_last = {}; }

}  // namespace tsl::window
