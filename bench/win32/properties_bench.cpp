// Text of an ENTRY read and written through the property interface, by code ("31744") and
// by name ("PROP:Text"), against SendMessage WM_GETTEXT / WM_SETTEXT on the same control.
// Sets alternate between two texts so every set changes the text. Win32, run under Wine;
// the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/ratio_reporter.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

namespace {

using namespace tsl::window::win32;

constexpr std::int32_t kEntry = 4;  // ?LOC:TEXT of the Entry & Text window

// 32 zeroed buffers of 512 bytes, handed to the window as its variables in main.
char g_variables[32][512];
std::unique_ptr<Window> g_window;
HWND g_entry = nullptr;
const char* const kTexts[] = {"Sample text one", "Other sample text"};

// Each iteration pushes the property, calls GetProperty on the window and reads the length of the
// top text. Drop then removes that text so the stack does not grow across iterations.
void GetText(benchmark::State& state, const char* property) {
  for (auto _ : state) {
    tsl::core::PushZText(property);
    GetProperty(kEntry, 0, RefOf(g_window.get()));
    benchmark::DoNotOptimize(tsl::core::TopText().size());
    tsl::core::Drop();
  }
}
void SetText(benchmark::State& state, const char* property) {
  int i = 0;
  for (auto _ : state) {
    tsl::core::PushZText(property);
    // With ++i & 1 the index runs 1, 0, 1, 0…, so each set gives the other text than the previous
    // one.
    tsl::core::PushZText(kTexts[++i & 1]);
    SetProperty(kEntry, 0, RefOf(g_window.get()));
  }
}

void BM_GetTextByCode(benchmark::State& s) { GetText(s, "31744"); }
void BM_GetTextByName(benchmark::State& s) { GetText(s, "PROP:Text"); }
void BM_SetTextByCode(benchmark::State& s) { SetText(s, "31744"); }
void BM_SetTextByName(benchmark::State& s) { SetText(s, "PROP:Text"); }

void BM_BareGetText(benchmark::State& state) {
  char buffer[512];
  for (auto _ : state) {
    // WM_GETTEXT returns the number of characters copied, without the terminator, at most 511
    // here.
    const LRESULT n = SendMessageA(g_entry, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    // What a caller must then do with the text: keep a copy.
    std::string text(buffer, static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(text.data());
  }
}
void BM_BareSetText(benchmark::State& state) {
  int i = 0;
  // The same alternation as SetText, so both sides change the text every time.
  for (auto _ : state)
    SendMessageA(g_entry, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[++i & 1]));
}

BENCHMARK(BM_GetTextByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGetText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTextByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTextByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  g_window = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", uses);
  OpenWindow(g_window.get());
  // Both the window and the control with kEntry must exist before its handle is taken.
  if (!g_window->hwnd || !g_window->ControlByFeq(kEntry)) {
    std::printf("the window did not open\n");
    return 1;
  }
  g_entry = g_window->ControlByFeq(kEntry)->hwnd;
  benchmark::Initialize(&argc, argv);
  tsl::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::pair<const char*, const char*> pairs[] = {
      {"BM_GetTextByCode", "BM_BareGetText"}, {"BM_GetTextByName", "BM_BareGetText"},
      {"BM_SetTextByCode", "BM_BareSetText"}, {"BM_SetTextByName", "BM_BareSetText"}};
  // The suffix loop is outermost, so all plain ratios print first and then the medians.
  for (const char* suffix : {"", "_median"})
    for (const auto& [ours, bare] : pairs)
      reporter.PrintRatio(std::string(ours) + suffix, {std::string(ours) + suffix}, bare,
                          {std::string(bare) + suffix});
  DisposeWindow(std::move(g_window));
  return 0;
}
