// Lock holds for code that reads memory it does not trust (layouts, records, declarations
// handed to the file layer). Portable. A processor fault inside a driver operation abandons
// it where it faulted, without running destructors; a guard frame that takes such a fault
// releases the holds taken inside it, so one faulting operation never leaves every later
// operation waiting on a lock nobody holds any more.
#pragma once

#include <mutex>

#include "runtime/core/thread_end.h"

namespace tsl::core {

// Locks `mutex` for the lifetime of the hold, like std::lock_guard, and records it on the
// calling thread's stack of holds. Unlocks in the destructor, or when a guard frame entered
// before the hold takes a fault that abandons it. Holds end in the reverse order of their
// making, on the thread that made them.
class FaultSafeLock {
 public:
  explicit FaultSafeLock(std::mutex& mutex);
  ~FaultSafeLock();
  FaultSafeLock(const FaultSafeLock&) = delete;
  FaultSafeLock& operator=(const FaultSafeLock&) = delete;

 private:
  std::mutex* m_mutex;
  bool m_recorded;
};

// How many holds the calling thread has (for tests).
int FaultSafeLocksHeld();

// The per-thread stack of holds, as a guard frame unwinds it. Registered by the file layer
// after its transactions (file_call.cpp), so that a guard frame releases the locks before
// it rolls back transactions, whose ROLLBACK takes the driver lock again.
core::FrameStack FaultSafeLockFrames();

}  // namespace tsl::core
