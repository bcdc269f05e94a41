// The per-thread state of the value stacks and the error record, reached through one
// accessor. Portable. Until a thread record exists the accessor serves a thread_local
// record; the thread layer installs a provider that returns the state it keeps in its
// own thread record.
#pragma once

#include <memory>

namespace tsl::core {

class StringStack;
class DecimalStack;
struct ErrorRecord;

// Owns a thread's stacks and error record. Each part is created on its first use and
// freed with the state (owned string-stack entries are freed too).
struct ThreadState {
  ThreadState();
  ~ThreadState();
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  std::unique_ptr<StringStack> strings;
  std::unique_ptr<DecimalStack> decimals;
  std::unique_ptr<ErrorRecord> error;
};

// Returns the calling thread's state, or null when the thread has no thread record
// (the stacks then fail fatally, GetErrorCode reads 99). Must be cheap and must not
// post errors.
using ThreadStateProvider = ThreadState* (*)();

// Installs a provider (null restores the thread_local default) and returns the
// previous one. Process-wide; set at start-up before other threads use the runtime.
ThreadStateProvider SetThreadStateProvider(ThreadStateProvider provider);

// The calling thread's state through the installed provider; may be null.
ThreadState* CurrentThreadState();

// The calling thread's stacks, created on first use. A thread without state is a fatal
// failure (0x4000000 / 0x6000000), as is no memory (0x2000000 / 0x3000000). The OS
// last-error value is preserved across the creation.
StringStack& CurrentStringStack();
DecimalStack& CurrentDecimalStack();

// The calling thread's error record, created cleared on first use; null when the thread
// has no state. No memory for it is the fatal failure 0x1000000.
ErrorRecord* CurrentErrorRecord();

// A state's own stacks, created on first use (for code that works on another thread's
// state, such as handing arguments to a new thread).
StringStack& StringStackOf(ThreadState& state);

// The value-state operations the thread layer calls (thread_values.h), implemented on
// ThreadState. Installed by the Win32 wiring; usable as they are elsewhere.
struct ThreadValueOps;
const ThreadValueOps& ValueStateOps();

}  // namespace tsl::core
