// The process's single way out: exit procedures, the exit and halt state words and the
// decisions of who runs the final stage. Portable; the OS steps sit behind ExitPlatform.
#pragma once

#include <atomic>
#include <cstdint>

namespace tsl::core {

using ExitProcedure = void (*)();

// Procedures run once at the end of the process, last registered first.
class ExitProcedureTable {
 public:
  static constexpr int kCapacity = 33;

  // True when the table is full and nothing was added.
  bool Register(ExitProcedure procedure);
  // Removes the first matching entry and closes the gap.
  void Unregister(ExitProcedure procedure);
  // Runs and removes the procedures, last first. Not locked: the final stage runs once.
  void RunAll();
  // Moves the procedures, in their order, to the end of `to` (as far as it has room).
  // A module's copy of the runtime keeps what is registered before it attaches to a
  // process record created elsewhere, and hands it over then.
  void MoveTo(ExitProcedureTable& to);
  int Count() const;

 private:
  // A spin lock, not a std::mutex: the table sits in the process record and is used by
  // every module's copy of the runtime, which share no threading library state.
  void Lock() const;
  void Unlock() const;
  mutable std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
  ExitProcedure m_procedures[kCapacity] = {};
  std::atomic<int> m_count{0};
};

// The argument of the exit-request exception.
enum class ExitKind : std::uint32_t { kHalt = 1, kExit = 3 };

// The OS half of the exit path.
class ExitPlatform {
 public:
  virtual ~ExitPlatform() = default;
  // The main thread runs its program main inside a guard frame.
  virtual bool MainThreadGuarded() = 0;
  virtual bool OnMainThread() = 0;
  // On the main thread: raises the exit request, which its guard frame takes to
  // ExitCoordinator::CarryOutOnMainThread.
  [[noreturn]] virtual void RaiseExitRequest(ExitKind kind) = 0;
  // On another thread: asks the main thread to carry the exit out; true once it has
  // taken over, false when it has not within a bounded time.
  virtual bool HandOverToMainThread(ExitKind kind) = 0;
  // Thread and process termination of the modules, then detach from the process record.
  virtual void TerminateModules() = 0;
  // The main thread's own record at the end of a halt on the main thread.
  virtual void EndMainThreadRecord() = 0;
  [[noreturn]] virtual void EndProcess(std::int32_t code) = 0;
  // The final stage is running on another thread, which will end the process.
  [[noreturn]] virtual void WaitForProcessEnd() = 0;
  // The calling thread's identifier; never 0.
  virtual std::uint32_t CurrentThreadId() = 0;
};

// Words: 0 running, 1 claimed, -1 final stage of an exit started (-2 in `exiting`: a halt
// closed the exit path). Changed only atomically, so
// exactly one thread runs a final stage and the exit procedures run once.
class ExitCoordinator {
 public:
  ExitCoordinator(ExitPlatform& platform, ExitProcedureTable& procedures)
      : m_platform(platform), m_procedures(procedures) {}

  // The exit path. Returns only when another exit is already in progress.
  void ExitWithCode(std::int32_t code);
  // The halt path: exit procedures only, no module termination. Returns only when
  // another thread's halt is already in progress; called again on the thread that runs
  // a halt's final stage (an exit procedure halting, or failing with a run-time error),
  // it ends the process at once with `code`.
  void Halt(std::int32_t code);
  // The main thread's guard frame received the exit request of `kind`. Returns only when
  // another thread already runs the final stage.
  void CarryOutOnMainThread(ExitKind kind);

  std::int32_t exit_code() const { return m_exit_code.load(); }
  bool shutting_down() const { return m_shutting_down.load(); }
  int exiting() const { return m_exiting.load(); }
  int halting() const { return m_halting.load(); }

 private:
  bool ExitFinalStage();
  bool HaltFinalStage(bool on_main_thread);
  void Carry(ExitKind kind);

  ExitPlatform& m_platform;
  ExitProcedureTable& m_procedures;
  std::atomic<int> m_exiting{0};
  std::atomic<int> m_halting{0};
  // The thread that runs the halt's final stage (0: none yet).
  std::atomic<std::uint32_t> m_halt_thread{0};
  std::atomic<std::int32_t> m_exit_code{0};
  std::atomic<bool> m_shutting_down{false};
};

}  // namespace tsl::core
