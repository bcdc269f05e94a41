// Reporting of window engine internal errors. Portable.
#include "runtime/window/window_errors.h"

#include "runtime/core/error_record.h"
#include "runtime/core/thread_end.h"

namespace tsl::window {
namespace {
// A plain pointer per thread, freed by the thread-end routine: thread-local destructors
// are unreliable with the Windows toolchain's threads.
thread_local WindowErrorNote* t_last = nullptr;

WindowErrorNote& Last() {
  if (!t_last) {
    core::EnsureThreadEndRuns();
    t_last = new WindowErrorNote;
  }
  return *t_last;
}

void ReleaseLastWindowError() {
  delete t_last;
  t_last = nullptr;
}

[[maybe_unused]] const bool kNoteReleasedAtThreadEnd =
    core::AddThreadEndProcedure(core::ThreadEndStage::kReleaseState, ReleaseLastWindowError);
}  // namespace

void ReportWindowError(InternalError number, std::string_view detail) {
  WindowErrorNote& last = Last();
  last.number = static_cast<int>(number);
  last.detail.assign(detail);
  core::ReportRuntimeError(core::ErrorNumber(number), last.detail.c_str());
}

const WindowErrorNote& LastWindowError() {
  static const WindowErrorNote kNone;
  return t_last ? *t_last : kNone;
}
void ClearLastWindowError() {
  if (t_last) *t_last = {};
}

}  // namespace tsl::window
