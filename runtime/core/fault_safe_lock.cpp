// Lock holds that a guard frame releases when it abandons their holder (portable).
#include "runtime/core/fault_safe_lock.h"

#include <cstddef>

#include "runtime/core/thread_end.h"

namespace tsl::core {
namespace {

// Holds nest a few levels at most (the driver lock, then the layout cache's); a hold beyond
// these still locks, it is just not released by a guard frame.
constexpr std::size_t kMaxHeld = 8;

// Plain per-thread storage with nothing to destroy at thread end.
thread_local std::mutex* t_held[kMaxHeld];
thread_local std::size_t t_held_count = 0;

std::size_t HeldDepth() { return t_held_count; }

// The holders above `depth` were abandoned by a fault: their locks are released here.
void ReleaseTo(std::size_t depth) {
  while (t_held_count > depth) t_held[--t_held_count]->unlock();
}

}  // namespace

core::FrameStack FaultSafeLockFrames() { return {HeldDepth, ReleaseTo}; }

FaultSafeLock::FaultSafeLock(std::mutex& mutex) : m_mutex(&mutex), m_recorded(false) {
  m_mutex->lock();
  if (t_held_count < kMaxHeld) {
    t_held[t_held_count++] = m_mutex;
    m_recorded = true;
  }
}

FaultSafeLock::~FaultSafeLock() {
  if (m_recorded) --t_held_count;
  m_mutex->unlock();
}

int FaultSafeLocksHeld() { return static_cast<int>(t_held_count); }

}  // namespace tsl::core
