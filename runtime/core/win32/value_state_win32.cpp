// The per-thread value state in the thread records: the thread layer creates and frees
// a ThreadState with each record; the accessor finds it through the current record.
// Win32.
#include "runtime/core/win32/value_state_win32.h"

#include "runtime/core/thread_state.h"
#include "runtime/core/thread_values.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"

namespace tsl::core::win32 {
namespace {

ThreadState* BeforeRuntime() {
  thread_local ThreadState state;
  return &state;
}

// Before the runtime is initialised (tools, tests, static initialisers) there is no
// process record; a thread_local state serves then, so that the stacks work in any
// program linking the core.
ThreadState* FromThreadRecord() {
  if (!CurrentProcess()) return BeforeRuntime();
  return static_cast<ThreadState*>(CurrentThreadValueState());
}

}  // namespace

void InstallValueState() {
  SetThreadValueOps(ValueStateOps());
  SetThreadStateProvider(&FromThreadRecord);
}

}  // namespace tsl::core::win32
