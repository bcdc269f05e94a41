// Exit procedures and the exit/halt state machine.
#include "runtime/core/exit_path.h"

#include <thread>
#include <utility>

namespace tsl::core {

void ExitProcedureTable::Lock() const {
  while (m_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void ExitProcedureTable::Unlock() const { m_lock.clear(std::memory_order_release); }

bool ExitProcedureTable::Register(ExitProcedure procedure) {
  Lock();
  int n = m_count.load();
  bool full = n >= kCapacity;
  if (!full) {
    m_procedures[n] = procedure;
    m_count.store(n + 1);
  }
  Unlock();
  return full;
}

void ExitProcedureTable::Unregister(ExitProcedure procedure) {
  Lock();
  int n = m_count.load();
  for (int i = 0; i < n; ++i) {
    if (m_procedures[i] != procedure) continue;
    for (int j = i; j + 1 < n; ++j) m_procedures[j] = m_procedures[j + 1];
    m_procedures[n - 1] = nullptr;
    m_count.store(n - 1);
    break;
  }
  Unlock();
}

void ExitProcedureTable::RunAll() {
  // The count drops before each call, so a procedure that ends the process early leaves
  // no entry to run twice.
  for (int n = m_count.load(); n > 0; n = m_count.load()) {
    m_count.store(n - 1);
    if (ExitProcedure p = m_procedures[n - 1]) p();
  }
}

void ExitProcedureTable::MoveTo(ExitProcedureTable& to) {
  if (&to == this) return;
  ExitProcedure moving[kCapacity];
  Lock();
  const int n = m_count.load();
  for (int i = 0; i < n; ++i) moving[i] = std::exchange(m_procedures[i], nullptr);
  m_count.store(0);
  Unlock();
  for (int i = 0; i < n; ++i) to.Register(moving[i]);
}

int ExitProcedureTable::Count() const { return m_count.load(); }

// Claiming is a compare-exchange, not an exchange: a claim must never overwrite the -1
// that a running final stage (or a halt) has stored, or a later claimant could start a
// second final stage.
void ExitCoordinator::ExitWithCode(std::int32_t code) {
  int expected = 0;
  if (!m_exiting.compare_exchange_strong(expected, 1)) return;
  m_exit_code.store(code);
  Carry(ExitKind::kExit);
}

// `exiting` holds -1 while an exit's final stage runs and -2 once a halt has shut the
// exit path; both read as negative. Telling them apart lets a second HALT from another
// thread return (another halt is in progress) instead of cutting the first one short.
// The thread running the halt's final stage cannot wait for it: whoever called it there
// (a run-time error's halt, say) would wait for itself, so the process ends now.
void ExitCoordinator::Halt(std::int32_t code) {
  m_shutting_down.store(true);
  int e = m_exiting.load();
  do {
    if (e == -1) m_platform.EndProcess(code);
  } while (e != -2 && !m_exiting.compare_exchange_weak(e, -2));
  if (m_halt_thread.load() == m_platform.CurrentThreadId()) m_platform.EndProcess(code);
  int expected = 0;
  if (!m_halting.compare_exchange_strong(expected, 1)) return;
  m_exit_code.store(code);
  Carry(ExitKind::kHalt);
}

void ExitCoordinator::Carry(ExitKind kind) {
  if (m_platform.MainThreadGuarded()) {
    if (m_platform.OnMainThread()) m_platform.RaiseExitRequest(kind);
    if (m_platform.HandOverToMainThread(kind)) m_platform.WaitForProcessEnd();
  }
  bool ran = kind == ExitKind::kExit ? ExitFinalStage() : HaltFinalStage(false);
  if (!ran) m_platform.WaitForProcessEnd();
}

void ExitCoordinator::CarryOutOnMainThread(ExitKind kind) {
  if (kind == ExitKind::kExit)
    ExitFinalStage();
  else
    HaltFinalStage(true);
}

bool ExitCoordinator::ExitFinalStage() {
  int e = m_exiting.load();
  do {
    if (e < 0) return false;
  } while (!m_exiting.compare_exchange_weak(e, -1));
  m_procedures.RunAll();
  m_platform.TerminateModules();
  m_platform.EndProcess(m_exit_code.load());
  return true;
}

bool ExitCoordinator::HaltFinalStage(bool on_main_thread) {
  if (m_halting.exchange(-1) < 0) return false;
  m_halt_thread.store(m_platform.CurrentThreadId());
  if (on_main_thread) m_platform.EndMainThreadRecord();
  m_procedures.RunAll();
  m_platform.EndProcess(m_exit_code.load());
  return true;
}

}  // namespace tsl::core
