// The one-time registration of a control class. Portable.
#include "runtime/window/class_state.h"

namespace tsl::window {

ClassRegistration EnsureClassRegistered(std::atomic<std::int32_t>& state, ClassRegistrar& r) {
  for (;;) {
    std::int32_t seen = state.load(std::memory_order_acquire);
    if (seen == static_cast<std::int32_t>(ClassState::kRegistered))
      return ClassRegistration::kRegistered;
    if (seen == static_cast<std::int32_t>(ClassState::kRegisteredWithoutProcedure))
      return ClassRegistration::kRegisteredWithoutProcedure;
    if (seen == static_cast<std::int32_t>(ClassState::kRegistering)) {
      r.WaitStep();
      continue;
    }
    // The exchange fails when another thread changed the word after the load; seen then holds the
    // new value and the loop starts over, so only one caller moves 0 to -1 and registers.
    if (!state.compare_exchange_strong(seen, static_cast<std::int32_t>(ClassState::kRegistering),
                                       std::memory_order_acq_rel))
      continue;
    const ClassRegistration outcome = r.Register();
    // Both failure outcomes map to 0, which frees the word so a waiting or later caller registers
    // itself.
    ClassState next = ClassState::kNotRegistered;
    if (outcome == ClassRegistration::kRegistered) next = ClassState::kRegistered;
    if (outcome == ClassRegistration::kRegisteredWithoutProcedure)
      next = ClassState::kRegisteredWithoutProcedure;
    // The release store pairs with the acquire load at the top of the loop, so a caller that reads
    // the new state also sees the registration's effects.
    state.store(static_cast<std::int32_t>(next), std::memory_order_release);
    return outcome;
  }
}

}  // namespace tsl::window
