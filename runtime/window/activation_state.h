// The process-wide activation state: the thread that is changing which window is active
// holds it, and every other thread's event loop yields instead of dispatching until it is
// released. Portable; any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tsl::window {

class ActivationState {
 public:
  // Takes the state for `thread` (a non-zero thread id) unless another thread holds it;
  // never waits, so a caller that must have it yields (and answers the messages sent to
  // it) between tries. The holder may take it again; each hold needs its Release.
  bool TryHold(std::uint32_t thread);
  // Gives back one hold of `thread`; a thread that does not hold it changes nothing.
  void Release(std::uint32_t thread);
  // Whether a thread other than `thread` holds the state now.
  bool HeldByOther(std::uint32_t thread) const;

 private:
  mutable std::mutex m_mutex;
  std::atomic<std::uint32_t> m_owner{0};
  int m_depth = 0;
};

// The one state of the process.
ActivationState& ProcessActivation();

}  // namespace tsl::window
