// The vectored handler behind guard frames: frames that take failures and resume, fatal
// failures, and the minimal run-time report. Win32.
#include "runtime/core/win32/guard_frame.h"

#include <cstdio>

#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"

namespace tsl::core::win32 {
namespace {

// Processor faults. Breakpoints and single steps belong to a debugger; guard-page hits
// are stack growth; everything else (C++ throws, debug output, thread naming) is someone
// else's business and passes by.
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
    0xC0000017,  // STATUS_NO_MEMORY, raised by heaps created to generate exceptions
};

// The mask bit that covers an exception, 0 for one the runtime leaves alone.
std::uint32_t KindOf(DWORD code) {
  if (code == static_cast<DWORD>(RuntimeException::kFatalFailure)) return kTakesFatalFailure;
  if (code == static_cast<DWORD>(RuntimeException::kSignal)) return kTakesSignal;
  for (DWORD f : kFaults)
    if (f == code) return kTakesFaults;
  return 0;
}

ReportChoice DefaultReport(const RuntimeReport& report) {
  MessageBoxA(nullptr, report.text, "Runtime Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  return ReportChoice::kCloseApplication;
}

ReportHook g_report = DefaultReport;

// The handler runs on the faulting thread and must not fault itself: memory is asked
// about before it is read.
bool MemoryUsable(std::uintptr_t address, std::size_t size, bool write) {
  if (address + size < address) return false;
  std::uintptr_t p = address;
  while (p < address + size) {
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(reinterpret_cast<void*>(p), &mbi, sizeof mbi) != sizeof mbi) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD writable =
        PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (mbi.State != MEM_COMMIT || (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
        !(mbi.Protect & (write ? writable : readable)))
      return false;
    p = reinterpret_cast<std::uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return true;
}

#if defined(__x86_64__)
std::uintptr_t InstructionPointer(const CONTEXT* c) { return c->Rip; }
std::uintptr_t FramePointer(const CONTEXT* c) { return c->Rbp; }
#else
std::uintptr_t InstructionPointer(const CONTEXT* c) { return c->Eip; }
std::uintptr_t FramePointer(const CONTEXT* c) { return c->Ebp; }
#endif

// The frame-pointer chain from the fault: each frame holds the caller's frame pointer,
// with the return address one word above it. The walk stops at anything implausible.
void CaptureChain(const CONTEXT* c, GuardFailure* f) {
  constexpr std::size_t kWord = sizeof(std::uintptr_t);
  std::uintptr_t address = InstructionPointer(c);
  std::uintptr_t frame = FramePointer(c);
  f->step_count = 0;
  while (f->step_count < kMaxFaultSteps) {
    f->steps[f->step_count++] = {address, frame};
    if (!MemoryUsable(frame, 2 * kWord, false)) break;
    auto words = reinterpret_cast<const std::uintptr_t*>(frame);
    std::uintptr_t next = words[0];
    std::uintptr_t ret = words[1];
    if (next % 4 != 0 || next <= frame || !MemoryUsable(next, 8, true)) break;
    address = ret;
    frame = next;
  }
}

void Describe(const EXCEPTION_RECORD* er, const CONTEXT* c, GuardFailure* f) {
  f->exception_code = er->ExceptionCode;
  f->flags = er->ExceptionFlags;
  f->argument_count = er->NumberParameters;
  for (DWORD i = 0; i < 2; ++i)
    f->arguments[i] = i < er->NumberParameters ? er->ExceptionInformation[i] : 0;
  f->address = er->ExceptionAddress;
  CaptureChain(c, f);
}

// Where a taken failure resumes: a plain call on the faulting thread's stack that jumps
// back into the frame's RunInGuardFrame. The argument travels in ECX/RCX so that the
// handler writes nothing to the stack.
#if defined(__i386__)
__attribute__((fastcall))
#endif
[[noreturn]] void ResumeInFrame(GuardFrame* frame) {
  __builtin_longjmp(frame->jump, 1);
}

// Points the faulting context at ResumeInFrame, with the floating-point exception flags
// cleared so that the stub does not trap again. The stub's stack lies a little below
// the guarded call's own stack pointer: the abandoned calls used that memory, so it is
// committed and dead, even after a stack overflow, where the fault's own stack pointer
// has no room left below it.
void RedirectToFrame(CONTEXT* c, GuardFrame* frame) {
  constexpr std::uintptr_t kGap = 512;
  const std::uintptr_t below = reinterpret_cast<std::uintptr_t>(frame->jump[2]) - kGap;
#if defined(__x86_64__)
  c->Rsp = (below & ~std::uintptr_t{15}) - 8;  // as just after a call
  c->Rcx = reinterpret_cast<DWORD64>(frame);
  c->Rip = reinterpret_cast<DWORD64>(&ResumeInFrame);
  c->MxCsr &= ~0x3Fu;
  c->FltSave.MxCsr &= ~0x3Fu;
  c->FltSave.StatusWord &= static_cast<WORD>(~0x80FFu);
#else
  c->Esp = (below & ~std::uintptr_t{15}) - 4;
  c->Ecx = reinterpret_cast<DWORD>(frame);
  c->Eip = reinterpret_cast<DWORD>(&ResumeInFrame);
  if ((c->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
    c->FloatSave.StatusWord &= ~0x80FFu;
  if ((c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS)
    *reinterpret_cast<DWORD*>(&c->ExtendedRegisters[24]) &= ~0x3Fu;  // MXCSR
#endif
}

// Shows the report for a failure no frame took and answers the user's choice.
ReportChoice Report(ThreadRecord* t, DWORD code, std::uintptr_t failure, void* address,
                    const char* detail, bool continuable) {
  char text[256];
  if (code == static_cast<DWORD>(RuntimeException::kFatalFailure))
    std::snprintf(text, sizeof text, "Fatal runtime failure, code %08lX",
                  static_cast<unsigned long>(failure));
  else if (detail)
    std::snprintf(text, sizeof text, "Unhandled exception: %s", detail);
  else
    std::snprintf(text, sizeof text, "Exception %08lX at address %p",
                  static_cast<unsigned long>(code), address);
  RuntimeReport report{code,     failure, address, t ? static_cast<int>(t->index + 1) : 0,
                       text, continuable};
  if (t) t->in_report = true;
  ReportChoice choice = g_report ? g_report(report) : ReportChoice::kCloseApplication;
  if (t) t->in_report = false;
  if (choice == ReportChoice::kContinue && !continuable) choice = ReportChoice::kCloseApplication;
  return choice;
}

// The choices that do not return to the failing code.
[[noreturn]] void CloseAfterReport(ThreadRecord* t, ReportChoice choice) {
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
  ThreadRecord* t = CurrentThreadRecord();
  bool guarded = t && t->innermost_frame;
  if (code == static_cast<DWORD>(RuntimeException::kExitRequest)) {
    if (!guarded) return EXCEPTION_CONTINUE_SEARCH;
    auto kind = static_cast<ExitKind>(er->NumberParameters ? er->ExceptionInformation[0] : 3);
    CarryOutExitRequest(t, kind);
  }
  std::uint32_t kind = KindOf(code);
  if (!kind) return EXCEPTION_CONTINUE_SEARCH;
  for (GuardFrame* f = guarded ? t->innermost_frame : nullptr; f; f = f->outer) {
    if (!(f->mask & kind)) continue;
    Describe(er, ep->ContextRecord, f->failure);
    RedirectToFrame(ep->ContextRecord, f);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  // A fault outside every guard frame is left to whatever else handles it; the runtime's
  // own failures have no other handler and are always reported.
  if (kind == kTakesFaults && !guarded) return EXCEPTION_CONTINUE_SEARCH;
  if (t && t->in_report) return EXCEPTION_CONTINUE_SEARCH;
  std::uintptr_t failure =
      kind == kTakesFatalFailure && er->NumberParameters ? er->ExceptionInformation[0] : 0;
  bool continuable = !(er->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
  ReportChoice choice = Report(t, code, failure, er->ExceptionAddress, nullptr, continuable);
  if (choice == ReportChoice::kContinue) return EXCEPTION_CONTINUE_EXECUTION;
  if (choice == ReportChoice::kPassOn) return EXCEPTION_CONTINUE_SEARCH;
  CloseAfterReport(t, choice);
}

}  // namespace

ScopedGuardFrame::ScopedGuardFrame(ThreadRecord* thread) {
  if (!thread) return;
  m_frame.thread = thread;
  m_frame.mask = kTakesNothing;
  m_frame.outer = thread->innermost_frame;
  thread->innermost_frame = &m_frame;
}

ScopedGuardFrame::~ScopedGuardFrame() {
  if (m_frame.thread) m_frame.thread->innermost_frame = m_frame.outer;
}

namespace {
// A C++ exception leaving the body leaves the frame too.
void CallBody(GuardFrame* frame, void (*body)(void*), void* context) {
  try {
    body(context);
  } catch (...) {
    frame->thread->innermost_frame = frame->outer;
    throw;
  }
}
}  // namespace

// Not inlined: the jump buffer belongs to this call's own stack frame.
__attribute__((noinline)) bool RunInGuardFrame(std::uint32_t mask, void (*body)(void*),
                                               void* context, GuardFailure* failure) {
  ThreadRecord* t = CurrentOrAdoptedThreadRecord();
  if (!t) {
    body(context);
    return true;
  }
  GuardFailure own;
  // Read back through volatile after a jump: registers are not what they were.
  GuardFrame frame{};
  frame.thread = t;
  frame.mask = mask;
  frame.failure = failure ? failure : &own;
  frame.outer = t->innermost_frame;
  frame.in_report = t->in_report;
  frame.mark_count = MarkFrameStacks(frame.marks);
  if (__builtin_setjmp(frame.jump) == 0) {
    t->innermost_frame = &frame;
    CallBody(&frame, body, context);
    t->innermost_frame = frame.outer;
    return true;
  }
  GuardFrame* volatile resumed = &frame;
  ThreadRecord* thread = resumed->thread;
  // Frames inside this one were abandoned with the calls that held them.
  thread->innermost_frame = resumed->outer;
  thread->in_report = resumed->in_report;
  UnwindFrameStacks(resumed->marks, resumed->mark_count);
  return false;
}

void RaiseFatalFailure(std::uint32_t code) {
  ULONG_PTR arg = code;
  RaiseException(static_cast<DWORD>(RuntimeException::kFatalFailure), EXCEPTION_NONCONTINUABLE,
                 1, &arg);
  ExitProcess(0);  // not reached: the handler never returns to a fatal failure
}

void RaiseSignal(std::uintptr_t first, std::uintptr_t second) {
  ULONG_PTR args[2] = {first, second};
  RaiseException(static_cast<DWORD>(RuntimeException::kSignal), 0, 2, args);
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
  ThreadRecord* t = CurrentThreadRecord();
  ReportChoice choice = Report(t, 0, 0, nullptr, what ? what : "C++ exception", false);
  if (choice == ReportChoice::kPassOn) choice = ReportChoice::kCloseApplication;
  CloseAfterReport(t, choice);
}

}  // namespace tsl::core::win32
