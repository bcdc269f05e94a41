// 100,000 events (code 1023) through the event loop, the body posting the next batch of
// 1,000, against PostMessage/GetMessage/DispatchMessage doing the same on one window;
// and the same from a second thread (message 45083) against cross-thread PostMessage.
// Win32, run under Wine; the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/win32/ratio_reporter.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

namespace {

using namespace tsl::window;
using namespace tsl::window::win32;

// 100 batches of 1,000 make up one run. The loop or window never has more than one batch of these
// posts waiting at a time.
constexpr int kEvents = 100000;
constexpr int kBatch = 1000;
constexpr std::uint32_t kCode = 1023;
// The message number sits in the application range. Only BareProc reacts to it, and every other
// message goes on to default processing.
constexpr UINT kBareMessage = WM_APP + 23;

// These are 16 zeroed buffers of 512 bytes each. main hands them to DeclareWindow through Uses(),
// so the window's variables have storage for the whole run.
char g_variables[16][512];
// Builds one address per buffer, in array order, so the first buffer comes first.
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

// main opens this window before any benchmark runs and disposes of it only after the ratios are
// printed.
std::unique_ptr<Window> g_window;

// The first batch is posted before Accept starts. Each later batch is posted from inside the body
// once the previous one has been taken, so at most 1,000 of these events wait at once.
void BM_AcceptEvents(benchmark::State& state) {
  for (auto _ : state) {
    int seen = 0;
    for (int i = 0; i < kBatch; ++i) Post(kCode);
    Accept([&] {
      // Events with another code pass through without being counted.
      if (tsl::window::win32::Event() != kCode) return kOutcomeNormal;
      // The break is checked before the refill. At 100,000 no further batch is posted, so nothing
      // is left waiting for the next iteration.
      if (++seen == kEvents) return kOutcomeBreak;
      if (seen % kBatch == 0)
        for (int i = 0; i < kBatch; ++i) Post(kCode);
      return kOutcomeNormal;
    });
    // This only triggers when Accept returned without the body's break.
    if (seen != kEvents) state.SkipWithError("events were lost");
  }
}
BENCHMARK(BM_AcceptEvents)->Unit(benchmark::kMillisecond);

int g_bare_seen = 0;
LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == kBareMessage) {
    ++g_bare_seen;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND BareWindow() {
  // The class is registered and the window created on the first call only. Both bare benchmarks
  // and all their iterations share this one window.
  static HWND hwnd = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EventsBenchBare";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "EventsBenchBare", "bare", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }();
  return hwnd;
}

void BM_BarePostMessage(benchmark::State& state) {
  HWND hwnd = BareWindow();
  for (auto _ : state) {
    g_bare_seen = 0;
    MSG m;
    while (g_bare_seen < kEvents) {
      for (int i = 0; i < kBatch; ++i) PostMessageA(hwnd, kBareMessage, 0, 0);
      // The pump stops once this batch's 1,000 are counted. Other messages met on the way are
      // dispatched as well. GetMessageA returning 0 (WM_QUIT) or -1 also ends it.
      const int target = g_bare_seen + kBatch;
      while (g_bare_seen < target && GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
  }
}
BENCHMARK(BM_BarePostMessage)->Unit(benchmark::kMillisecond);

// The second thread posts a batch, then waits until the loop has taken it (a thread's
// message queue holds at most 10,000 posts, so a flood would lose some).
struct Feeder {
  // Auto-reset and initially unset, so each SetEvent releases exactly one wait of the feeder
  // thread.
  HANDLE batch_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread thread;
  template <class PostOne>
  void Start(PostOne post_one) {
    thread = std::thread([this, post_one] {
      // 100,000 / 1,000 gives 100 batches. The thread also waits after the last batch, so the
      // receiver's SetEvent at the 100,000th message is what lets it end.
      for (int b = 0; b < kEvents / kBatch; ++b) {
        for (int i = 0; i < kBatch; ++i) post_one();
        WaitForSingleObject(batch_done, INFINITE);
      }
    });
  }
  // The join comes first, so batch_done is still open while the thread waits on it. The handle is
  // closed only once the thread is gone.
  ~Feeder() {
    if (thread.joinable()) thread.join();
    CloseHandle(batch_done);
  }
};

void BM_AcceptFromThread(benchmark::State& state) {
  // This is the number of the thread that runs Accept. It is given to each Post made from the
  // feeder thread.
  const int me = tsl::core::win32::ThreadNumber();
  for (auto _ : state) {
    int seen = 0;
    Feeder feeder;
    feeder.Start([me] { Post(kCode, 0, me); });
    Accept([&] {
      if (tsl::window::win32::Event() != kCode) return kOutcomeNormal;
      ++seen;
      // Every 1,000th event releases the feeder for its next batch. At 100,000 the same SetEvent
      // frees its final wait, which lets ~Feeder's join return.
      if (seen % kBatch == 0) SetEvent(feeder.batch_done);
      return seen == kEvents ? kOutcomeBreak : kOutcomeNormal;
    });
  }
}
BENCHMARK(BM_AcceptFromThread)->Unit(benchmark::kMillisecond);

void BM_BareFromThread(benchmark::State& state) {
  HWND hwnd = BareWindow();
  for (auto _ : state) {
    g_bare_seen = 0;
    Feeder feeder;
    feeder.Start([hwnd] { PostMessageA(hwnd, kBareMessage, 0, 0); });
    MSG m;
    while (g_bare_seen < kEvents && GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      // The count is checked after DispatchMessageA because BareProc has incremented it by then.
      // The message test keeps unrelated messages that arrive at a multiple of 1,000 from
      // releasing the feeder twice.
      if (m.message == kBareMessage && g_bare_seen % kBatch == 0) SetEvent(feeder.batch_done);
    }
  }
}
BENCHMARK(BM_BareFromThread)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The runtime and controls start before the window is declared. No benchmark runs if the window
  // failed to open.
  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();
  g_window = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  OpenWindow(g_window.get());
  if (!g_window->hwnd) {
    std::printf("the window did not open\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  tsl::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each engine figure is divided by its bare counterpart. The "_median" names exist only when
  // repetitions produce aggregates. PrintRatio prints nothing for a name that did not run.
  const std::pair<const char*, const char*> pairs[] = {
      {"BM_AcceptEvents", "BM_BarePostMessage"}, {"BM_AcceptFromThread", "BM_BareFromThread"}};
  for (const auto& [engine_name, bare_name] : pairs) {
    for (const char* suffix : {"", "_median"}) {
      const std::string engine = std::string(engine_name) + suffix;
      const std::string bare = std::string(bare_name) + suffix;
      reporter.PrintRatio(engine, bare);
    }
  }
  DisposeWindow(std::move(g_window));
  return 0;
}
