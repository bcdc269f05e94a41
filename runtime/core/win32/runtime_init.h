// Runtime start-up of a module: the shared process record, version check, module
// registration and per-thread blocks, and the translation of per-thread variables.
// Win32.
#pragma once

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

template <class T>
T* PerThread(T* address, TlsHeader* begin) {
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
using MessageHook = void (*)(const char* text, const char* caption);
void SetVersionMessageHook(MessageHook hook);

// Failure codes of this layer.
inline constexpr std::uint32_t kFailProcessRecord = 0;
inline constexpr std::uint32_t kFailNoSlot = 0x80000;
inline constexpr std::uint32_t kFailNoThreadMemory = 0x1000000;

}  // namespace tsl::core::win32
