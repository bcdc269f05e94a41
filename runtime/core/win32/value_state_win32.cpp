// The per-thread value state in the thread records: the thread layer creates and frees
// a ThreadState with each record; the accessor finds it through the current record.
// Win32.
#include "runtime/core/win32/value_state_win32.h"

#include "runtime/core/thread_state.h"
#include "runtime/core/thread_values.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"

#include <new>

#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {
namespace {

// A fiber-local slot whose callback frees the state when the thread ends. A C++
// thread_local with a destructor is not used here: with mingw's emulated TLS its
// destructor can run after the storage was already released.
void WINAPI FreeBeforeRuntime(void* state) { delete static_cast<core::ThreadState*>(state); }

core::ThreadState* BeforeRuntime() {
  static const DWORD slot = FlsAlloc(&FreeBeforeRuntime);
  if (slot == FLS_OUT_OF_INDEXES) return nullptr;
  auto* state = static_cast<core::ThreadState*>(FlsGetValue(slot));
  if (!state) {
    state = new (std::nothrow) core::ThreadState();
    if (state && !FlsSetValue(slot, state)) {
      delete state;
      state = nullptr;
    }
  }
  return state;
}

// Before the runtime is initialised (tools, tests, static initialisers) there is no
// process record; a fiber-local state serves then, so that the stacks work in any
// program linking the core.
//
// TlsGetValue and FlsGetValue clear the last error; operations read it after pushing
// their arguments, so finding the state keeps it.
core::ThreadState* FromThreadRecord() {
  const DWORD last_error = GetLastError();
  core::ThreadState* state = CurrentProcess()
                                 ? static_cast<core::ThreadState*>(CurrentThreadValueState())
                                 : BeforeRuntime();
  SetLastError(last_error);
  return state;
}

}  // namespace

void InstallValueState() {
  SetThreadValueOps(ValueStateOps());
  SetThreadStateProvider(&FromThreadRecord);
}

}  // namespace tsl::core::win32
