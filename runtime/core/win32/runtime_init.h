// Runtime start-up of a module: the shared process record, version check, module
// registration and per-thread blocks, and the translation of per-thread variables.
// Win32.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/module_table.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {

struct ThreadRecord;

// Initialises the runtime for one module. `instance` is null for the executable and the
// library's instance handle for a library. False: the module must not run (incompatible
// version, already registered). Unrecoverable conditions raise the fatal failure.
bool RuntimeInit(HINSTANCE instance, ModuleDescriptor* descriptor);

// Ends a library module (FreeLibrary): thread termination for the calling thread and
// threads that have ended, process termination once, its slot released, and the
// module's hold on the process record dropped.
void RuntimeTerm(ModuleDescriptor* descriptor);

// The calling thread's copy of the per-thread variable at `address` in a module's
// template. `begin` is the template's start, or null to search every module. The first
// access by a thread creates its copy and runs the module's thread initialisation.
void* ThreadLocalAddress(void* address, TlsHeader* begin);

namespace detail {
// The process's TLS index as this module's copy of the runtime knows it, and the offset
// of the instance table in a thread record: the fast path below reads both.
extern DWORD g_tls_index;
extern const std::size_t kInstancesOffset;

// The thread's TLS slot read straight from the thread environment block (the first 64
// slots sit at a fixed offset there), or through TlsGetValue for the expansion slots.
inline void* CurrentRecordSlot() {
  DWORD index = g_tls_index;
  if (index < 64) {
    void* slot;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x1480(,%1,8), %0" : "=r"(slot) : "r"(static_cast<std::uintptr_t>(index)));
    return slot;
#elif defined(__i386__)
    __asm__("movl %%fs:0xE10(,%1,4), %0" : "=r"(slot) : "r"(index));
    return slot;
#endif
  }
  return TlsGetValue(index);
}
}  // namespace detail

// One TLS load, one indexed load of the thread's block and an addition when the thread
// already has its copy; everything else goes through ThreadLocalAddress.
template <class T>
T* PerThread(T* address, TlsHeader* begin) {
  if (!begin) return static_cast<T*>(ThreadLocalAddress(const_cast<void*>(static_cast<const void*>(address)), nullptr));
  auto slot = static_cast<std::uint32_t>(begin->slot);
  if (void* record = detail::CurrentRecordSlot();
      record && slot < static_cast<std::uint32_t>(kSlotCount)) {
    void* block =
        reinterpret_cast<void* const*>(static_cast<char*>(record) + detail::kInstancesOffset)[slot];
    if (block)
      return reinterpret_cast<T*>(reinterpret_cast<char*>(address) +
                                  (static_cast<char*>(block) - reinterpret_cast<char*>(begin)));
  }
  return static_cast<T*>(ThreadLocalAddress(const_cast<void*>(static_cast<const void*>(address)), begin));
}


// Started threads: every registered module is initialised for the thread.
void InitialiseModulesForThread(ThreadRecord* t);
// A thread that ends runs the thread termination of the modules it is attached to and
// frees its blocks.
void DetachModulesFromThread(ThreadRecord* t);
// The exit path: terminates every registered module, newest first, and detaches from
// the process record.
void TerminateModulesAtExit();

// How the version message is shown; the default is MessageBoxA with the error icon.
// Null restores the default; returns the hook installed before.
using MessageHook = void (*)(const char* text, const char* caption);
MessageHook SetVersionMessageHook(MessageHook hook);

// How a module waits for the process record's start-up semaphore, at its first attach and
// each time it takes the record's lock: the wait answers as WaitForSingleObject does. Any
// answer but WAIT_OBJECT_0 or WAIT_ABANDONED is a fatal failure (kFailProcessRecord), since
// the record cannot be used without its lock. Tests replace the wait to make it fail; null
// restores the system wait; returns the wait installed before. Each module's copy of the
// runtime has its own.
using RecordWait = DWORD (*)(HANDLE semaphore);
RecordWait SetRecordWaitHook(RecordWait wait);

// Failure codes of this layer.
inline constexpr std::uint32_t kFailProcessRecord = 0;
inline constexpr std::uint32_t kFailNoSlot = 0x80000;
inline constexpr std::uint32_t kFailNoThreadMemory = 0x1000000;

}  // namespace tsl::core::win32
