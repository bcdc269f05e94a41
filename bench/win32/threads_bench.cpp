// Per-thread variables through ThreadLocalAddress against a plain thread_local, and
// StartThread up to the started procedure's first instruction against a bare
// CreateThread, and a call under the fault guard (as every file-driver operation runs)
// against the same call made directly, with a whole FileCall for scale. Win32, run
// under Wine; the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/win32/ratio_reporter.h"
#include "runtime/core/fault_guard.h"
#include "runtime/core/module_table.h"
#include "runtime/core/win32/runtime_init.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/files/file_call.h"

namespace {

using namespace tsl::core;
using namespace tsl::core::win32;

// Declared ahead so g_data can hold g_module's address before g_module is defined.
extern ModuleDescriptor g_module;
// The header comes first and value follows it. PerThread is given both addresses.
struct BenchData {
  TlsHeader header;
  int value;
};
BenchData g_data = {{kUnregisteredSlot, &g_module}, 0};
// RuntimeInit in main receives this descriptor before any benchmark runs.
ModuleDescriptor g_module = {
    nullptr, nullptr, nullptr, nullptr, &g_data.header, &g_data + 1, &g_data + 1,
    &g_data + 1, 1, 0, 0, 0, 10000, 12567, 900, kRtlSignature};

thread_local int t_value = 0;

void BM_ThreadLocalAddress(benchmark::State& state) {
  for (auto _ : state) {
    // The per-thread address is resolved again on every iteration, then incremented.
    int* v = PerThread(&g_data.value, &g_data.header);
    benchmark::DoNotOptimize(++*v);
  }
}
BENCHMARK(BM_ThreadLocalAddress);

void BM_PlainThreadLocal(benchmark::State& state) {
  for (auto _ : state) {
    int* v = &t_value;
    // Passing the pointer through DoNotOptimize makes the address be taken on each iteration as
    // well.
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(++*v);
  }
}
BENCHMARK(BM_PlainThreadLocal);

HANDLE g_first = nullptr;
void FirstInstruction() { SetEvent(g_first); }
DWORD WINAPI BareFirstInstruction(LPVOID) {
  SetEvent(g_first);
  return 0;
}

void BM_StartThreadToFirstInstruction(benchmark::State& state) {
  // Auto-reset, so each SetEvent from a started thread releases exactly one wait.
  g_first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  for (auto _ : state) {
    StartThread(FirstInstruction, 0, 0);
    // Timing ends when the started procedure signals.
    ReleaseStartedThreads();
    WaitForSingleObject(g_first, INFINITE);
    state.PauseTiming();
    while (CurrentProcess()->records_in_use != 0) Sleep(0);
    state.ResumeTiming();
  }
  CloseHandle(g_first);
}
// UseRealTime measures wall clock, since the work happens on another thread. It also adds
// "/real_time" to the name that main looks up.
BENCHMARK(BM_StartThreadToFirstInstruction)->UseRealTime();

void BM_CreateThreadToFirstInstruction(benchmark::State& state) {
  g_first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  for (auto _ : state) {
    HANDLE h = CreateThread(nullptr, kMinimumStackSize, BareFirstInstruction, nullptr, 0, nullptr);
    WaitForSingleObject(g_first, INFINITE);
    state.PauseTiming();
    // Waiting for the thread to end and closing its handle are paused, matching the StartThread
    // side.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    state.ResumeTiming();
  }
  CloseHandle(g_first);
}
BENCHMARK(BM_CreateThreadToFirstInstruction)->UseRealTime();

int g_calls = 0;
void TrivialBody(void*) { benchmark::DoNotOptimize(++g_calls); }
// Calling through a volatile pointer stops the call from being inlined. The direct and guarded
// benchmarks call the same target.
void (*volatile g_body)(void*) = TrivialBody;

void BM_DirectCall(benchmark::State& state) {
  for (auto _ : state) g_body(nullptr);
}
BENCHMARK(BM_DirectCall);

void BM_FaultGuardedCall(benchmark::State& state) {
  FaultDescription fault;
  // The same call as BM_DirectCall, made through RunFaultGuarded with a fault description reused
  // across iterations.
  for (auto _ : state) benchmark::DoNotOptimize(RunFaultGuarded(g_body, nullptr, &fault));
}
BENCHMARK(BM_FaultGuardedCall);

int32_t TrivialDriver(tsl::files::Opcode, tsl::files::FileBlock&, tsl::files::CallArgs&) {
  return ++g_calls;
}

void BM_FileCallTrivialDriver(benchmark::State& state) {
  tsl::files::FileBlock block;
  // Only the driver is set on the block, and each FileCall passes kCLOSE to it.
  block.driver = &TrivialDriver;
  tsl::files::CallArgs args;
  for (auto _ : state)
    benchmark::DoNotOptimize(tsl::files::FileCall(tsl::files::Opcode::kCLOSE, block, args));
}
BENCHMARK(BM_FileCallTrivialDriver);

// Keeps each run's time per iteration for the ratios.
}  // namespace

int main(int argc, char** argv) {
  // The runtime is started with this program's module descriptor before any benchmark. If that
  // fails, the program exits with 1.
  if (!RuntimeInit(nullptr, &g_module)) return 1;
  benchmark::Initialize(&argc, argv);
  tsl::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) { reporter.PrintRatio(a, b); };
  ratio("BM_ThreadLocalAddress", "BM_PlainThreadLocal");
  ratio("BM_StartThreadToFirstInstruction/real_time", "BM_CreateThreadToFirstInstruction/real_time");
  ratio("BM_FaultGuardedCall", "BM_DirectCall");
  // Relates the guarded call to a whole FileCall for scale.
  ratio("BM_FaultGuardedCall", "BM_FileCallTrivialDriver");
  return 0;
}
