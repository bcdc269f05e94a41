// The vectored handler behind guard frames: frames that take failures and resume, fatal
// failures, and the minimal run-time report. Win32.
#include "runtime/core/win32/guard_frame.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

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

bool IsRuntimeException(DWORD code) {
  return code == static_cast<DWORD>(RuntimeException::kExitRequest) ||
         code == static_cast<DWORD>(RuntimeException::kFatalFailure) ||
         code == static_cast<DWORD>(RuntimeException::kSignal);
}

// Standard error when the program has one (a console tool, or output redirected).
bool WriteToStandardError(const char* text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!err || err == INVALID_HANDLE_VALUE || GetFileType(err) == FILE_TYPE_UNKNOWN) return false;
  DWORD written = 0;
  return WriteFile(err, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr) &&
         WriteFile(err, "\r\n", 2, &written, nullptr);
}

// Without a process record (a tool, or a failure before RuntimeInit) a program that has
// standard error gets the text there: a message box would wait for a user who may not be
// there, and no program window exists yet anyway.
ReportChoice DefaultReport(const RuntimeReport& report) {
  if (CurrentProcess() || !WriteToStandardError(report.text))
    MessageBoxA(nullptr, report.text, "Runtime Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  return ReportChoice::kCloseApplication;
}

ReportHook g_report = DefaultReport;

// Words of the calling thread's information block (NT_TIB), which starts the thread's
// environment block at fs:0 (i686) or gs:0 (x86_64). Read with plain instructions:
// GCC takes NtCurrentTeb's segment read for an access outside an object.
[[maybe_unused]] std::uintptr_t TibWord(std::size_t offset) {
  std::uintptr_t word;
#if defined(__i386__)
  asm volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
#else
  asm volatile("movq %%gs:(%1), %0" : "=r"(word) : "r"(offset));
#endif
  return word;
}
void SetTibWord(std::size_t offset, std::uintptr_t word) {
#if defined(__i386__)
  asm volatile("movl %0, %%fs:(%1)" : : "r"(word), "r"(offset) : "memory");
#else
  asm volatile("movq %0, %%gs:(%1)" : : "r"(word), "r"(offset) : "memory");
#endif
}

// The head of the thread's chain of system exception handlers: on i686 every handler
// that code registers (a __try in a system library) is a record on the stack, linked
// from fs:[0]. x86_64 has no such chain.
#if defined(__i386__)
void* HandlerChain() {
  return reinterpret_cast<void*>(TibWord(offsetof(NT_TIB, ExceptionList)));
}
void SetHandlerChain(void* head) {
  SetTibWord(offsetof(NT_TIB, ExceptionList), reinterpret_cast<std::uintptr_t>(head));
}
#else
void* HandlerChain() { return nullptr; }
void SetHandlerChain(void*) {}
#endif

// True when system code between the fault and the frame registered a handler of its
// own, which may handle the fault itself (a probe of memory, a string function that
// answers 0 for a bad pointer). Records lie on the stack, innermost first; those below
// the fault's stack pointer belong to the dispatch itself.
bool SystemHandlerInside(const CONTEXT* c, const GuardFrame* frame) {
#if defined(__i386__)
  const std::uintptr_t stack_low = TibWord(offsetof(NT_TIB, StackLimit));
  const std::uintptr_t stack_high = TibWord(offsetof(NT_TIB, StackBase));
  const auto frame_at = reinterpret_cast<std::uintptr_t>(frame);
  for (auto* r = static_cast<const EXCEPTION_REGISTRATION_RECORD*>(HandlerChain());
       r && r != reinterpret_cast<const EXCEPTION_REGISTRATION_RECORD*>(-1); r = r->Next) {
    const auto at = reinterpret_cast<std::uintptr_t>(r);
    if (at % 4 != 0 || at < stack_low || at + sizeof *r > stack_high || at >= frame_at)
      return false;
    if (at >= c->Esp) return true;
  }
#else
  (void)c;
  (void)frame;
#endif
  return false;
}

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
std::uintptr_t StackPointer(const CONTEXT* c) { return c->Rsp; }
#else
std::uintptr_t InstructionPointer(const CONTEXT* c) { return c->Eip; }
std::uintptr_t FramePointer(const CONTEXT* c) { return c->Ebp; }
std::uintptr_t StackPointer(const CONTEXT* c) { return c->Esp; }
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

// Points the faulting context at a stub that takes one argument in ECX/RCX, with its
// stack just below `below` and the floating-point exception flags cleared so that the
// stub does not trap again.
void RedirectTo(CONTEXT* c, std::uintptr_t below, std::uintptr_t stub, void* argument) {
#if defined(__x86_64__)
  c->Rsp = (below & ~std::uintptr_t{15}) - 8;  // as just after a call
  c->Rcx = reinterpret_cast<DWORD64>(argument);
  c->Rip = stub;
  c->MxCsr &= ~0x3Fu;
  c->FltSave.MxCsr &= ~0x3Fu;
  c->FltSave.StatusWord &= static_cast<WORD>(~0x80FFu);
#else
  c->Esp = (below & ~std::uintptr_t{15}) - 4;
  c->Ecx = reinterpret_cast<DWORD>(argument);
  c->Eip = stub;
  if ((c->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
    c->FloatSave.StatusWord &= ~0x80FFu;
  if ((c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS)
    *reinterpret_cast<DWORD*>(&c->ExtendedRegisters[24]) &= ~0x3Fu;  // MXCSR
#endif
}

// The stub's stack lies a little below the guarded call's own stack pointer: the
// abandoned calls used that memory, so it is committed and dead, even after a stack
// overflow, where the fault's own stack pointer has no room left below it.
void RedirectToFrame(CONTEXT* c, GuardFrame* frame) {
  constexpr std::uintptr_t kGap = 512;
  RedirectTo(c, reinterpret_cast<std::uintptr_t>(frame->jump[2]) - kGap,
             reinterpret_cast<std::uintptr_t>(&ResumeInFrame), frame);
}

// Hands a failure to the frame that takes it.
LONG Take(EXCEPTION_POINTERS* ep, GuardFrame* frame) {
  Describe(ep->ExceptionRecord, ep->ContextRecord, frame->failure);
  RedirectToFrame(ep->ContextRecord, frame);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// The innermost of the thread's frames that takes this kind of failure.
GuardFrame* Taker(ThreadRecord* t, std::uint32_t kind) {
  for (GuardFrame* f = t && kind ? t->innermost_frame : nullptr; f; f = f->outer)
    if (f->mask & kind) return f;
  return nullptr;
}

// After an overflow the stack has no guard page left (the system used it to raise the
// overflow), so a second overflow on the thread would end it without any report. A new
// guard page just below the resumed code makes the next one an overflow exception again;
// the stack limit moves up to it, as the system keeps it above the guard page.
void RearmStackGuard() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const std::uintptr_t page = si.dwPageSize;
  volatile char here = 0;
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(const_cast<char*>(&here), &mbi, sizeof mbi) != sizeof mbi) return;
  const std::uintptr_t guard = (reinterpret_cast<std::uintptr_t>(&here) & ~(page - 1)) - page;
  // The stack's lowest pages stay as the system keeps them.
  if (guard < reinterpret_cast<std::uintptr_t>(mbi.AllocationBase) + 2 * page) return;
  void* at = reinterpret_cast<void*>(guard);
  DWORD old = 0;
  if (!VirtualAlloc(at, page, MEM_COMMIT, PAGE_READWRITE) ||
      !VirtualProtect(at, page, PAGE_READWRITE | PAGE_GUARD, &old))
    return;
  SetTibWord(offsetof(NT_TIB, StackLimit), guard + page);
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

// What the report of an overflow no frame takes needs; it lies on the stack the report
// runs on.
struct OverflowNote {
  ThreadRecord* thread;
  GuardFrame* outermost;
  void* address;
};

// The report of an overflow no frame takes, on the faulting thread but on stack the
// abandoned calls left, just below its outermost guard frame: the report and what the
// user chooses next need far more than the little an overflow leaves. Everything inside
// the outermost frame is abandoned as if that frame had taken the overflow (the
// transactions opened in there are rolled back before their records are overwritten).
#if defined(__i386__)
__attribute__((fastcall))
#endif
[[noreturn]] void ReportOverflow(OverflowNote* note) {
  ThreadRecord* t = note->thread;
  GuardFrame* outermost = note->outermost;
  SetHandlerChain(outermost->handlers);
  t->innermost_frame = outermost;
  UnwindFrameStacks(outermost->marks, outermost->mark_count);
  ReportChoice choice = Report(t, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW), 0,
                               note->address, nullptr, false);
  // The calls that overflowed are gone: there is nothing to continue or to pass on.
  if (choice != ReportChoice::kCloseThread) choice = ReportChoice::kCloseApplication;
  CloseAfterReport(t, choice);
}

// Moves the report of an overflow no frame takes onto the thread's dead stack. False when
// the outermost frame is itself too close to the fault to leave room below it.
bool MoveOverflowReport(EXCEPTION_POINTERS* ep, ThreadRecord* t) {
  constexpr std::uintptr_t kGap = 512;
  // The hook's share and the runtime's own calls around it (the report's text, the halt
  // path, the exit procedures).
  constexpr std::uintptr_t kRoomNeeded = kOverflowReportStack + 32 * 1024;
  GuardFrame* outermost = t->innermost_frame;
  while (outermost->outer) outermost = outermost->outer;
  const std::uintptr_t at =
      (reinterpret_cast<std::uintptr_t>(outermost) - kGap - sizeof(OverflowNote)) &
      ~std::uintptr_t{15};
  if (at < StackPointer(ep->ContextRecord) + kRoomNeeded) return false;
  auto* note = reinterpret_cast<OverflowNote*>(at);
  note->thread = t;
  note->outermost = outermost;
  note->address = ep->ExceptionRecord->ExceptionAddress;
  RedirectTo(ep->ContextRecord, at, reinterpret_cast<std::uintptr_t>(&ReportOverflow), note);
  return true;
}

// First chance, before any handler system code registered: frames that take a failure
// get it here, and the runtime's own failures are reported. Processor faults no frame
// takes go on, to system code's own handlers and then to the last-chance filter.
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
  if (GuardFrame* f = guarded ? Taker(t, kind) : nullptr) {
    // System code inside the frame may handle the fault itself; when it does not, the
    // last-chance filter hands the fault to this frame.
    if (kind == kTakesFaults && SystemHandlerInside(ep->ContextRecord, f))
      return EXCEPTION_CONTINUE_SEARCH;
    return Take(ep, f);
  }
  if (kind == kTakesFaults) {
    // An overflow is reported now: the handlers a search calls, and the filter at its
    // end, would run on the few hundred bytes of stack the overflow left.
    if (code == static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW) && guarded && !t->in_report &&
        MoveOverflowReport(ep, t))
      return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The runtime's own failures have no other handler and are always reported; the
  // system's dispatch may also lose them on the way through a window procedure.
  if (t && t->in_report) return EXCEPTION_CONTINUE_SEARCH;
  std::uintptr_t failure =
      kind == kTakesFatalFailure && er->NumberParameters ? er->ExceptionInformation[0] : 0;
  bool continuable = !(er->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
  ReportChoice choice = Report(t, code, failure, er->ExceptionAddress, nullptr, continuable);
  if (choice == ReportChoice::kContinue) return EXCEPTION_CONTINUE_EXECUTION;
  if (choice == ReportChoice::kPassOn) return EXCEPTION_CONTINUE_SEARCH;
  CloseAfterReport(t, choice);
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
// This copy created the process record: its vectored handler defers faults to its filter.
bool g_serves_record = false;

LONG PassOn(EXCEPTION_POINTERS* ep) {
  return g_previous_filter ? g_previous_filter(ep) : EXCEPTION_CONTINUE_SEARCH;
}

// Last chance: no handler took the exception. On a guarded thread a frame that takes it
// gets it (the vectored handler left it to system code's handlers first); otherwise
// every exception but a debugger's goes to the run-time report. Without a process record
// the runtime's fatal failure gets the report and ends the process with its code.
LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* ep) noexcept {
  const EXCEPTION_RECORD* er = ep->ExceptionRecord;
  const DWORD code = er->ExceptionCode;
  if (code == static_cast<DWORD>(EXCEPTION_BREAKPOINT) ||
      code == static_cast<DWORD>(EXCEPTION_SINGLE_STEP))
    return PassOn(ep);
  if (!CurrentProcess()) {
    if (code != static_cast<DWORD>(RuntimeException::kFatalFailure)) return PassOn(ep);
    std::uintptr_t failure = er->NumberParameters ? er->ExceptionInformation[0] : 0;
    if (Report(nullptr, code, failure, er->ExceptionAddress, nullptr, false) ==
        ReportChoice::kPassOn)
      return PassOn(ep);
    HaltPath(static_cast<std::int32_t>(code));
    for (;;) Sleep(INFINITE);
  }
  // The record is served by the filter of the copy that created it; this one (the
  // executable's, installed at start-up) only passes on, so that nothing is reported twice.
  if (!g_serves_record) return PassOn(ep);
  // The vectored handler has dealt with the runtime's own exceptions; a thread outside
  // every guard frame is left to whatever else handles it.
  ThreadRecord* t = CurrentThreadRecord();
  if (IsRuntimeException(code) || !t || !t->innermost_frame || t->in_report) return PassOn(ep);
  if (GuardFrame* f = Taker(t, KindOf(code))) return Take(ep, f);
  bool continuable = !(er->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
  ReportChoice choice = Report(t, code, 0, er->ExceptionAddress, nullptr, continuable);
  if (choice == ReportChoice::kContinue) return EXCEPTION_CONTINUE_EXECUTION;
  if (choice == ReportChoice::kPassOn) return PassOn(ep);
  CloseAfterReport(t, choice);
}

void InstallLastChanceFilter() {
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(LastChanceFilter);
  if (previous != LastChanceFilter) g_previous_filter = previous;
}

// At start-up only the executable's copy installs its filter: a library's copy may be
// unloaded while the filter would still point into it (unless it creates the process
// record, which pins it).
extern "C" IMAGE_DOS_HEADER __ImageBase;
[[maybe_unused]] const bool g_filter_installed =
    reinterpret_cast<HMODULE>(&__ImageBase) == GetModuleHandleW(nullptr) &&
    (InstallLastChanceFilter(), true);

}  // namespace

ScopedGuardFrame::ScopedGuardFrame(ThreadRecord* thread) {
  if (!thread) return;
  m_frame.thread = thread;
  m_frame.mask = kTakesNothing;
  m_frame.handlers = HandlerChain();
  m_frame.mark_count = MarkFrameStacks(m_frame.marks);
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
  frame.handlers = HandlerChain();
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
  // So were the system handlers registered inside it.
  SetHandlerChain(resumed->handlers);
  thread->innermost_frame = resumed->outer;
  thread->in_report = resumed->in_report;
  if (resumed->failure->exception_code == static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW))
    RearmStackGuard();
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

ReportHook SetReportHook(ReportHook hook) { return std::exchange(g_report, hook ? hook : DefaultReport); }

void InstallGuardFrameHandler() {
  ProcessRecord* p = CurrentProcess();
  if (p && !p->exception_handler) p->exception_handler = AddVectoredExceptionHandler(1, GuardHandler);
  // The vectored handler leaves faults under system code's handlers to this filter, so
  // the copy that owns the handler installs it (again, for the executable's copy, in case
  // something replaced it since start-up).
  g_serves_record = true;
  InstallLastChanceFilter();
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
