// Threads of the runtime: StartThread with its argument hand-over and release handshake,
// thread numbers, and how a thread (and the main thread at the program's end) finishes.
// Win32.
#pragma once

#include <cstddef>

#include "runtime/core/win32/thread_record.h"

namespace tsl::core::win32 {

// Posted (no window) to a started thread to let it run.
inline constexpr UINT kReleaseMessage = 45076;  // 0xB014
inline constexpr std::size_t kMinimumStackSize = 20000;

// Starts `procedure` on a new thread whose string stack receives the top
// `argument_count` entries of the caller's (in order; they leave the caller's stack on
// every path). The thread waits until its starter releases it (ReleaseStartedThreads).
// Returns the new thread's number, or 0 when the procedure ran on the calling thread
// (no runtime) or no thread could be started.
int StartThread(ThreadProcedure procedure, std::size_t stack_size, int argument_count);

// The runtime's single-thread switch, process-wide (every module sees it): while it is
// on, StartThread runs each procedure on the calling thread, whose string stack then
// holds the procedure's arguments, and answers 0. Off by default; for programs and
// tests that must run their procedures in sequence.
void SetSingleThreadSwitch(bool on);

// The calling thread's number (the main thread is 1); 0 without a thread record.
int ThreadNumber();

// Lets every thread `starter` started that still waits run, and clears its chain. The
// event loop calls this on every cycle; null means the calling thread.
void ReleaseStartedThreads(ThreadRecord* starter = nullptr);

// The calling thread's value state (stacks, error record), created on first use. Null
// when no value layer is installed or memory is short.
void* CurrentThreadValueState();

// How the window engine takes part in a thread's end. Any hook may be null. The window
// engine installs them when it starts; until then a thread owns no windows and has no
// engine context, and the end sequence skips these steps.
//
// The end of a started (or adopted) thread, on the thread itself: state finished;
// remove_context; its waiting started threads released; the other layers' frames closed
// (open transactions committed, see thread_end.h); the modules' thread termination; the
// thread-end hook; release_context; the other layers' per-thread state released; the
// completion event set and closed; the record back to the pool with the last reference.
// The main thread at the program's end: close_thread_windows, started threads released,
// its transactions committed, then every other thread awaited.
struct WindowEngineHooks {
  void (*close_thread_windows)(ThreadRecord* t);  // the main thread's windows at its end
  void (*remove_context)(ThreadRecord* t);        // from the engine's process-wide state
  void (*release_context)(ThreadRecord* t);       // free the thread's engine state
};
// Each returns what it replaces.
WindowEngineHooks SetWindowEngineHooks(const WindowEngineHooks& hooks);
// The runtime's thread-end hook: called on every started or adopted thread that ends,
// after its modules' thread termination (see above).
using ThreadEndHook = void (*)(ThreadRecord* t);
ThreadEndHook SetThreadEndHook(ThreadEndHook hook);
// Called first thing on every thread StartThread creates, before it signals its starter;
// null removes it. Tests use it to end a new thread before its start-up handshake.
// Returns the hook installed before.
using ThreadStartHook = void (*)();
ThreadStartHook SetThreadStartHook(ThreadStartHook hook);

// The call that the main thread's final wait (WaitForOtherThreads) makes for each batch:
// waits for any of `count` thread handles, letting sent messages and APCs through, and
// answers as MsgWaitForMultipleObjectsEx does. The handles stay open until it returns.
// Tests replace it to look at the handles during the wait; null restores the system wait.
// Returns the wait installed before.
using FinalWait = DWORD (*)(DWORD count, const HANDLE* handles);
FinalWait SetFinalWaitHook(FinalWait wait);

// Internal to the runtime.
void EndMainThread(ThreadRecord* t);
void FinishThreadRecord(ThreadRecord* t);
void EndAdoptedThread(ThreadRecord* t);
[[noreturn]] void CloseThreadFromReport(ThreadRecord* t);
void ReleaseWindowContext(ThreadRecord* t);
// Waits until every other thread holding a record has ended, at most 63 handles per
// wait, letting sent messages and APCs through.
void WaitForOtherThreads(ThreadRecord* self);

}  // namespace tsl::core::win32
