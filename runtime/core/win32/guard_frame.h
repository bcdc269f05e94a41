// Guard frames: the runtime's own exception scopes, built on one vectored exception
// handler and a per-thread stack of frames in the thread record. Win32.
//
// mingw's GCC has no __try/__except, so a frame does not unwind: the handler decides on
// the faulting thread what happens (exit path, halt path, run-time report) and none of
// those return to the faulting code. Nothing here throws C++ exceptions.
#pragma once

#include <cstdint>

#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {

struct ThreadRecord;

// The runtime's private software exceptions.
enum class RuntimeException : DWORD {
  kExitRequest = 0x6BEF5E41,   // one argument: the ExitKind
  kFatalFailure = 0x6BEF5E4C,  // one argument: the failure code word
  kSignal = 0x6BEF5E53,        // two arguments
};

struct GuardFrame {
  GuardFrame* outer;
  ThreadRecord* thread;
};

// Pushes a frame on the thread's stack for its lifetime. With no thread record the scope
// guards nothing.
class ScopedGuardFrame {
 public:
  explicit ScopedGuardFrame(ThreadRecord* thread);
  ~ScopedGuardFrame();
  ScopedGuardFrame(const ScopedGuardFrame&) = delete;
  ScopedGuardFrame& operator=(const ScopedGuardFrame&) = delete;

 private:
  GuardFrame m_frame{};
};

// Raises the fatal runtime failure (not continuable). On a thread of this runtime it
// ends in the run-time report.
[[noreturn]] void RaiseFatalFailure(std::uint32_t code);

// What the run-time report is told.
struct RuntimeReport {
  DWORD exception_code;
  std::uintptr_t failure_code;  // the code word of a fatal runtime failure
  void* address;                // where the fault happened
  int thread_number;
  const char* text;
};

enum class ReportChoice {
  kCloseApplication,  // the halt path with the current exit code
  kCloseThread,       // end the faulting thread (the application on the main thread)
};

// The report shown for faults and fatal failures. The default shows the text in a
// message box and closes the application. Tests and the diagnostics layer replace it.
using ReportHook = ReportChoice (*)(const RuntimeReport& report);
void SetReportHook(ReportHook hook);

// Installs the process's vectored handler (once, by the module that created the process
// record).
void InstallGuardFrameHandler();
void RemoveGuardFrameHandler();

// Raised inside a guard frame, a C++ exception would have nowhere to go: boundaries that
// catch one report it through this.
[[noreturn]] void ReportUncaughtException(const char* what);

}  // namespace tsl::core::win32
