// The vectored handler behind guard frames, fatal failures and the minimal run-time
// report. Win32.
#include "runtime/core/win32/guard_frame.h"

#include <cstdio>

#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"

namespace tsl::core::win32 {
namespace {

// Hardware faults a guard frame reports. Breakpoints and single steps belong to a
// debugger; guard-page hits are stack growth; everything else (C++ throws, debug output,
// thread naming) is someone else's business and passes by.
constexpr DWORD kFaults[] = {
    EXCEPTION_ACCESS_VIOLATION,    EXCEPTION_ARRAY_BOUNDS_EXCEEDED,
    EXCEPTION_DATATYPE_MISALIGNMENT, EXCEPTION_FLT_DENORMAL_OPERAND,
    EXCEPTION_FLT_DIVIDE_BY_ZERO,  EXCEPTION_FLT_INEXACT_RESULT,
    EXCEPTION_FLT_INVALID_OPERATION, EXCEPTION_FLT_OVERFLOW,
    EXCEPTION_FLT_STACK_CHECK,     EXCEPTION_FLT_UNDERFLOW,
    EXCEPTION_ILLEGAL_INSTRUCTION, EXCEPTION_IN_PAGE_ERROR,
    EXCEPTION_INT_DIVIDE_BY_ZERO,  EXCEPTION_INT_OVERFLOW,
    EXCEPTION_PRIV_INSTRUCTION,    EXCEPTION_STACK_OVERFLOW,
    EXCEPTION_NONCONTINUABLE_EXCEPTION,
};

bool IsFault(DWORD code) {
  for (DWORD f : kFaults)
    if (f == code) return true;
  return false;
}

ReportChoice DefaultReport(const RuntimeReport& report) {
  MessageBoxA(nullptr, report.text, "Runtime Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  return ReportChoice::kCloseApplication;
}

ReportHook g_report = DefaultReport;

[[noreturn]] void Report(ThreadRecord* t, DWORD code, std::uintptr_t failure, void* address,
                         const char* detail) {
  char text[256];
  if (code == static_cast<DWORD>(RuntimeException::kFatalFailure))
    std::snprintf(text, sizeof text, "Fatal runtime failure, code %08lX",
                  static_cast<unsigned long>(failure));
  else if (detail)
    std::snprintf(text, sizeof text, "Unhandled exception: %s", detail);
  else
    std::snprintf(text, sizeof text, "Exception %08lX at address %p",
                  static_cast<unsigned long>(code), address);
  RuntimeReport report{code, failure, address, t ? static_cast<int>(t->index + 1) : 0, text};
  if (t) t->in_report = true;
  ReportChoice choice = g_report ? g_report(report) : ReportChoice::kCloseApplication;
  if (t) t->in_report = false;
  ProcessRecord* p = CurrentProcess();
  if (choice == ReportChoice::kCloseThread && t && p && t != &p->main_thread)
    CloseThreadFromReport(t);
  HaltPath(p && p->exit ? p->exit->exit_code() : 0);
  // Another halt is in progress; it ends the process.
  for (;;) Sleep(INFINITE);
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* ep) noexcept {
  const EXCEPTION_RECORD* er = ep->ExceptionRecord;
  DWORD code = er->ExceptionCode;
  bool exit_request = code == static_cast<DWORD>(RuntimeException::kExitRequest);
  bool runtime_failure = code == static_cast<DWORD>(RuntimeException::kFatalFailure) ||
                         code == static_cast<DWORD>(RuntimeException::kSignal);
  if (!exit_request && !runtime_failure && !IsFault(code)) return EXCEPTION_CONTINUE_SEARCH;
  ThreadRecord* t = CurrentThreadRecord();
  bool guarded = t && t->innermost_frame;
  if (exit_request) {
    if (!guarded) return EXCEPTION_CONTINUE_SEARCH;
    auto kind = static_cast<ExitKind>(er->NumberParameters ? er->ExceptionInformation[0] : 3);
    CarryOutExitRequest(t, kind);
  }
  // A fault outside every guard frame is left to whatever else handles it; a fatal
  // failure has no other handler and is always reported.
  if (!runtime_failure && !guarded) return EXCEPTION_CONTINUE_SEARCH;
  if (t && t->in_report) return EXCEPTION_CONTINUE_SEARCH;
  std::uintptr_t failure =
      runtime_failure && er->NumberParameters ? er->ExceptionInformation[0] : 0;
  Report(t, code, failure, er->ExceptionAddress, nullptr);
}

}  // namespace

ScopedGuardFrame::ScopedGuardFrame(ThreadRecord* thread) {
  if (!thread) return;
  m_frame.thread = thread;
  m_frame.outer = thread->innermost_frame;
  thread->innermost_frame = &m_frame;
}

ScopedGuardFrame::~ScopedGuardFrame() {
  if (m_frame.thread) m_frame.thread->innermost_frame = m_frame.outer;
}

void RaiseFatalFailure(std::uint32_t code) {
  ULONG_PTR arg = code;
  RaiseException(static_cast<DWORD>(RuntimeException::kFatalFailure), EXCEPTION_NONCONTINUABLE,
                 1, &arg);
  ExitProcess(0);  // not reached: the handler never returns to a fatal failure
}

void SetReportHook(ReportHook hook) { g_report = hook ? hook : DefaultReport; }

void InstallGuardFrameHandler() {
  ProcessRecord* p = CurrentProcess();
  if (p && !p->exception_handler) p->exception_handler = AddVectoredExceptionHandler(1, GuardHandler);
}

void RemoveGuardFrameHandler() {
  ProcessRecord* p = CurrentProcess();
  if (p && p->exception_handler) {
    RemoveVectoredExceptionHandler(p->exception_handler);
    p->exception_handler = nullptr;
  }
}

void ReportUncaughtException(const char* what) {
  Report(CurrentThreadRecord(), 0, 0, nullptr, what ? what : "C++ exception");
}

}  // namespace tsl::core::win32
