// Runtime start-up of a module: attach to or create the process record, check versions,
// register the module, create per-thread blocks and run the initialisation passes; the
// translation of per-thread variables; module termination. Win32.
#include "runtime/core/win32/runtime_init.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "runtime/core/process_names.h"
#include "runtime/core/version_check.h"
#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"

namespace tsl::core::win32 {
using detail::g_tls_index;
namespace {

constexpr std::size_t kDirectAllocationLimit = 128 * 1024;

// This module's copy of the runtime: the state word (0 before the first attach,
// kProcessMarker after), the record it attached to, its handle of the start-up semaphore.
volatile LONG g_state_word = 0;
ProcessRecord* g_process = nullptr;
HANDLE g_semaphore = nullptr;
// Modules registered through this copy; the copy's hold on the record (one `users`
// count) goes with the last of them.
int g_modules_here = 0;

void DefaultVersionMessage(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}
MessageHook g_version_message = DefaultVersionMessage;

DWORD SystemRecordWait(HANDLE semaphore) { return WaitForSingleObject(semaphore, INFINITE); }
RecordWait g_record_wait = SystemRecordWait;

void LockRecord() {
  DWORD r = g_record_wait(g_semaphore);
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) RaiseFatalFailure(kFailProcessRecord);
}
void UnlockRecord() { ReleaseSemaphore(g_semaphore, 1, nullptr); }

bool RangeIsReadWrite(const void* address, std::size_t size) {
  auto p = static_cast<const char*>(address);
  const char* end = p + size;
  if (end < p) return false;
  while (p < end) {
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(p, &mbi, sizeof mbi) != sizeof mbi) return false;
    const DWORD rw = PAGE_READWRITE | PAGE_EXECUTE_READWRITE | PAGE_WRITECOPY |
                     PAGE_EXECUTE_WRITECOPY;
    if (mbi.State != MEM_COMMIT || !(mbi.Protect & rw) || (mbi.Protect & PAGE_GUARD))
      return false;
    p = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return true;
}

bool RecordIsOurs(const ProcessRecord* r) {
  return std::memcmp(r->magic, kProcessMagic, 4) == 0 && r->marker == kProcessMarker &&
         r->record_size == sizeof(ProcessRecord);
}

// The exit state, the exit procedures and the exception handler of the process record
// are this copy's code and data. A library that creates the record therefore stays
// loaded until the process ends: unloaded while another module still uses the record,
// it would leave every later exception and exit calling into freed code.
// (For the executable the pin changes nothing.)
void PinCreatingModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinCreatingModule), &self);
}

// Returns with the record attached (or created) and published.
void AttachOrCreateProcessRecord(const ModuleDescriptor* descriptor) {
  LONG s = InterlockedCompareExchange(&g_state_word, static_cast<LONG>(kProcessMarker), 0);
  if (s == static_cast<LONG>(kProcessMarker)) return;
  if (s != 0) RaiseFatalFailure(kFailProcessRecord);

  const std::string name = ProcessName(GetCurrentProcessId());
  // Initial count 0: the creator holds the semaphore until the record is published.
  HANDLE sem = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
  if (!sem) RaiseFatalFailure(kFailProcessRecord);
  g_semaphore = sem;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    DWORD w = g_record_wait(sem);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
      // Going on without the record would leave the module without any runtime state.
      CloseHandle(sem);
      g_semaphore = nullptr;
      RaiseFatalFailure(kFailProcessRecord);
    }
    char text[32];
    DWORD n = GetEnvironmentVariableA(name.c_str(), text, sizeof text);
    if (n > 0 && n < sizeof text) {
      auto address = DecodeRecordAddress(std::string_view(text, n));
      auto* r = reinterpret_cast<ProcessRecord*>(static_cast<std::uintptr_t>(address.value_or(0)));
      if (r && RangeIsReadWrite(r, sizeof(ProcessRecord))) {
        if (!RecordIsOurs(r)) {
          UnlockRecord();
          RaiseFatalFailure(kFailProcessRecord);
        }
        InterlockedIncrement(&r->users);
        g_process = r;
        g_tls_index = r->tls_index;
        JoinExitState(r);
        UnlockRecord();
        return;
      }
    }
    // No usable record: create one, still holding the semaphore.
  }

  void* mem = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ProcessRecord));
  DWORD tls = TlsAlloc();
  if (!mem || tls == TLS_OUT_OF_INDEXES) {
    if (mem) HeapFree(GetProcessHeap(), 0, mem);
    if (tls != TLS_OUT_OF_INDEXES) TlsFree(tls);
    UnlockRecord();
    RaiseFatalFailure(kFailProcessRecord);
  }
  auto* r = new (mem) ProcessRecord{};
  r->tls_index = tls;
  r->slot_bitmap.FreeAll();
  std::memcpy(r->magic, kProcessMagic, 4);
  r->marker = kProcessMarker;
  r->record_size = sizeof(ProcessRecord);
  r->sync_mutex = CreateMutexA(nullptr, FALSE, SyncMutexName(GetCurrentProcessId()).c_str());
  r->takeover = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!r->sync_mutex || !r->takeover) {
    UnlockRecord();
    RaiseFatalFailure(kFailProcessRecord);
  }
  r->users = 1;
  r->version = descriptor ? MakeVersionRecord(*descriptor) : BuiltInVersion();
  CreateExitState(r);
  g_process = r;
  g_tls_index = tls;

  ThreadRecord* main = &r->main_thread;
  main->owner = r;
  main->index = 0;
  main->references = 1;
  if (!PrepareThreadRecordForCurrentThread(main, ThreadOrigin::kMain)) {
    UnlockRecord();
    RaiseFatalFailure(kFailProcessRecord);
  }
  std::string published = EncodeRecordAddress(reinterpret_cast<std::uintptr_t>(r));
  SetEnvironmentVariableA(name.c_str(), published.c_str());
  InstallGuardFrameHandler();
  PinCreatingModule();
  UnlockRecord();
}

std::string ModuleFileName(void* instance) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(static_cast<HMODULE>(instance), path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

void DetachFromProcessRecord(bool at_exit) {
  ProcessRecord* p = g_process;
  if (!p) return;
  LockRecord();
  LONG users = InterlockedDecrement(&p->users);
  bool last = users <= 0 && !p->module_list;
  if (last) {
    SetEnvironmentVariableA(ProcessName(GetCurrentProcessId()).c_str(), nullptr);
    // Records of threads still running keep the memory alive until ExitProcess.
    if (!at_exit || p->records_in_use == 0) {
      RemoveGuardFrameHandler();
      CloseHandle(p->sync_mutex);
      CloseHandle(p->takeover);
      TlsFree(p->tls_index);
      HeapFree(GetProcessHeap(), 0, p);
    }
  }
  g_process = nullptr;
  g_tls_index = TLS_OUT_OF_INDEXES;
  InterlockedExchange(&g_state_word, 0);
  UnlockRecord();
  CloseHandle(g_semaphore);
  g_semaphore = nullptr;
}

bool RegisterModule(ModuleDescriptor* d, HINSTANCE instance) {
  if (!d->tls_begin || SlotIsRegistered(d->tls_begin->slot)) return false;
  ProcessRecord* p = g_process;
  LockRecord();
  int slot = p->slot_bitmap.Take();
  if (slot < 0) {
    UnlockRecord();
    RaiseFatalFailure(kFailNoSlot);
  }
  d->next_module = p->module_list;
  p->module_list = d;
  p->module_by_slot[slot] = d;
  ++g_modules_here;
  UnlockRecord();
  d->tls_begin->slot = slot;
  d->tls_begin->module = d;
  d->attach_flags = instance ? kAttachedWithInstance : 0;
  d->has_thread_data = ComputeHasThreadData(*d) ? 1 : 0;
  return true;
}

void* CreateInstance(const ModuleDescriptor& d) {
  std::size_t size = ThreadBlockSize(d);
  void* block = size > kDirectAllocationLimit
                    ? VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                    : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (block) std::memcpy(block, d.tls_begin, ThreadBlockInitSize(d));
  return block;
}

void FreeInstance(const ModuleDescriptor& d, void* block) {
  if (!block) return;
  if (ThreadBlockSize(d) > kDirectAllocationLimit)
    VirtualFree(block, 0, MEM_RELEASE);
  else
    HeapFree(GetProcessHeap(), 0, block);
}

bool IsAttached(const ThreadRecord* t, int slot) { return (t->attached[slot / 32] >> (slot % 32)) & 1u; }

// Attaches the thread to the module and gives it its block. False when there was no
// memory for the block.
bool Attach(ThreadRecord* t, ModuleDescriptor* d, int slot) {
  t->attached[slot / 32] |= 1u << (slot % 32);
  AddThreadReference(t);
  if (d->has_thread_data) {
    void* block = CreateInstance(*d);
    if (!block) return false;
    t->instances[slot] = block;
  }
  return true;
}

void InitialiseModuleOnThread(ModuleDescriptor* d, ThreadRecord* t, bool first) {
  if (!t) return;
  int slot = d->tls_begin->slot;
  if (!SlotIsRegistered(slot) || IsAttached(t, slot)) return;
  if (first) {
    t->attached[slot / 32] |= 1u << (slot % 32);
    AddThreadReference(t);
    RunInitialisingPass(d->init_table_begin, d->init_table_end, kLoadTimeInit);
    if (d->has_thread_data) {
      t->instances[slot] = CreateInstance(*d);
      if (!t->instances[slot]) RaiseFatalFailure(kFailNoThreadMemory);
    }
  } else if (!Attach(t, d, slot)) {
    RaiseFatalFailure(kFailNoThreadMemory);
  }
  ScopedGuardFrame frame(t);
  RunInitialisingPass(d->init_table_begin, d->init_table_end,
                      kThreadPreInit | kThreadInit | (first ? kProcessInit : 0u));
}

// Runs `f` with the calling thread's TLS slot pointing at `t`, so that per-thread
// variables touched by termination procedures resolve to t's blocks.
template <class F>
void OnBehalfOf(ThreadRecord* t, F f) {
  ProcessRecord* p = g_process;
  void* own = TlsGetValue(p->tls_index);
  if (own != t) TlsSetValue(p->tls_index, t);
  f();
  if (own != t) TlsSetValue(p->tls_index, own);
}

// Clears the thread's attachment bit; true for the one caller that cleared it, so that a
// thread ending by itself and a module being unloaded never both release its block.
bool ClaimAttachment(ThreadRecord* t, int slot) {
  auto word = reinterpret_cast<volatile LONG*>(&t->attached[slot / 32]);
  LONG mask = static_cast<LONG>(1u << (slot % 32));
  return (InterlockedAnd(word, ~mask) & mask) != 0;
}

// `own`: the calling thread itself, or a thread whose OS thread has ended; its
// termination procedures run and its block is freed. Otherwise the thread still runs:
// only the link goes (so that a later module in this slot starts afresh) and the block
// stays allocated, since the thread may hold addresses into it.
void DetachThreadFromModule(ThreadRecord* t, ModuleDescriptor* d, int slot, bool own) {
  if (!IsAttached(t, slot)) return;
  if (own)
    OnBehalfOf(t, [&] {
      ScopedGuardFrame frame(CurrentThreadRecord());
      RunTerminatingPass(d->init_table_begin, d->init_table_end, kThreadTerm);
    });
  if (!ClaimAttachment(t, slot)) return;
  void* block = t->instances[slot];
  t->instances[slot] = nullptr;
  if (own) FreeInstance(*d, block);
  DropThreadReference(t);
}

bool OsThreadEnded(const ThreadRecord* t) {
  return t->thread && WaitForSingleObject(t->thread, 0) == WAIT_OBJECT_0;
}

// At the process's exit threads that still run are left alone; a library unloaded
// earlier unlinks them.
void TerminateModule(ModuleDescriptor* d, bool at_exit) {
  ProcessRecord* p = g_process;
  int slot = d->tls_begin->slot;
  if (!SlotIsRegistered(slot)) {
    LockRecord();
    for (ModuleDescriptor** link = &p->module_list; *link; link = &(*link)->next_module)
      if (*link == d) {
        *link = d->next_module;
        break;
      }
    UnlockRecord();
    return;
  }
  ThreadRecord* self = CurrentThreadRecord();
  auto detach = [&](ThreadRecord* t) {
    bool own = t == self || OsThreadEnded(t);
    if (own || !at_exit) DetachThreadFromModule(t, d, slot, own);
  };
  detach(&p->main_thread);
  // Records are collected first: termination procedures may take the process mutex.
  ThreadRecord* attached[kThreadChunkSize * 8];
  int n = 0;
  ForEachThreadRecord(p, [&](ThreadRecord* t) {
    if (IsAttached(t, slot) && n < static_cast<int>(std::size(attached))) {
      AddThreadReference(t);
      attached[n++] = t;
    }
  });
  for (int i = 0; i < n; ++i) {
    detach(attached[i]);
    DropThreadReference(attached[i]);
  }
  if (!(d->attach_flags & kProcessTermDone)) {
    d->attach_flags |= kProcessTermDone;
    ScopedGuardFrame frame(self);
    RunTerminatingPass(d->init_table_begin, d->init_table_end, kProcessTerm);
  }
  LockRecord();
  p->slot_bitmap.Release(slot);
  p->module_by_slot[slot] = nullptr;
  for (ModuleDescriptor** link = &p->module_list; *link; link = &(*link)->next_module) {
    if (*link == d) {
      *link = d->next_module;
      break;
    }
  }
  d->next_module = nullptr;
  --g_modules_here;
  UnlockRecord();
  d->tls_begin->slot = kUnregisteredSlot;
}

void* SlowThreadLocalAddress(void* address, TlsHeader* begin, ThreadRecord* t) {
  ProcessRecord* p = g_process;
  ModuleDescriptor* d = nullptr;
  if (begin) {
    d = begin->module;
    if (!d || d->tls_begin != begin) return address;
  } else {
    // Libraries attaching and detaching change the list under the record's lock; a walk
    // without it could follow a link that is being cut, or a descriptor being unloaded.
    LockRecord();
    for (ModuleDescriptor* m = p->module_list; m; m = m->next_module)
      if (TemplateHolds(*m, address)) {
        d = m;
        break;
      }
    UnlockRecord();
    if (!d) return address;
  }
  int slot = d->tls_begin->slot;
  if (!d->has_thread_data || !SlotIsRegistered(slot)) return address;
  // The template itself is never handed out for writing: a thread without a record gets
  // one here.
  if (!t) t = CurrentOrAdoptedThreadRecord();
  if (!t) RaiseFatalFailure(kFailNoThreadMemory);
  if (!IsAttached(t, slot)) {
    if (!Attach(t, d, slot)) RaiseFatalFailure(kFailNoThreadMemory);
    ScopedGuardFrame frame(t);
    RunInitialisingPass(d->init_table_begin, d->init_table_end, kThreadPreInit | kThreadInit);
  }
  char* block = static_cast<char*>(t->instances[slot]);
  if (!block) return address;
  return static_cast<char*>(address) + (block - reinterpret_cast<char*>(d->tls_begin));
}

// Threads that did not come from StartThread end here, through the TLS callback.
void NTAPI ThreadDetachCallback(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH || !g_process) return;
  auto* t = static_cast<ThreadRecord*>(TlsGetValue(g_tls_index));
  if (t && t->origin == ThreadOrigin::kAdopted) EndAdoptedThread(t);
}

}  // namespace

namespace detail {
DWORD g_tls_index = TLS_OUT_OF_INDEXES;
const std::size_t kInstancesOffset = offsetof(ThreadRecord, instances);
}  // namespace detail

// The loader calls TLS callbacks at every thread's end; this one ends adopted records.
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK tsl_thread_detach_callback = ThreadDetachCallback;

ProcessRecord* CurrentProcess() { return g_process; }

MessageHook SetVersionMessageHook(MessageHook hook) {
  return std::exchange(g_version_message, hook ? hook : DefaultVersionMessage);
}

RecordWait SetRecordWaitHook(RecordWait wait) {
  return std::exchange(g_record_wait, wait ? wait : SystemRecordWait);
}

bool RuntimeInit(HINSTANCE instance, ModuleDescriptor* d) {
  HINSTANCE exe = GetModuleHandleA(nullptr);
  bool program = d ? d->is_program != 0 : instance == nullptr;
  HINSTANCE module_instance = program ? exe : instance;
  AttachOrCreateProcessRecord(d);
  ProcessRecord* p = g_process;
  if (!p->application_instance) p->application_instance = module_instance;
  if (!d) return true;
  d->instance = module_instance;
  VersionRecord m = MakeVersionRecord(*d);
  VersionResult result = CheckVersion(m, p->version);
  if (result != VersionResult::kCompatible) {
    std::string text = VersionMessage(result, m, p->version, ModuleFileName(module_instance),
                                      d->is_program != 0);
    g_version_message(text.c_str(), kVersionCaption);
    return false;
  }
  if (d->is_program) {
    p->program_module = d;
    p->program_instance = module_instance;
  }
  if (!RegisterModule(d, instance)) return false;
  // The loader has zeroed the uninitialised sections before the C++ start-up ran, and
  // static linking leaves no import indirection in data, so the module's data is ready.
  InitialiseModuleOnThread(d, CurrentOrAdoptedThreadRecord(), true);
  return true;
}

void RuntimeTerm(ModuleDescriptor* d) {
  if (!g_process || !d || !d->tls_begin) return;
  TerminateModule(d, false);
  if (g_modules_here == 0) DetachFromProcessRecord(false);
}

void* ThreadLocalAddress(void* address, TlsHeader* begin) {
  if (!address || !g_process) return address;
  auto* t = static_cast<ThreadRecord*>(TlsGetValue(g_tls_index));
  if (begin && t) {
    auto slot = static_cast<std::uint32_t>(begin->slot);
    if (slot < static_cast<std::uint32_t>(kSlotCount)) {
      if (void* block = t->instances[slot])
        return static_cast<char*>(address) +
               (static_cast<char*>(block) - reinterpret_cast<char*>(begin));
    }
  }
  return SlowThreadLocalAddress(address, begin, t);
}

void InitialiseModulesForThread(ThreadRecord* t) {
  ProcessRecord* p = g_process;
  ModuleDescriptor* modules[kSlotCount];
  int n = 0;
  LockRecord();
  for (ModuleDescriptor* m = p->module_list; m && n < kSlotCount; m = m->next_module)
    modules[n++] = m;
  UnlockRecord();
  // Oldest first, the order in which they were initialised for the main thread.
  while (n > 0) InitialiseModuleOnThread(modules[--n], t, false);
}

void DetachModulesFromThread(ThreadRecord* t) {
  ProcessRecord* p = g_process;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!IsAttached(t, slot)) continue;
    ModuleDescriptor* d = p->module_by_slot[slot];
    if (d)
      DetachThreadFromModule(t, d, slot, true);
    else if (ClaimAttachment(t, slot))
      DropThreadReference(t);
  }
}

void TerminateModulesAtExit() {
  ProcessRecord* p = g_process;
  if (!p) return;
  ReleaseWindowContext(&p->main_thread);
  while (ModuleDescriptor* d = p->module_list) {
    if (!d->is_program) {
      std::string line = "No call to FreeLibrary for " + ModuleFileName(d->instance) + "\r\n";
      OutputDebugStringA(line.c_str());
    }
    TerminateModule(d, true);
  }
  DetachFromProcessRecord(true);
}

}  // namespace tsl::core::win32
