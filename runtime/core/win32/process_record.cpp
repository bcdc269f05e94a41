// Thread-record pool, lookups and the process mutex of the shared process record. Win32.
#include "runtime/core/win32/thread_record.h"

#include <new>

#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/runtime_init.h"

namespace tsl::core::win32 {
namespace {

// Longest single wait between two peeks at the message queue, in milliseconds.
constexpr DWORD kMutexSliceMs = 100;

void LetSentMessagesThrough() {
  MSG msg;
  // A peek that removes nothing delivers the messages other threads sent to ours.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

}  // namespace

// Waits in slices of at most kMutexSliceMs and peeks after each slice that times out, so a thread
// blocked here still answers messages other threads send it. For example, with a 250 ms timeout
// and 230 ms already elapsed, left is 20 and the last wait is 20 ms. WAIT_TIMEOUT is returned only
// once nothing is left.
DWORD WaitLettingSentMessagesThrough(HANDLE handle, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
    DWORD elapsed = GetTickCount() - start;
    DWORD left = timeout_ms == INFINITE ? INFINITE
                 : elapsed >= timeout_ms ? 0
                                         : timeout_ms - elapsed;
    // INFINITE is larger than the slice, so an infinite wait still goes in 100 ms slices.
    DWORD slice = left < kMutexSliceMs ? left : kMutexSliceMs;
    DWORD r = WaitForSingleObject(handle, slice);
    // Returns on a signal, an abandoned mutex or a failed wait; with left at 0 the slice was a
    // single poll.
    if (r != WAIT_TIMEOUT || left == 0) return r;
    LetSentMessagesThrough();
  }
}

// An abandoned mutex still counts as owned. Any other result raises fatal failure 0, so this never
// returns without the mutex.
void AcquireProcessMutex(ProcessRecord* p) {
  DWORD r = WaitLettingSentMessagesThrough(p->sync_mutex, INFINITE);
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) RaiseFatalFailure(0);
}

void ReleaseProcessMutex(ProcessRecord* p) { ReleaseMutex(p->sync_mutex); }

ThreadRecord* CurrentThreadRecord() {
  ProcessRecord* p = CurrentProcess();
  if (!p) return nullptr;
  return static_cast<ThreadRecord*>(TlsGetValue(p->tls_index));
}

// Finds the first free slot in the chunk list, adding a zeroed chunk at the end when every chunk
// is full. It returns null only when the heap has no room. Record numbers run on from chunk to
// chunk, starting at 1.
ThreadRecord* AllocateThreadRecord(ProcessRecord* p) {
  AcquireProcessMutex(p);
  ThreadChunk** link = &p->chunks;
  int base = 1;
  ThreadRecord* t = nullptr;
  for (;;) {
    ThreadChunk* c = *link;
    if (!c) {
      void* mem = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadChunk));
      if (!mem) break;
      c = static_cast<ThreadChunk*>(mem);
      c->free_bits = 0xFFFF'FFFFu;
      *link = c;
    }
    if (c->free_bits) {
      // free_bits is non-zero here, so the lowest set bit, the lowest free slot, is defined.
      int i = __builtin_ctz(c->free_bits);
      c->free_bits &= ~(1u << i);
      t = &c->records[i];
      ZeroMemory(t, sizeof *t);
      t->index = base + i;
      t->owner = p;
      // The one reference belongs to the caller.
      t->references = 1;
      InterlockedIncrement(&p->records_in_use);
      break;
    }
    base += kThreadChunkSize;
    link = &c->next;
  }
  ReleaseProcessMutex(p);
  return t;
}

void AddThreadReference(ThreadRecord* t) { InterlockedIncrement(&t->references); }

// Increments only while the count is above zero, so a record whose last reference is gone is never
// revived.
bool TryAddThreadReference(ThreadRecord* t) {
  LONG n = t->references;
  while (n > 0) {
    const LONG seen = InterlockedCompareExchange(&t->references, n + 1, n);
    if (seen == n) return true;
    n = seen;
  }
  return false;
}

void DropThreadReference(ThreadRecord* t) {
  if (InterlockedDecrement(&t->references) != 0) return;
  ProcessRecord* p = t->owner;
  // The main thread's record sits outside the chunks and is never handed back to the pool.
  if (t == &p->main_thread) return;  // lives as long as the process record
  AcquireProcessMutex(p);
  if (t->thread) CloseHandle(t->thread);
  t->thread = nullptr;
  t->thread_id = 0;
  t->state = static_cast<LONG>(ThreadState::kReleased);
  int base = 1;
  for (ThreadChunk* c = p->chunks; c; c = c->next, base += kThreadChunkSize) {
    if (t >= c->records && t < c->records + kThreadChunkSize) {
      c->free_bits |= 1u << (t - c->records);
      InterlockedDecrement(&p->records_in_use);
      break;
    }
  }
  ReleaseProcessMutex(p);
}

// Number 0 means the calling thread and 1 the main thread. Number 2 gives index 1, which is slot 0
// of the first chunk (base 1). A free slot or a number past the chunks yields null.
ThreadRecord* FindThreadByNumber(int number) {
  ProcessRecord* p = CurrentProcess();
  if (!p) return nullptr;
  if (number == 0) return CurrentThreadRecord();
  if (number == 1) return &p->main_thread;
  int index = number - 1;
  ThreadRecord* found = nullptr;
  AcquireProcessMutex(p);
  int base = 1;
  for (ThreadChunk* c = p->chunks; c && index >= base; c = c->next, base += kThreadChunkSize) {
    int i = index - base;
    if (i < kThreadChunkSize) {
      if (!(c->free_bits & (1u << i))) found = &c->records[i];
      break;
    }
  }
  ReleaseProcessMutex(p);
  return found;
}

ThreadRecord* FindThreadById(DWORD thread_id) {
  ProcessRecord* p = CurrentProcess();
  if (!p || thread_id == 0) return nullptr;
  if (p->main_thread.thread_id == thread_id) return &p->main_thread;
  ThreadRecord* found = nullptr;
  ForEachThreadRecord(p, [&](ThreadRecord* t) {
    // A finished thread's id may already belong to a new thread.
    if (t->thread_id == thread_id && t->state != static_cast<LONG>(ThreadState::kFinished))
      found = t;
  });
  return found;
}

// The record goes into TLS last, after it is filled in. If the event cannot be created, the
// duplicated handle is closed again.
bool PrepareThreadRecordForCurrentThread(ThreadRecord* t, ThreadOrigin origin) {
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0,
                       FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  t->completion = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (!t->completion) {
    CloseHandle(self);
    return false;
  }
  t->thread = self;
  InitializeCriticalSection(&t->lock);
  t->lock_ready = true;
  t->keyboard_layout = GetKeyboardLayout(0);
  t->thread_id = GetCurrentThreadId();
  t->origin = origin;
  t->state = static_cast<LONG>(ThreadState::kRunning);
  TlsSetValue(t->owner->tls_index, t);
  return true;
}

// Looks in TLS first, then for a record already made for this thread's id, and only then adopts a
// new one. A failed preparation drops the only reference, which returns the slot to the pool.
ThreadRecord* CurrentOrAdoptedThreadRecord() {
  ProcessRecord* p = CurrentProcess();
  if (!p) return nullptr;
  if (auto* t = static_cast<ThreadRecord*>(TlsGetValue(p->tls_index))) return t;
  // A record created for this thread by id (another module's copy of the runtime stores
  // records by id before the thread runs).
  if (ThreadRecord* t = FindThreadById(GetCurrentThreadId())) {
    TlsSetValue(p->tls_index, t);
    return t;
  }
  ThreadRecord* t = AllocateThreadRecord(p);
  if (!t) return nullptr;
  if (!PrepareThreadRecordForCurrentThread(t, ThreadOrigin::kAdopted)) {
    DropThreadReference(t);
    return nullptr;
  }
  return t;
}

}  // namespace tsl::core::win32
