// A library module built with its own copy of the runtime, for the second-module tests:
// it attaches to the process record from DllMain and detaches on FreeLibrary.
#include <atomic>

#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/runtime_init.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"

namespace {

using namespace tsl::core;
using namespace tsl::core::win32;

extern ModuleDescriptor g_module;
struct DllData {
  TlsHeader header;
  int counter;
  int zeroed[4];
};
DllData g_data = {{kUnregisteredSlot, &g_module}, 500, {}};
std::atomic<int> g_thread_inits{0};

void ThreadInit() { ++g_thread_inits; }
const InitRecord g_table[] = {{20, nullptr, nullptr, ThreadInit, nullptr, nullptr, nullptr}};

ModuleDescriptor g_module = {
    nullptr, std::begin(g_table), std::end(g_table), nullptr, &g_data.header,
    g_data.zeroed, g_data.zeroed, &g_data + 1, 0, 0, 0, 0, 10000, 12567, 900, kRtlSignature};

#if defined(__i386__)
EXCEPTION_DISPOSITION NTAPI PassingHandler(EXCEPTION_RECORD*, void*, CONTEXT*, void*) {
  return ExceptionContinueSearch;
}
#endif

// A fault under a system exception handler that passes it on, as a system library's
// handler does with a fault it does not want (i686; elsewhere a plain fault).
__attribute__((noinline)) void FaultUnderAPassingHandler() {
#if defined(__i386__)
  EXCEPTION_REGISTRATION_RECORD record;
  asm volatile("movl %%fs:0, %0" : "=r"(record.Next));
  record.Handler = PassingHandler;
  asm volatile("movl %0, %%fs:0" : : "r"(&record) : "memory");
#endif
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace

extern "C" {
__declspec(dllexport) void* TestModuleProcessRecord() { return CurrentProcess(); }
__declspec(dllexport) int TestModuleSlot() { return g_data.header.slot; }
__declspec(dllexport) void* TestModuleCounter() { return PerThread(&g_data.counter, &g_data.header); }
__declspec(dllexport) int TestModuleThreadInits() { return g_thread_inits; }
__declspec(dllexport) int TestModuleThreadNumber() { return ThreadNumber(); }
// The exception code a guard frame of this copy of the runtime took, 0 when none.
__declspec(dllexport) unsigned long TestModuleGuardedFault() {
  GuardFailure failure{};
  if (RunGuarded(kTakesFaults, [] { FaultUnderAPassingHandler(); }, &failure)) return 0;
  return failure.exception_code;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return RuntimeInit(instance, &g_module) ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) RuntimeTerm(&g_module);
  return TRUE;
}
}
