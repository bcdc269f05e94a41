// The one-time registration of a control class, guarded by the class's state word, which
// any thread may reach first. Portable: the native registration is a callback.
#pragma once

#include <atomic>
#include <cstdint>

namespace tsl::window {

enum class ClassState : std::int32_t {
  kNotRegistered = 0,
  kRegistering = -1,
  kRegistered = 1,
  kRegisteredWithoutProcedure = 2,
};

// What the registration callback reports.
enum class ClassRegistration {
  kRegistered,                   // with the engine's procedure
  kRegisteredWithoutProcedure,
  kBaseClassMissing,             // internal error 502
  kRegisterFailed,               // internal error 501
};

class ClassRegistrar {
 public:
  virtual ~ClassRegistrar() = default;
  virtual ClassRegistration Register() = 0;
  // Lets other work run while another thread registers (the native side also lets sent
  // messages through).
  virtual void WaitStep() = 0;
};

// Registers the class once: the first caller that finds the state 0 sets it to -1 and
// registers; callers finding -1 wait until it changes. A failed registration leaves the
// state 0 (a later caller tries again) and is returned; a caller that waited for one tries
// itself. Returns the registration outcome for this caller (kRegistered when it was
// already registered with the procedure).
ClassRegistration EnsureClassRegistered(std::atomic<std::int32_t>& state, ClassRegistrar& r);

}  // namespace tsl::window
