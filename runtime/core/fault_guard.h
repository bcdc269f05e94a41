// A guard against processor faults for portable layers that call code they do not trust
// to be sound (the file drivers). Portable interface; on Win32 it is a guard frame that
// takes faults (win32/fault_listing.cpp), on the host the body simply runs.
#pragma once

#include <string>

namespace tsl::core {

struct FaultDescription {
  std::string name;     // "Access Violation", "Stack Overflow", ...
  std::string listing;  // one line per frame from the faulting instruction outwards
};

// Runs body(context). True when it returned; false when a processor fault ended it:
// the body was abandoned where it faulted (destructors of its locals did not run) and
// `*fault` describes the fault. The runtime's own failures and exit requests are not
// taken and go on to the frames outside.
bool RunFaultGuarded(void (*body)(void* context), void* context, FaultDescription* fault);

template <class F>
bool FaultGuarded(F&& body, FaultDescription* fault) {
  return RunFaultGuarded([](void* c) { (*static_cast<F*>(c))(); },
                         const_cast<void*>(static_cast<const void*>(&body)), fault);
}

}  // namespace tsl::core
