// The per-thread state accessor and the lazy creation of stacks and error record.
// Portable.
#include "runtime/core/thread_state.h"

#include "runtime/core/decimal_stack.h"
#include "runtime/core/error_record.h"
#include "runtime/core/fatal.h"
#include "runtime/core/platform.h"
#include "runtime/core/string_entry.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/thread_values.h"

#include <atomic>
#include <cstring>
#include <new>

namespace tsl::core {
namespace {

ThreadState* DefaultProvider() {
  // One state per thread, built on that thread's first call and destroyed at thread exit, so this
  // provider never returns null.
  thread_local ThreadState state;
  return &state;
}

// Never holds null, since SetThreadStateProvider substitutes the default. CurrentThreadState calls
// it without a check.
std::atomic<ThreadStateProvider> g_provider{&DefaultProvider};

}  // namespace

ThreadState::ThreadState() = default;
ThreadState::~ThreadState() = default;

ThreadStateProvider SetThreadStateProvider(ThreadStateProvider provider) {
  return g_provider.exchange(provider ? provider : &DefaultProvider);
}

ThreadState* CurrentThreadState() { return g_provider.load(std::memory_order_relaxed)(); }

StringStack& CurrentStringStack() {
  ThreadState* state = CurrentThreadState();
  if (!state) FatalFailure(FatalCode::kStringStackNoThread);
  return StringStackOf(*state);
}

StringStack& StringStackOf(ThreadState& s) {
  ThreadState* state = &s;
  // Allocation uses nothrow, so running out of memory ends in FatalFailure rather than an
  // exception.
  if (!state->strings) {
    // An operation may read the OS last error after pushing its arguments.
    const std::uint32_t last_error = platform::GetLastOsError();
    state->strings.reset(new (std::nothrow) StringStack());
    platform::SetLastOsError(last_error);
    if (!state->strings) FatalFailure(FatalCode::kNoMemoryStringStack);
  }
  return *state->strings;
}

// Same lazy creation as StringStackOf, but a thread without state is fatal here before anything is
// allocated.
DecimalStack& CurrentDecimalStack() {
  ThreadState* state = CurrentThreadState();
  if (!state) FatalFailure(FatalCode::kDecimalStackNoThread);
  if (!state->decimals) {
    const std::uint32_t last_error = platform::GetLastOsError();
    state->decimals.reset(new (std::nothrow) DecimalStack());
    platform::SetLastOsError(last_error);
    if (!state->decimals) FatalFailure(FatalCode::kNoMemoryDecimalStack);
  }
  return *state->decimals;
}

// Unlike the stacks, a missing state returns null instead of failing. The OS last error is not
// preserved around this allocation.
ErrorRecord* CurrentErrorRecord() {
  ThreadState* state = CurrentThreadState();
  if (!state) return nullptr;
  if (!state->error) {
    state->error.reset(new (std::nothrow) ErrorRecord());
    if (!state->error) FatalFailure(FatalCode::kNoMemoryThreadLocal);
  }
  return state->error.get();
}

namespace {

// The thread layer holds the state only as void*. DestroyState frees the stacks and the error
// record through their unique_ptrs.
void* CreateState() { return new (std::nothrow) ThreadState(); }
void DestroyState(void* state) { delete static_cast<ThreadState*>(state); }

// A null state or a count of zero or less does nothing. Otherwise both states' string stacks are
// created if missing before the move.
void MoveTop(void* from, void* to, int n) {
  if (!from || !to || n <= 0) return;
  StringStackOf(*static_cast<ThreadState*>(from))
      .MoveTopTo(StringStackOf(*static_cast<ThreadState*>(to)), n);
}

// A count of zero or less drops nothing, because the loop does not run.
void DropTop(void* state, int n) {
  if (!state) return;
  StringStack& stack = StringStackOf(*static_cast<ThreadState*>(state));
  for (int k = 0; k < n; ++k) stack.Drop();
}

// Copies at most size - 1 bytes and terminates them, e.g. "hello" with size 4 yields "hel". The
// top entry is dropped even when no buffer is given. The size check keeps size - 1 from wrapping.
void PopText(void* state, char* buffer, std::size_t size) {
  if (!state) return;
  StringStack& stack = StringStackOf(*static_cast<ThreadState*>(state));
  std::string_view text = entry::Bytes(stack.Top());
  if (buffer && size) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  stack.Drop();
}

}  // namespace

const ThreadValueOps& ValueStateOps() {
  // Function-local, so that static initialisers of other files may ask for it.
  static const ThreadValueOps ops = [] {
    ThreadValueOps o;
    o.create = &CreateState;
    o.destroy = &DestroyState;
    o.move_top = &MoveTop;
    o.drop_top = &DropTop;
    o.pop_text = &PopText;
    return o;
  }();
  return ops;
}

}  // namespace tsl::core
