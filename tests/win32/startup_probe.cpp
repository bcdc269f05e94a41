// A program on the runtime whose way of ending is picked by its first argument; the exit
// tests run it and read its exit code and the lines it writes to standard output.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/error_record.h"
#include "runtime/core/process_names.h"
#include "runtime/files/file_call.h"
#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/runtime_init.h"
#include "tests/win32/fake_values.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"

namespace {

using namespace tsl::core;
using namespace tsl::core::win32;

std::string g_mode;
DWORD g_main_thread_id = 0;
HANDLE g_go = nullptr;

// Unbuffered: the process ends through ExitProcess, which flushes nothing.
void Say(const std::string& line) {
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

const char* Where() { return GetCurrentThreadId() == g_main_thread_id ? "main" : "worker"; }

extern ModuleDescriptor g_module;
struct ProbeData {
  TlsHeader header;
  int value;
};
ProbeData g_data = {{kUnregisteredSlot, &g_module}, 1};

void ThreadTerm() { Say(std::string("thread-term ") + std::to_string(ThreadNumber())); }
void ProcessTerm() { Say("process-term"); }
const InitRecord g_table[] = {{5, nullptr, ProcessTerm, nullptr, ThreadTerm, nullptr, nullptr}};

ModuleDescriptor g_module = {
    nullptr, std::begin(g_table), std::end(g_table), nullptr, &g_data.header, &g_data + 1,
    &g_data + 1, &g_data + 1, 1, 0, 0, 0, 10000, 12567, 900, kRtlSignature};

// Set by a worker just before it asks for the exit, to tell a hand-over to the main
// thread (at once) from the worker's own final stage after the hand-over time-out.
std::atomic<DWORD> g_request_tick{0};

void ExitA() {
  Say(std::string("exit A on ") + Where());
  if (DWORD t = g_request_tick)
    Say(GetTickCount() - t < kHandOverTimeoutMs - 500 ? "at once" : "after the time-out");
}
void ExitB() { Say("exit B"); }

std::size_t Depth() {
  auto* v = static_cast<testing::FakeValues*>(CurrentThreadValueState());
  return v ? v->strings.size() : 0;
}
void Push(const char* s) {
  static_cast<testing::FakeValues*>(CurrentThreadValueState())->strings.push_back(s);
}

void PumpForever() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

void Fault() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// Runs until the stack overflows, on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

// Uses as much stack as a report dialog might, page by page.
__attribute__((noinline)) void UseStack(int kilobytes) {
  volatile char block[1024];
  block[0] = 1;
  if (kilobytes > 1) UseStack(kilobytes - 1);
  block[1] = block[0];
}

void WorkerExit() {
  Sleep(50);
  g_request_tick = GetTickCount();
  ExitWithCode(g_mode == "worker-exit" ? 5 : 6);
  Say("exit returned");
}
void WorkerHalt() {
  Sleep(50);
  Push("taken by HALT");
  g_request_tick = GetTickCount();
  HALT(9, false);
}
void WorkerFault() {
  Sleep(50);
  Fault();
}
void WorkerOverflow() { Recurse(0); }
void RacingExit() {
  WaitForSingleObject(g_go, 10000);
  ExitWithCode(10 + ThreadNumber());
}
void SlowWorker() {
  Sleep(300);
  Say("worker done");
}

// A file whose driver says which transaction operations reach it.
int32_t SayingDriver(tsl::files::Opcode op, tsl::files::FileBlock&, tsl::files::CallArgs&) {
  Say("driver " + std::to_string(static_cast<int32_t>(op)));
  return 0;
}
tsl::files::FileBlock g_file;
tsl::files::TransactionRecord g_taking_part{false, &g_file, 0x42, true, true, false};

// A wait for the process record's semaphore that fails the first time once armed, then
// waits as the system does.
std::atomic<bool> g_fail_next_record_wait{false};
DWORD RecordWaitFailingOnce(HANDLE semaphore) {
  if (g_fail_next_record_wait.exchange(false)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return WaitForSingleObject(semaphore, INFINITE);
}
void FailTheNextRecordWait() {
  g_fail_next_record_wait = true;
  SetRecordWaitHook(RecordWaitFailingOnce);
}

void StartReleased(ThreadProcedure p) {
  StartThread(p, 0, 0);
  ReleaseStartedThreads();
}

void ProgramMain() {
  Say("main");
  const std::string& m = g_mode;
  if (m == "exit-code") {
    ExitWithCode(3);
  } else if (m == "halt") {
    Push("keep");
    Push("msg");
    HALT(7, false);
  } else if (m == "halt-message") {
    SetHaltHook(nullptr);
    Push("keep");
    Push("bye");
    HALT(8, true);
  } else if (m == "worker-exit" || m == "worker-exit-stuck") {
    StartReleased(WorkerExit);
    if (m == "worker-exit") {
      PumpForever();
    } else {
      HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      WaitForSingleObject(never, INFINITE);
    }
  } else if (m == "worker-halt") {
    StartReleased(WorkerHalt);
    PumpForever();
  } else if (m == "worker-fault") {
    StartReleased(WorkerFault);
    PumpForever();
  } else if (m == "main-fault") {
    Fault();
  } else if (m == "main-raise") {
    // A foreign exception nobody handles (an MSVC C++ throw, say).
    RaiseException(0xE06D7363, 0, 0, nullptr);
  } else if (m == "fatal-continue") {
    // The report's hook asks to continue; a fatal failure cannot be continued.
    RaiseFatalFailure(0x123);
    Say("continued");
  } else if (m == "main-overflow") {
    Recurse(0);
  } else if (m == "worker-overflow") {
    // The report closes the worker only; its end still runs, on stack it has left.
    StartReleased(WorkerOverflow);
    for (int i = 0; i < 1000 && FindThreadByNumber(2); ++i) Sleep(10);
  } else if (m == "system-probe") {
    // System code that probes memory under its own handler keeps the fault.
    Say(std::string("probe ") + (IsBadReadPtr(reinterpret_cast<void*>(16), 4) ? "bad" : "good") +
        " " + std::to_string(lstrlenA(reinterpret_cast<LPCSTR>(16))));
  } else if (m == "error-hook") {
    SetRuntimeErrorHook([](std::int32_t number) { Say("error hook " + std::to_string(number)); });
    ReportRuntimeError(35, "detail");
    Say("not reached");
  } else if (m == "error-in-halt") {
    // A run-time error in an exit procedure while HALT runs them: its halt (code 2)
    // cannot wait for the halt it is part of.
    SetRuntimeErrorHook([](std::int32_t number) { Say("error hook " + std::to_string(number)); });
    RegisterExitProcedure([] {
      Say("exit C");
      ReportRuntimeError(35, "detail");
      Say("not reached");
    });
    Push("msg");
    HALT(7, false);
  } else if (m == "exit-twice") {
    g_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    StartThread(RacingExit, 0, 0);
    StartThread(RacingExit, 0, 0);
    ReleaseStartedThreads();
    Sleep(100);
    SetEvent(g_go);
    PumpForever();
  } else if (m == "end-commits" || m == "halt-leaves-open") {
    g_file.driver = &SayingDriver;
    tsl::files::BeginTransaction({&g_taking_part});
    if (m == "halt-leaves-open") {
      Push("msg");
      HALT(4, false);
    }
  } else if (m == "end-waits") {
    StartReleased(SlowWorker);
  } else if (m == "unreleased") {
    StartThread(SlowWorker, 0, 0);
  } else if (m == "lock-wait-fails") {
    // A look-up over the module list takes the record's lock; the wait for it fails.
    FailTheNextRecordWait();
    ThreadLocalAddress(&g_data.value, nullptr);
  }
  Say("main returns");
}

}  // namespace

int main(int argc, char** argv) {
  g_mode = argc > 1 ? argv[1] : "normal";
  g_main_thread_id = GetCurrentThreadId();
  testing::InstallFakeValues();
  SetHaltHook([](std::int32_t code) {
    Say("hook " + std::to_string(code) + " depth " + std::to_string(Depth()));
  });
  SetHaltMessageDialog([](const char* text, const char* caption) {
    Say(std::string("dialog ") + caption + ": " + text + " depth " + std::to_string(Depth()));
  });
  SetVersionMessageHook([](const char* text, const char* caption) {
    Say(std::string("version ") + caption + ": " + text);
  });
  SetReportHook([](const RuntimeReport& r) {
    UseStack(kOverflowReportStack / 1024);
    char line[128];
    std::snprintf(line, sizeof line, "report %08lX thread %d",
                  static_cast<unsigned long>(r.exception_code), r.thread_number);
    Say(line);
    if (g_mode == "fatal-continue") {
      Say(r.continuable ? "offered continue" : "not continuable");
      return ReportChoice::kContinue;
    }
    return g_mode == "worker-overflow" ? ReportChoice::kCloseThread
                                       : ReportChoice::kCloseApplication;
  });
  if (g_mode == "library-creates-record") {
    // A library that creates the process record stays loaded: the record's exit state
    // and exception handler are its code.
    HMODULE library = LoadLibraryA("attach_test_module.dll");
    Say(library ? "library loaded" : "no library");
    FreeLibrary(library);
    Say(GetModuleHandleA("attach_test_module.dll") ? "library stays" : "library gone");
  }
  if (g_mode == "library-guard-fault") {
    // A host program whose unhandled-exception filter is not the runtime's loads a library
    // that creates the process record; a fault in that library's guard frame, under a
    // system handler that passes it on, still reaches the frame.
    SetUnhandledExceptionFilter(nullptr);
    HMODULE library = LoadLibraryA("attach_test_module.dll");
    auto guarded_fault = reinterpret_cast<unsigned long (*)()>(
        library ? GetProcAddress(library, "TestModuleGuardedFault") : nullptr);
    if (!guarded_fault) {
      Say("no library");
      ExitProcess(1);
    }
    char line[64];
    std::snprintf(line, sizeof line, "frame took %08lX", guarded_fault());
    Say(line);
    ExitProcess(0);
  }
  RegisterExitProcedure(ExitA);
  RegisterExitProcedure(ExitB);
  if (g_mode == "attach-wait-fails") {
    // The record's start-up semaphore exists already, as when another module is creating
    // the record: the program's attach waits for it, and that wait fails.
    if (!CreateSemaphoreA(nullptr, 1, 1, ProcessName(GetCurrentProcessId()).c_str())) {
      Say("no semaphore");
      ExitProcess(1);
    }
    FailTheNextRecordWait();
  }
  if (g_mode == "exit-twice") {
    UnregisterExitProcedure(ExitA);
    UnregisterExitProcedure(ExitB);
    RegisterExitProcedure([] { Say("exit-proc"); });
  }
  if (g_mode == "init-fail") g_module.version = 500;  // built with "6.0 or below"
  if (g_mode == "fatal-before-init") {
    // No process record yet: the default report, on standard error.
    SetReportHook(nullptr);
    RaiseFatalFailure(0x200000);
  }
  RunProgram(&g_module, ProgramMain);
}
