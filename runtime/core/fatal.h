// Fatal runtime failures: misuse of the value stacks and other unrecoverable conditions
// end here with a code word. Portable; the default handler comes from the platform seam.
#pragma once

#include <cstdint>

namespace tsl::core {

// Code words of the fatal runtime failure. The value-stack codes are grouped so that the
// string stack's are 0x1/0x2/0x4 and the decimal stack's 0x18/0x30/0x60 in the same digit.
enum class FatalCode : std::uint32_t {
  kProcessState = 0x0,                // process record corrupt or unavailable
  kNoThreadLocalSlot = 0x80000,       // more than 256 modules
  kStringStackOverflow = 0x100000,    // a 33rd entry
  kDecimalStackOverflow = 0x180000,   // an 11th entry
  kStringStackUnderflow = 0x200000,   // pop from an empty string stack
  kDecimalStackUnderflow = 0x300000,  // pop from an empty decimal stack
  kStringStackBelowBottom = 0x400000, // Rotate or a peek below the bottom
  kDecimalStackBelowBottom = 0x600000,
  kNoMemoryThreadLocal = 0x1000000,   // a thread-local instance (also the error record)
  kNoMemoryStringStack = 0x2000000,
  kNoMemoryDecimalStack = 0x3000000,
  kNoMemoryEventQueue = 0x5000000,   // a window's event queue could not grow
  kStringStackNoThread = 0x4000000,   // string stack used without a thread record
  kDecimalStackNoThread = 0x6000000,
};

// Must not return. On Win32 the default raises the runtime's fatal-failure exception
// (0x6BEF5E4C with the code word as its argument) for the start-up code's guard frames;
// on the host it prints the code and aborts. Tests install one that throws.
using FatalHandler = void (*)(std::uint32_t code);

// Installs a handler (null restores the default) and returns the previous one.
// Process-wide; set it before threads start.
FatalHandler SetFatalHandler(FatalHandler handler);

// Ends in the handler. If a handler returns anyway, the process aborts.
[[noreturn]] void FatalFailure(FatalCode code);

}  // namespace tsl::core
