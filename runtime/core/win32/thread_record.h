// The process record shared by every module of the process, and the thread records it
// holds. Win32. Every module built with this runtime reads these structures, so their
// layout is part of the runtime's version (the RTL number).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/exit_path.h"
#include "runtime/core/module_table.h"
#include "runtime/core/version_check.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {

struct ProcessRecord;
struct GuardFrame;

enum class ThreadState : LONG {
  kRunning = 0,
  kWaitingRelease = 1,  // created; waits until its starter releases it
  kFinished = 2,
  kReleased = 3,  // the record is back in the pool
};

// How a thread got its record.
enum class ThreadOrigin : std::uint8_t {
  kMain = 0,     // the process's first thread
  kStarted = 1,  // StartThread
  kAdopted = 2,  // another thread that touched runtime state; ended by the TLS callback
};

using ThreadProcedure = void (*)();

struct ThreadRecord {
  volatile LONG references;
  ProcessRecord* owner;
  LONG index;  // thread number - 1; the main thread is index 0
  DWORD thread_id;
  HANDLE thread;      // owned handle of the thread
  HANDLE completion;  // manual-reset event
  HANDLE startup;     // semaphore of the start-up handshake
  HKL keyboard_layout;
  volatile LONG state;  // ThreadState
  ThreadOrigin origin;
  bool setup_failed;  // StartThread could not finish; the thread ends without running
  bool lock_ready;
  ThreadProcedure main_procedure;
  std::size_t stack_size;
  GuardFrame* innermost_frame;
  ThreadRecord* started_first;
  ThreadRecord* started_last;
  ThreadRecord* next_started;
  std::uint32_t attached[kSlotCount / 32];  // one bit per module slot
  void* instances[kSlotCount];              // this thread's block of each module
  void* value_state;                        // value stacks and error record
  void* window_context;                     // the window engine's per-thread state
  void (*end_callback)(ThreadRecord*);
  void* settings;  // inherited settings object (kSettingsSize bytes) or null
  CRITICAL_SECTION lock;
  bool in_report;  // a run-time report is being shown for this thread
};

inline constexpr std::size_t kSettingsSize = 20;
inline constexpr int kThreadChunkSize = 32;

struct ThreadChunk {
  ThreadChunk* next;
  std::uint32_t free_bits;  // 1 = free
  ThreadRecord records[kThreadChunkSize];
};

inline constexpr char kProcessMagic[4] = {'O', 'v', 'Q', 'X'};
inline constexpr std::uint32_t kProcessMarker = 0x45454545u;

// Zero-filled from the process heap by the module that creates it; shared by all.
struct ProcessRecord {
  volatile LONG users;
  DWORD tls_index;
  char magic[4];
  std::uint32_t marker;
  std::uint32_t record_size;  // sizeof(ProcessRecord): a layout check for attaching modules
  SlotBitmap slot_bitmap;
  ModuleDescriptor* module_by_slot[kSlotCount];
  ModuleDescriptor* module_list;
  VersionRecord version;
  ModuleDescriptor* program_module;
  void* program_instance;
  void* application_instance;
  ThreadRecord main_thread;
  ThreadChunk* chunks;
  volatile LONG records_in_use;
  HANDLE sync_mutex;
  HANDLE takeover;  // set when the main thread has taken over an exit request
  // Process-wide exit state, shared by every module's copy of the runtime.
  ExitProcedureTable* exit_procedures;
  ExitCoordinator* exit;
  PVOID exception_handler;
  volatile LONG single_thread;  // StartThread runs procedures on the calling thread
};

// The process record, null before the first RuntimeInit of this module.
ProcessRecord* CurrentProcess();

// The calling thread's record, or null when it has none.
ThreadRecord* CurrentThreadRecord();
// The calling thread's record; a thread without one gets an adopted record. Null only
// without a process record or when no record can be allocated.
ThreadRecord* CurrentOrAdoptedThreadRecord();

// Fills a fresh record for the calling thread (handle, completion event, lock, keyboard
// layout, id) and stores it under the process's TLS index.
bool PrepareThreadRecordForCurrentThread(ThreadRecord* t, ThreadOrigin origin);

// Thread-record pool (under the process mutex).
ThreadRecord* AllocateThreadRecord(ProcessRecord* p);
void AddThreadReference(ThreadRecord* t);
// Adds a reference only while the record still holds one: a record whose last reference
// is being dropped (its thread in its very last step) stays on its way back to the pool.
// False when there was none to add to.
bool TryAddThreadReference(ThreadRecord* t);
// Drops a reference; the last one returns the record to the pool.
void DropThreadReference(ThreadRecord* t);
ThreadRecord* FindThreadByNumber(int number);  // 0: the calling thread
ThreadRecord* FindThreadById(DWORD thread_id);
// Calls f(record) for every record in use other than the main thread's, under the mutex.
template <class F>
void ForEachThreadRecord(ProcessRecord* p, F f);

// The process mutex; waits in slices that let sent messages through.
void AcquireProcessMutex(ProcessRecord* p);
void ReleaseProcessMutex(ProcessRecord* p);

// Waits for `handle` in 100 ms slices, letting messages sent to the thread's windows be
// delivered between slices. Returns the WaitForSingleObject result of the last slice.
DWORD WaitLettingSentMessagesThrough(HANDLE handle, DWORD timeout_ms);

template <class F>
void ForEachThreadRecord(ProcessRecord* p, F f) {
  AcquireProcessMutex(p);
  for (ThreadChunk* c = p->chunks; c; c = c->next)
    for (int i = 0; i < kThreadChunkSize; ++i)
      if (!(c->free_bits & (1u << i))) f(&c->records[i]);
  ReleaseProcessMutex(p);
}

}  // namespace tsl::core::win32
