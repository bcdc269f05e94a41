// RunMain, the exit and halt paths on Win32, HALT and the exit procedures. The decisions
// of who runs the final stage are ExitCoordinator's; this file supplies the OS steps.
#include "runtime/core/win32/program_exit.h"

#include <exception>
#include <utility>

#include "runtime/core/thread_values.h"
#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/runtime_init.h"
#include "runtime/core/win32/threads.h"

#include <float.h>

namespace tsl::core::win32 {
namespace {

void RaiseExitRequestHere(ExitKind kind) {
  ULONG_PTR arg = static_cast<ULONG_PTR>(kind);
  RaiseException(static_cast<DWORD>(RuntimeException::kExitRequest), EXCEPTION_NONCONTINUABLE,
                 1, &arg);
}

// An exit request reaches the main thread as a posted message or an APC; either may come
// late or twice, so the claim is checked before acting on it.
bool ExitIsClaimed(ExitKind kind) {
  ProcessRecord* p = CurrentProcess();
  if (!p || !p->exit) return false;
  return kind == ExitKind::kExit ? p->exit->exiting() == 1 : p->exit->halting() == 1;
}

void OnMainThreadExitSignal(ExitKind kind) {
  ThreadRecord* t = CurrentThreadRecord();
  if (t && t->innermost_frame && ExitIsClaimed(kind)) RaiseExitRequestHere(kind);
}

// Sees every message the main thread's loops (its own, dialogs', message boxes') remove,
// so an exit request gets through whichever loop is running.
LRESULT CALLBACK GetMessageHook(int code, WPARAM removed, LPARAM lparam) noexcept {
  if (code == HC_ACTION && removed == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lparam);
    if (msg->message == kExitRequestMessage && !msg->hwnd) {
      msg->message = WM_NULL;
      OnMainThreadExitSignal(static_cast<ExitKind>(msg->wParam));
    }
  }
  return CallNextHookEx(nullptr, code, removed, lparam);
}

void CALLBACK ExitApc(ULONG_PTR kind) noexcept {
  OnMainThreadExitSignal(static_cast<ExitKind>(kind));
}

class Win32ExitPlatform final : public ExitPlatform {
 public:
  bool MainThreadGuarded() override {
    ProcessRecord* p = CurrentProcess();
    return p && p->main_thread.innermost_frame;
  }
  bool OnMainThread() override {
    ProcessRecord* p = CurrentProcess();
    return p && p->main_thread.thread_id == GetCurrentThreadId();
  }
  [[noreturn]] void RaiseExitRequest(ExitKind kind) override {
    RaiseExitRequestHere(kind);
    ExitProcess(static_cast<UINT>(CurrentExitCode()));
  }
  // No suspending and redirecting of the main thread: it is asked, by a posted message
  // (seen by its message loops) and an APC (run in its alertable waits). A main thread
  // that is stuck elsewhere does not hold the exit up beyond the time-out.
  bool HandOverToMainThread(ExitKind kind) override {
    ProcessRecord* p = CurrentProcess();
    ThreadRecord* main = &p->main_thread;
    ResetEvent(p->takeover);
    if (main->completion) ResetEvent(main->completion);
    PostThreadMessageA(main->thread_id, kExitRequestMessage, static_cast<WPARAM>(kind), 0);
    if (main->thread) QueueUserAPC(ExitApc, main->thread, static_cast<ULONG_PTR>(kind));
    return WaitForSingleObject(p->takeover, kHandOverTimeoutMs) == WAIT_OBJECT_0;
  }
  void TerminateModules() override { TerminateModulesAtExit(); }
  void EndMainThreadRecord() override {
    ProcessRecord* p = CurrentProcess();
    if (p) FinishThreadRecord(&p->main_thread);
  }
  [[noreturn]] void EndProcess(std::int32_t code) override {
    ExitProcess(static_cast<UINT>(code));
  }
  [[noreturn]] void WaitForProcessEnd() override {
    for (;;) Sleep(INFINITE);
  }
  std::uint32_t CurrentThreadId() override { return GetCurrentThreadId(); }
};

// Process-wide exit state lives in the record; these are the objects of the module that
// created it.
Win32ExitPlatform g_platform;
ExitProcedureTable g_exit_procedures;
ExitCoordinator g_coordinator(g_platform, g_exit_procedures);

HaltHook g_halt_hook = nullptr;
void DefaultHaltDialog(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_DEFBUTTON1 | MB_ICONSTOP);
}
MessageDialog g_halt_dialog = DefaultHaltDialog;

ExitProcedureTable& Procedures() {
  ProcessRecord* p = CurrentProcess();
  return p && p->exit_procedures ? *p->exit_procedures : g_exit_procedures;
}

}  // namespace

void CreateExitState(ProcessRecord* p) {
  p->exit_procedures = &g_exit_procedures;
  p->exit = &g_coordinator;
}

void JoinExitState(ProcessRecord* p) {
  if (p->exit_procedures) g_exit_procedures.MoveTo(*p->exit_procedures);
}

void CarryOutExitRequest(ThreadRecord* t, ExitKind kind) {
  ProcessRecord* p = CurrentProcess();
  if (t == &p->main_thread) {
    if (t->completion) SetEvent(t->completion);
    SetEvent(p->takeover);
  }
  p->exit->CarryOutOnMainThread(kind);
  // Another thread runs the final stage and ends the process.
  for (;;) Sleep(INFINITE);
}

void RunProgram(ModuleDescriptor* program_module, ThreadProcedure program_main) {
  _fpreset();
  std::int32_t code = 0;
  if (RuntimeInit(nullptr, program_module)) code = RunMain(program_main);
  ExitWithCode(code);
  for (;;) Sleep(INFINITE);  // another exit is in progress and will end the process
}

std::int32_t RunMain(ThreadProcedure procedure) {
  ProcessRecord* p = CurrentProcess();
  ThreadRecord* t = &p->main_thread;
  t->main_procedure = procedure;
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  {
    ScopedGuardFrame frame(t);
    try {
      procedure();
    } catch (const std::exception& e) {
      ReportUncaughtException(e.what());
    } catch (...) {
      ReportUncaughtException(nullptr);
    }
    EndMainThread(t);
  }
  if (hook) UnhookWindowsHookEx(hook);
  return p->exit->exit_code();
}

void ExitWithCode(std::int32_t code) {
  ProcessRecord* p = CurrentProcess();
  if (!p || !p->exit) ExitProcess(static_cast<UINT>(code));
  p->exit->ExitWithCode(code);
}

void HaltPath(std::int32_t code) {
  ProcessRecord* p = CurrentProcess();
  if (!p || !p->exit) {
    Procedures().RunAll();
    ExitProcess(static_cast<UINT>(code));
  }
  p->exit->Halt(code);
}

void HALT(std::int32_t code, bool message_given) {
  const ThreadValueOps& ops = GetThreadValueOps();
  void* values = CurrentThreadValueState();
  if (g_halt_hook || !message_given) {
    if (values && ops.drop_top) ops.drop_top(values, 1);
    if (g_halt_hook) g_halt_hook(code);
  } else {
    char text[1024] = "";
    if (values && ops.pop_text) ops.pop_text(values, text, sizeof text);
    g_halt_dialog(text, "Halt");
  }
  HaltPath(code);
}

bool RegisterExitProcedure(ExitProcedure procedure) { return Procedures().Register(procedure); }
void UnregisterExitProcedure(ExitProcedure procedure) { Procedures().Unregister(procedure); }

std::int32_t CurrentExitCode() {
  ProcessRecord* p = CurrentProcess();
  return p && p->exit ? p->exit->exit_code() : 0;
}

HaltHook SetHaltHook(HaltHook hook) { return std::exchange(g_halt_hook, hook); }
MessageDialog SetHaltMessageDialog(MessageDialog dialog) {
  return std::exchange(g_halt_dialog, dialog ? dialog : DefaultHaltDialog);
}

}  // namespace tsl::core::win32
