/*
 * Keeps a per-process hold that one thread at a time owns, counting nested holds: owner and depth
 * change together under the mutex, while HeldByOther reads only the atomic owner, without locking.
 */
#include "runtime/window/activation_state.h"

namespace tsl::window {

bool ActivationState::TryHold(std::uint32_t thread) {
  // Id 0 marks the free state, so it can never hold.
  if (thread == 0) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::uint32_t owner = m_owner.load();
  if (owner == thread) {
    ++m_depth;
    return true;
  }
  if (owner != 0) return false;
  m_owner.store(thread);
  m_depth = 1;
  return true;
}

void ActivationState::Release(std::uint32_t thread) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_owner.load() != thread || m_depth == 0) return;
  if (--m_depth == 0) m_owner.store(0);
}

bool ActivationState::HeldByOther(std::uint32_t thread) const {
  const std::uint32_t owner = m_owner.load();
  return owner != 0 && owner != thread;
}

ActivationState& ProcessActivation() {
  static ActivationState state;
  return state;
}

}  // namespace tsl::window
