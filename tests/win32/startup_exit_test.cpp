// The ways a program on the runtime ends, each in its own process (the probe program):
// exit codes, the order of exit procedures and module termination, exits and halts
// requested from worker threads, and reports of faults. Every run has a time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/core/win32/windows_api.h"

namespace {

struct ProbeRun {
  DWORD code = 0xFFFFFFFF;
  std::vector<std::string> lines;
  double seconds = 0;
  bool timed_out = false;
};

std::string ProbePath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path, n);
  return p.substr(0, p.find_last_of("\\/") + 1) + "startup_probe.exe";
}

ProbeRun RunProbe(const std::string& mode, DWORD timeout_ms = 20000) {
  ProbeRun run;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return run;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + ProbePath() + "\" " + mode;
  auto t0 = std::chrono::steady_clock::now();
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    CloseHandle(read);
    CloseHandle(write);
    return run;
  }
  CloseHandle(write);
  if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    run.timed_out = true;
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  GetExitCodeProcess(pi.hProcess, &run.code);
  std::string out;
  char buf[4096];
  DWORD got = 0;
  DWORD avail = 0;
  while (PeekNamedPipe(read, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
         ReadFile(read, buf, sizeof buf, &got, nullptr) && got > 0)
    out.append(buf, got);
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run.lines.push_back(line);
    start = end + 1;
  }
  CloseHandle(read);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return run;
}

using Lines = std::vector<std::string>;

TEST(ProgramEnd, OrderlyEndsAndHalts) {
  struct Case {
    const char* mode;
    DWORD code;
    Lines lines;
  } cases[] = {
      // The program main returns: exit procedures last-first, then the module's thread
      // and process termination.
      {"normal", 0,
       {"main", "main returns", "exit B", "exit A on main", "thread-term 1", "process-term"}},
      // ExitWithCode inside the program main goes through the main thread's guard frame.
      {"exit-code", 3, {"main", "exit B", "exit A on main", "thread-term 1", "process-term"}},
      // HALT: the hook instead of the message, one string-stack entry gone, exit
      // procedures but no module termination.
      {"halt", 7, {"main", "hook 7 depth 1", "exit B", "exit A on main"}},
      {"halt-message", 8, {"main", "dialog Halt: bye depth 1", "exit B", "exit A on main"}},
      // The main thread's end commits its open transaction (STARTRAN, COMMIT, ENDTRAN); a
      // halt leaves it as it is.
      {"end-commits", 0,
       {"main", "main returns", "driver 35", "driver 8", "driver 39", "exit B",
        "exit A on main", "thread-term 1", "process-term"}},
      {"halt-leaves-open", 4, {"main", "hook 4 depth 0", "exit B", "exit A on main"}},
      // The main thread's end releases and awaits the threads it started.
      {"end-waits", 0,
       {"main", "main returns", "worker done", "thread-term 2", "exit B", "exit A on main",
        "thread-term 1", "process-term"}},
      {"unreleased", 0,
       {"main", "main returns", "worker done", "thread-term 2", "exit B", "exit A on main",
        "thread-term 1", "process-term"}},
      // A run-time error hook is called instead of the report, and the halt path
      // follows with code 2: the exit procedures run.
      {"error-hook", 2, {"main", "error hook 35", "exit B", "exit A on main"}},
      // ... also from an exit procedure that HALT runs: the process ends with code 2
      // instead of waiting for the halt it is part of; the rest of the exit procedures
      // are skipped.
      {"error-in-halt", 2, {"main", "hook 7 depth 0", "exit C", "error hook 35"}},
      // Memory probes of system code that handles the fault itself are no failure.
      {"system-probe", 0,
       {"main", "probe bad 0", "main returns", "exit B", "exit A on main", "thread-term 1",
        "process-term"}},
      // A library that created the process record stays loaded after FreeLibrary; the
      // program attaches to that record and ends normally.
      {"library-creates-record", 0,
       {"library loaded", "library stays", "main", "main returns", "exit B", "exit A on main",
        "thread-term 1", "process-term"}},
      // An incompatible program module does not run; the process ends with code 0.
      {"init-fail", 0,
       {"version Tessel 10.0: This program was built using Tessel 6.0 or below",
        "Please, obtain a newer version of this program", "exit B", "exit A on main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ProbeRun r = RunProbe(c.mode);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, c.code);
    // The version text names the probe's file; compare from its "was built" part.
    if (std::string(c.mode) == "init-fail" && !r.lines.empty()) {
      auto at = r.lines[0].find(" was built");
      if (at != std::string::npos)
        r.lines[0] = "version Tessel 10.0: This program" + r.lines[0].substr(at);
    }
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(ProgramEnd, ExitsAndHaltsFromWorkersEndTheProcessPromptly) {
  // The main thread pumps messages: it takes the exit over at once.
  ProbeRun r = RunProbe("worker-exit");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 5u);
  // The final stage runs on the main thread, so its own thread termination runs; the
  // worker is still running and is left alone.
  EXPECT_EQ(r.lines, (Lines{"main", "exit B", "exit A on main", "at once", "thread-term 1",
                            "process-term"}));

  // The main thread is stuck in a wait that nothing wakes: after the hand-over time-out
  // the worker runs the final stage itself.
  r = RunProbe("worker-exit-stuck");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 6u);
  EXPECT_EQ(r.lines, (Lines{"main", "exit B", "exit A on worker", "after the time-out",
                            "thread-term 2", "process-term"}));

  r = RunProbe("worker-halt");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 9u);
  EXPECT_EQ(r.lines, (Lines{"main", "hook 9 depth 0", "exit B", "exit A on main", "at once"}));
}

TEST(ProgramEnd, TwoThreadsExitingAtOnceRunTheExitProceduresOnce) {
  for (int i = 0; i < 3; ++i) {
    ProbeRun r = RunProbe("exit-twice");
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.code == 12 || r.code == 13) << r.code;
    // The thread that lost the race returns from ExitWithCode and ends normally, if the
    // process lasts long enough for it.
    std::erase_if(r.lines, [](const std::string& l) {
      return l == "thread-term 2" || l == "thread-term 3";
    });
    EXPECT_EQ(r.lines, (Lines{"main", "exit-proc", "thread-term 1", "process-term"}));
  }
}

TEST(ProgramEnd, FaultsReachTheReportAndCloseTheApplication) {
  ProbeRun r = RunProbe("worker-fault");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.lines, (Lines{"main", "report C0000005 thread 2", "exit B", "exit A on main"}));

  r = RunProbe("main-fault");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.lines, (Lines{"main", "report C0000005 thread 1", "exit B", "exit A on main"}));
}

TEST(ProgramEnd, EveryExceptionNoFrameTakesReachesTheReport) {
  // The probe's report uses 96 KiB of stack, as a dialog might: an overflow's report runs
  // on stack the abandoned calls left, not on what the overflow left.
  struct Case {
    const char* mode;
    Lines lines;
  } cases[] = {
      {"main-raise", {"main", "report E06D7363 thread 1", "exit B", "exit A on main"}},
      {"main-overflow", {"main", "report C00000FD thread 1", "exit B", "exit A on main"}},
      // A fatal failure is never offered as continuable, and a hook that asks to continue
      // all the same closes the application.
      {"fatal-continue",
       {"main", "report 6BEF5E4C thread 1", "not continuable", "exit B", "exit A on main"}},
      // "Close thread": the worker's end (its termination procedures) runs, then the
      // program goes on and ends normally.
      {"worker-overflow",
       {"main", "report C00000FD thread 2", "thread-term 2", "main returns", "exit B",
        "exit A on main", "thread-term 1", "process-term"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ProbeRun r = RunProbe(c.mode);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(ProgramEnd, ALibraryThatCreatesTheRecordHandsDeferredFaultsToItsGuardFrames) {
  ProbeRun r = RunProbe("library-guard-fault");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.lines, (Lines{"frame took C0000005"}));
}

// The record's lock cannot be had: a failed wait for the record's semaphore is a fatal
// failure, at the program's first attach (the semaphore exists already) and when a look-up
// later takes the lock. Neither goes on without the lock.
TEST(ProgramEnd, AFailedWaitForTheProcessRecordsLockIsFatal) {
  struct Case {
    const char* mode;
    DWORD code;
    Lines lines;
  } cases[] = {
      // No record yet: the report, then the exit procedures, and the failure's code.
      {"attach-wait-fails", 0x6BEF5E4C, {"report 6BEF5E4C thread 0", "exit B", "exit A on main"}},
      {"lock-wait-fails", 0, {"main", "report 6BEF5E4C thread 1", "exit B", "exit A on main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ProbeRun r = RunProbe(c.mode);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(ProgramEnd, AFatalFailureBeforeTheRuntimeStartsGetsAMinimalReport) {
  // Standard error instead of the system's crash dialog; the exit procedures registered
  // so far run and the process ends with the failure's exception code.
  ProbeRun r = RunProbe("fatal-before-init");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0x6BEF5E4Cu);
  EXPECT_EQ(r.lines, (Lines{"Fatal runtime failure, code 00200000", "exit B", "exit A on main"}));
}

}  // namespace
