// What other layers keep per thread outside the thread record, and how it goes when the
// thread ends or a guard frame abandons code. Portable: the libraries register here, the
// thread layer (Win32) calls the procedures on the thread concerned.
#pragma once

#include <cstddef>

namespace tsl::core {

enum class ThreadEndStage {
  // Early, while the thread's state is intact: open transactions are committed.
  kCloseFrames = 0,
  // Last, after the thread's termination procedures: caches and contexts are freed.
  kReleaseState = 1,
};

// Registers a procedure that runs on every ending thread at `stage` (from static
// initialisation is fine). False when the table (16 per stage) is full.
bool AddThreadEndProcedure(ThreadEndStage stage, void (*procedure)());
// Runs the stage's procedures on the calling thread, in registration order.
void RunThreadEndProcedures(ThreadEndStage stage);

// Makes sure the calling thread's end runs the procedures: a layer calls it when it
// first creates per-thread state for a thread. On Win32 a thread without a thread
// record (one the runtime did not start) gets one, whose end routine runs when the
// thread ends; the host build has no thread ends and does nothing.
void EnsureThreadEndRuns();

// A per-thread stack of frames another layer keeps (the transactions). A guard frame
// notes each stack's depth when it is entered and, when it takes a failure, has the
// frames opened inside it closed again (`unwind_to`), since the code that would have
// closed them was abandoned.
struct FrameStack {
  std::size_t (*depth)();
  void (*unwind_to)(std::size_t depth);
};
inline constexpr int kMaxFrameStacks = 4;
// False when kMaxFrameStacks are registered already.
bool AddFrameStack(const FrameStack& stack);
// The depths of the registered stacks for the calling thread (marks[i] for stack i).
int MarkFrameStacks(std::size_t marks[kMaxFrameStacks]);
// Closes the frames above the marks, innermost stack last registered first.
void UnwindFrameStacks(const std::size_t marks[kMaxFrameStacks], int count);

}  // namespace tsl::core
