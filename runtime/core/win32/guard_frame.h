// Guard frames: the runtime's own exception scopes, built on one vectored exception
// handler and a per-thread stack of frames in the thread record. Win32.
//
// mingw's GCC has no __try/__except. A frame that takes a kind of failure itself keeps a
// jump buffer: the handler redirects the faulting thread (through the exception
// context, so the system finishes its dispatch normally) to a stub that jumps back into
// the frame, and the guarded call returns false. Failures no frame takes go to the
// run-time report: the runtime's own exceptions at once, from the vectored handler;
// processor faults and foreign exceptions from the process's last-chance filter, so
// that system code which handles a fault of its own (a probe of memory under its own
// exception handler) keeps it. Nothing here throws C++ exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/thread_end.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {

struct ThreadRecord;

// The runtime's private software exceptions.
enum class RuntimeException : DWORD {
  kExitRequest = 0x6BEF5E41,   // one argument: the ExitKind
  kFatalFailure = 0x6BEF5E4C,  // one argument: the failure code word
  kSignal = 0x6BEF5E53,        // two arguments
};

// The failures a frame takes itself (its mask). The exit request is never taken: it
// always goes to the exit or halt path. Breakpoints and single steps belong to a
// debugger and are never taken or reported.
enum GuardMask : std::uint32_t {
  kTakesNothing = 0,
  kTakesFatalFailure = 0x1,  // RaiseFatalFailure
  kTakesSignal = 0x2,        // the runtime's signal exception
  kTakesFaults = 0x4,        // processor faults: access violation, division by zero, ...
};

// One step of the frame-pointer chain at the fault: an address and the frame pointer
// that goes with it (the first is the faulting instruction and the fault's own frame
// pointer).
struct FaultStep {
  std::uintptr_t address;
  std::uintptr_t frame_pointer;
};
inline constexpr int kMaxFaultSteps = 48;

// What a frame learns about the failure it took. The chain is read on the faulting
// thread before it jumps back, while the abandoned stack is still intact.
struct GuardFailure {
  DWORD exception_code = 0;
  DWORD flags = 0;  // EXCEPTION_NONCONTINUABLE, ...
  DWORD argument_count = 0;
  std::uintptr_t arguments[2] = {};  // a fatal failure's code word; a signal's two words
  void* address = nullptr;
  int step_count = 0;
  FaultStep steps[kMaxFaultSteps];  // the first step_count are filled; left uninitialised,
                                    // since a frame is entered on every driver call
};

struct GuardFrame {
  GuardFrame* outer;
  ThreadRecord* thread;
  std::uint32_t mask;         // GuardMask bits
  GuardFailure* failure;      // filled when this frame takes a failure
  bool in_report;             // the thread's report state when the frame was entered
  void* handlers;             // the thread's chain of system exception handlers at entry
                              // (i686); a frame that resumes drops those added inside
  int mark_count;             // depths of the other layers' frame stacks at entry
  std::size_t marks[kMaxFrameStacks];
  void* jump[5];              // __builtin_setjmp buffer: frame pointer, resume address,
                              // stack pointer of the guarded call
};

// A frame that takes nothing: failures inside it are reported. Pushes the frame on the
// thread's stack for its lifetime; with no thread record it guards nothing.
class ScopedGuardFrame {
 public:
  explicit ScopedGuardFrame(ThreadRecord* thread);
  ~ScopedGuardFrame();
  ScopedGuardFrame(const ScopedGuardFrame&) = delete;
  ScopedGuardFrame& operator=(const ScopedGuardFrame&) = delete;

 private:
  GuardFrame m_frame{};
};

// Runs body(context) inside a frame that takes the failures in `mask`. Frames are
// searched from the innermost outwards and the first whose mask takes the failure gets
// it; frames that do not take it are passed by. True when the body returned; false when
// this frame took a failure: the body (and whatever it called) was abandoned where it
// failed, the thread's frames are again those outside this call, `*failure` (if given)
// describes it, and the caller continues after the call. Transactions the body opened
// and left open are rolled back (the code that would have ended them was abandoned).
//
// Abandoning skips destructors between the failure and the frame: the body must keep
// anything that needs releasing outside the abandoned calls (or accept the leak) and
// must not be left holding a lock. A thread without a record gets one (an adopted
// record); without a runtime the body runs unguarded.
bool RunInGuardFrame(std::uint32_t mask, void (*body)(void* context), void* context,
                     GuardFailure* failure);

template <class F>
bool RunGuarded(std::uint32_t mask, F&& body, GuardFailure* failure = nullptr) {
  return RunInGuardFrame(
      mask, [](void* c) { (*static_cast<F*>(c))(); },
      const_cast<void*>(static_cast<const void*>(&body)), failure);
}

// Raises the fatal runtime failure (not continuable). A frame that takes fatal failures
// gets it; otherwise it ends in the run-time report.
[[noreturn]] void RaiseFatalFailure(std::uint32_t code);
// Raises the runtime's signal exception with its two words (continuable).
void RaiseSignal(std::uintptr_t first, std::uintptr_t second);

// What the run-time report is told.
struct RuntimeReport {
  DWORD exception_code;
  std::uintptr_t failure_code;  // the code word of a fatal runtime failure
  void* address;                // where the fault happened
  int thread_number;
  const char* text;
  bool continuable;  // "Continue" may be offered
};

enum class ReportChoice {
  kCloseApplication,  // the halt path with the current exit code
  kCloseThread,       // end the faulting thread (the application on the main thread)
  kContinue,          // resume where it failed (continuable failures only)
  kPassOn,            // let the next handler (a debugger) have it
};

// The report shown for failures no frame takes. The default shows the text in a message
// box and closes the application. Tests and the diagnostics layer replace it; null
// restores the default. Returns the hook installed before.
using ReportHook = ReportChoice (*)(const RuntimeReport& report);
ReportHook SetReportHook(ReportHook hook);

// The stack a report hook may use when it reports a stack overflow that no frame took.
// That report runs on the stack the abandoned calls left, below the thread's outermost
// guard frame, and is moved there only when the room holds this much and a margin for
// the runtime's own calls around the hook.
inline constexpr std::size_t kOverflowReportStack = 96 * 1024;

// Called once, by the copy of the runtime that created the process record (a library's
// copy stays loaded then): installs the process's vectored handler and this copy's
// last-chance filter, which hands a guard frame the faults left to system code's own
// handlers first. The executable's copy installs its filter at start-up as well, so that
// a fatal failure before RuntimeInit (a tool, a static initialiser) gets a minimal report
// instead of the system's crash dialog: without a process record the default report
// writes to standard error when the program has one.
void InstallGuardFrameHandler();
void RemoveGuardFrameHandler();

// Raised inside a guard frame, a C++ exception would have nowhere to go: boundaries that
// catch one report it through this.
[[noreturn]] void ReportUncaughtException(const char* what);

}  // namespace tsl::core::win32
