// StartThread, the thread start routine, thread ends and the main thread's final wait.
// Win32.
#include "runtime/core/win32/threads.h"

#include <cstring>
#include <exception>
#include <utility>

#include "runtime/core/thread_end.h"
#include "runtime/core/thread_values.h"
#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/runtime_init.h"

namespace tsl::core::win32 {
namespace {

// The message wait takes MAXIMUM_WAIT_OBJECTS - 1 handles.
constexpr DWORD kMaxHandlesPerWait = MAXIMUM_WAIT_OBJECTS - 1;
constexpr UINT kPrivateFirst = 0xB001;
constexpr UINT kPrivateLast = 0xB02F;

WindowEngineHooks g_window_hooks;
void (*g_thread_end_hook)(ThreadRecord*) = nullptr;
void (*g_thread_start_hook)() = nullptr;

DWORD SystemFinalWait(DWORD count, const HANDLE* handles) {
  return MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_SENDMESSAGE, MWMO_ALERTABLE);
}
FinalWait g_final_wait = SystemFinalWait;

void SetState(ThreadRecord* t, ThreadState s) {
  InterlockedExchange(&t->state, static_cast<LONG>(s));
}
bool HasState(const ThreadRecord* t, ThreadState s) {
  return t->state == static_cast<LONG>(s);
}

void DestroyValueState(ThreadRecord* t) {
  const ThreadValueOps& ops = GetThreadValueOps();
  if (t->value_state && ops.destroy) ops.destroy(t->value_state);
  t->value_state = nullptr;
}

void FreeSettings(ThreadRecord* t) {
  if (t->settings) HeapFree(GetProcessHeap(), 0, t->settings);
  t->settings = nullptr;
}

// Ending a started thread, on the thread itself.
void EndThread(ThreadRecord* t) {
  ProcessRecord* p = t->owner;
  SetState(t, ThreadState::kFinished);
  if (g_window_hooks.remove_context) g_window_hooks.remove_context(t);
  ReleaseStartedThreads(t);
  AddThreadReference(t);
  RunThreadEndProcedures(ThreadEndStage::kCloseFrames);
  bool main = t == &p->main_thread;
  if (!main) DetachModulesFromThread(t);
  if (g_thread_end_hook) g_thread_end_hook(t);
  ReleaseWindowContext(t);
  // The libraries' per-thread caches go last: termination procedures may still use them.
  RunThreadEndProcedures(ThreadEndStage::kReleaseState);
  if (!main) {
    FinishThreadRecord(t);
    DestroyValueState(t);
    FreeSettings(t);
    TlsSetValue(p->tls_index, nullptr);
    DropThreadReference(t);  // the thread's own reference
  }
  DropThreadReference(t);
}

DWORD WINAPI StartRoutine(LPVOID param) noexcept {
  auto* t = static_cast<ThreadRecord*>(param);
  ProcessRecord* p = t->owner;
  if (g_thread_start_hook) g_thread_start_hook();
  MSG msg;
  PeekMessageA(&msg, nullptr, kPrivateFirst, kPrivateLast, PM_NOREMOVE);  // the queue
  if (!TlsGetValue(p->tls_index)) TlsSetValue(p->tls_index, t);
  bool failed = t->setup_failed;
  ReleaseSemaphore(t->startup, 1, nullptr);
  if (!failed) {
    // Only the release message; everything else stays queued for the procedure.
    while (GetMessageA(&msg, nullptr, kReleaseMessage, kReleaseMessage) == -1) Sleep(1);
  }
  SetState(t, ThreadState::kRunning);
  if (!failed) {
    ScopedGuardFrame frame(t);
    InitialiseModulesForThread(t);
    ActivateKeyboardLayout(t->keyboard_layout, 0);
    try {
      t->main_procedure();
    } catch (const std::exception& e) {
      ReportUncaughtException(e.what());
    } catch (...) {
      ReportUncaughtException(nullptr);
    }
  }
  EndThread(t);
  return 0;
}

// Undoes a record whose thread could not be created.
void AbandonRecord(ThreadRecord* t) {
  DestroyValueState(t);
  FreeSettings(t);
  if (t->startup) CloseHandle(t->startup);
  t->startup = nullptr;
  if (t->lock_ready) DeleteCriticalSection(&t->lock);
  t->lock_ready = false;
  t->index = -1;
  DropThreadReference(t);
}

}  // namespace

int StartThread(ThreadProcedure procedure, std::size_t stack_size, int argument_count) {
  const ThreadValueOps& ops = GetThreadValueOps();
  ThreadRecord* caller = CurrentOrAdoptedThreadRecord();
  if (!caller || caller->owner->single_thread) {
    // The arguments stay on the caller's stack, which is the procedure's stack now.
    procedure();
    return 0;
  }
  ProcessRecord* p = caller->owner;
  int n = argument_count > 0 ? argument_count : 0;
  void* caller_values = n > 0 ? CurrentThreadValueState() : nullptr;
  auto drop_arguments = [&] {
    if (n > 0 && caller_values && ops.drop_top) ops.drop_top(caller_values, n);
  };

  ThreadRecord* t = AllocateThreadRecord(p);
  if (!t) {
    drop_arguments();
    return 0;
  }
  // The new thread's stacks come first, so that the arguments leave the caller's stack
  // exactly once whatever fails later.
  if (ops.create) {
    t->value_state = ops.create();
    if (!t->value_state) t->setup_failed = true;
  }
  if (!t->setup_failed && n > 0 && caller_values && ops.move_top)
    ops.move_top(caller_values, t->value_state, n);
  else
    drop_arguments();

  t->stack_size = stack_size < kMinimumStackSize ? kMinimumStackSize : stack_size;
  InitializeCriticalSection(&t->lock);
  t->lock_ready = true;
  SetState(t, ThreadState::kWaitingRelease);
  t->origin = ThreadOrigin::kStarted;
  t->main_procedure = procedure;
  t->keyboard_layout = GetKeyboardLayout(0);
  t->innermost_frame = nullptr;
  if (caller->settings) {
    t->settings = HeapAlloc(GetProcessHeap(), 0, kSettingsSize);
    if (t->settings) std::memcpy(t->settings, caller->settings, kSettingsSize);
  }
  t->startup = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  DWORD id = 0;
  HANDLE h = t->startup ? CreateThread(nullptr, t->stack_size, StartRoutine, t,
                                       CREATE_SUSPENDED, &id)
                        : nullptr;
  if (!h) {
    AbandonRecord(t);
    return 0;
  }
  t->thread = h;
  t->thread_id = id;
  // A thread whose set-up failed ends as soon as it has signalled, and its record may be
  // reused by another StartThread at once: after the wait only these copies are read.
  const bool failed = t->setup_failed;
  HANDLE startup = t->startup;
  ResumeThread(h);
  // The thread handle is waited on too: a thread that ends before it signals (a fault in
  // its first instructions, TerminateThread) would otherwise leave its starter waiting for
  // ever. The start-up object comes first, so a thread that signalled and then ended
  // counts as started.
  const HANDLE started_or_ended[2] = {startup, h};
  if (WaitForMultipleObjects(2, started_or_ended, FALSE, INFINITE) != WAIT_OBJECT_0) {
    // It never ran its end: the record is undone here, as for a thread never created;
    // the last reference closes the thread handle.
    AbandonRecord(t);
    return 0;
  }
  CloseHandle(startup);
  if (failed) return 0;  // the thread ends by itself without running the procedure
  // The thread now waits for its release, so its record stays this one's.
  t->startup = nullptr;
  t->completion = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  t->next_started = nullptr;
  if (caller->started_last)
    caller->started_last->next_started = t;
  else
    caller->started_first = t;
  caller->started_last = t;
  return static_cast<int>(t->index + 1);
}

int ThreadNumber() {
  ThreadRecord* t = CurrentThreadRecord();
  return t ? static_cast<int>(t->index + 1) : 0;
}

void ReleaseStartedThreads(ThreadRecord* starter) {
  if (!starter) starter = CurrentThreadRecord();
  if (!starter) return;
  for (ThreadRecord* r = starter->started_first; r;) {
    ThreadRecord* next = r->next_started;
    if (HasState(r, ThreadState::kWaitingRelease))
      PostThreadMessageA(r->thread_id, kReleaseMessage, 0, 0);
    r->next_started = nullptr;
    r = next;
  }
  starter->started_first = starter->started_last = nullptr;
}

void* CurrentThreadValueState() {
  const ThreadValueOps& ops = GetThreadValueOps();
  ThreadRecord* t = CurrentOrAdoptedThreadRecord();
  if (!t) return nullptr;
  if (!t->value_state && ops.create) t->value_state = ops.create();
  return t->value_state;
}

}  // namespace tsl::core::win32

namespace tsl::core {

void EnsureThreadEndRuns() { win32::CurrentOrAdoptedThreadRecord(); }

}  // namespace tsl::core

namespace tsl::core::win32 {

void SetSingleThreadSwitch(bool on) {
  if (ProcessRecord* p = CurrentProcess()) InterlockedExchange(&p->single_thread, on ? 1 : 0);
}

WindowEngineHooks SetWindowEngineHooks(const WindowEngineHooks& hooks) {
  return std::exchange(g_window_hooks, hooks);
}
ThreadEndHook SetThreadEndHook(ThreadEndHook hook) { return std::exchange(g_thread_end_hook, hook); }
ThreadStartHook SetThreadStartHook(ThreadStartHook hook) { return std::exchange(g_thread_start_hook, hook); }
FinalWait SetFinalWaitHook(FinalWait wait) {
  return std::exchange(g_final_wait, wait ? wait : SystemFinalWait);
}

void ReleaseWindowContext(ThreadRecord* t) {
  if (t->window_context && g_window_hooks.release_context) g_window_hooks.release_context(t);
}

void FinishThreadRecord(ThreadRecord* t) {
  if (auto callback = t->end_callback) {
    t->end_callback = nullptr;
    callback(t);
  }
  if (t->completion) {
    SetEvent(t->completion);
    CloseHandle(t->completion);
    t->completion = nullptr;
  }
  if (t->lock_ready) {
    t->lock_ready = false;
    DeleteCriticalSection(&t->lock);
  }
}

void EndMainThread(ThreadRecord* t) {
  SetState(t, ThreadState::kFinished);
  if (g_window_hooks.close_thread_windows) g_window_hooks.close_thread_windows(t);
  ReleaseStartedThreads(t);
  // Its open transactions are committed as any thread's; its caches stay, since the
  // exit path's termination procedures still run on this thread.
  RunThreadEndProcedures(ThreadEndStage::kCloseFrames);
  if (t->completion) SetEvent(t->completion);
  WaitForOtherThreads(t);
  FinishThreadRecord(t);
}

void EndAdoptedThread(ThreadRecord* t) {
  ProcessRecord* p = t->owner;
  SetState(t, ThreadState::kFinished);
  if (g_window_hooks.remove_context) g_window_hooks.remove_context(t);
  ReleaseStartedThreads(t);
  AddThreadReference(t);
  RunThreadEndProcedures(ThreadEndStage::kCloseFrames);
  DetachModulesFromThread(t);
  if (g_thread_end_hook) g_thread_end_hook(t);
  ReleaseWindowContext(t);
  RunThreadEndProcedures(ThreadEndStage::kReleaseState);
  FinishThreadRecord(t);
  DestroyValueState(t);
  FreeSettings(t);
  TlsSetValue(p->tls_index, nullptr);
  DropThreadReference(t);
  DropThreadReference(t);
}

void CloseThreadFromReport(ThreadRecord* t) {
  if (t->origin == ThreadOrigin::kAdopted)
    EndAdoptedThread(t);
  else
    EndThread(t);
  ExitThread(0);
}

void WaitForOtherThreads(ThreadRecord* self) {
  ProcessRecord* p = self->owner;
  for (;;) {
    // A reference on each record keeps its handle open for the length of the wait.
    ThreadRecord* batch[kMaxHandlesPerWait];
    HANDLE handles[kMaxHandlesPerWait];
    DWORD n = 0;
    ForEachThreadRecord(p, [&](ThreadRecord* r) {
      if (r == self || n == kMaxHandlesPerWait || !r->thread) return;
      if (WaitForSingleObject(r->thread, 0) != WAIT_TIMEOUT) return;  // already ended
      // A record whose last reference is being dropped is past the thread's end: taking
      // a reference on it would return it to the pool a second time.
      if (!TryAddThreadReference(r)) return;
      batch[n] = r;
      handles[n++] = r->thread;
    });
    if (n == 0) return;
    DWORD w = g_final_wait(n, handles);
    if (w == WAIT_OBJECT_0 + n) {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    for (DWORD i = 0; i < n; ++i) DropThreadReference(batch[i]);
    if (w == WAIT_FAILED) Sleep(10);
  }
}

}  // namespace tsl::core::win32
