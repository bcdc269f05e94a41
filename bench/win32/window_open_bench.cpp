// Opening and closing the Entry & Text window (22 controls) as a plain, unshown window
// through the window engine, against the same native work done with bare Win32 calls: a
// top-level window, a client child, the 22 controls of the same system base classes with
// the same styles and rectangles, the two fonts made and set, then everything destroyed.
// Win32, run under Wine; the ratio is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/ratio_reporter.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

namespace {

using namespace tsl::window::win32;

// Sixteen static 512-byte buffers whose addresses Uses hands to DeclareWindow in order, so the
// timed window and the captured window get the same sixteen variables, and the buffers outlive
// every window made here.
char g_variables[16][512];
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

void BM_EngineOpenClose(benchmark::State& state) {
  // The window is declared once outside the loop, so each timed iteration covers only one
  // OpenWindow and one CloseWindow of the same declared window.
  auto w = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  for (auto _ : state) {
    OpenWindow(w.get());
    // A null hwnd after OpenWindow means the open failed; the run is flagged as an error and the
    // loop stops rather than timing failed opens.
    if (!w->hwnd) {
      state.SkipWithError("the window did not open");
      break;
    }
    CloseWindow(w.get());
  }
  DisposeWindow(std::move(w));
}
BENCHMARK(BM_EngineOpenClose)->Unit(benchmark::kMicrosecond);

// What the bare version creates: taken once from a window the engine opened.
struct BareControl {
  std::string base_class;
  DWORD style, ex_style;
  RECT rect;
  int id;
  std::string text;
  bool big_font;
};
// Filled once by CaptureBare before any benchmark runs; BM_BareWin32OpenClose reads only this.
struct BareWindow {
  DWORD style;
  int width, height;
  std::string caption;
  std::vector<BareControl> controls;
  LOGFONTA small_font{}, big_font{};
} g_bare;

const char* BaseOf(const std::string& engine_class) {
  // rfind(prefix, 0) == 0 is a prefix test, so an engine class such as "TslEdit" followed by
  // anything maps to "Edit".
  if (engine_class.rfind("TslEdit", 0) == 0 || engine_class.rfind("TslText", 0) == 0) return "Edit";
  if (engine_class.rfind("TslPrompt", 0) == 0) return "Static";
  if (engine_class.rfind("TslButton", 0) == 0) return "Button";
  return "Static";  // the string class has no base; a static is the nearest system one
}

// Opens the same window the engine benchmark uses and records its outer style and size, caption,
// each control's class, styles, rectangle, id and text, and the two fonts' LOGFONTs. It returns
// false only when the window did not open, and main then exits before any run.
bool CaptureBare() {
  auto w = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  OpenWindow(w.get());
  if (!w->hwnd) return false;
  RECT outer{};
  GetWindowRect(w->hwnd, &outer);
  g_bare.style = static_cast<DWORD>(GetWindowLongPtrA(w->hwnd, GWL_STYLE));
  // The outer rectangle is kept, so the bare top-level window is created at the same outer size.
  g_bare.width = outer.right - outer.left;
  g_bare.height = outer.bottom - outer.top;
  g_bare.caption = w->caption;
  HFONT first = nullptr;
  for (const auto& c : w->Controls()) {
    char cls[64];
    GetClassNameA(c->hwnd, cls, sizeof cls);
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(c->hwnd, WM_GETFONT, 0, 0));
    // The first control's font becomes the small font; any later control with a different handle
    // is marked big and overwrites big_font, so with three or more distinct fonts the last
    // different one is kept.
    if (!first) {
      first = f;
      GetObjectA(f, sizeof g_bare.small_font, &g_bare.small_font);
    }
    if (f != first) GetObjectA(f, sizeof g_bare.big_font, &g_bare.big_font);
    g_bare.controls.push_back({BaseOf(cls), c->style, c->ex_style, c->rect,
                               GetDlgCtrlID(c->hwnd), c->text, f != first});
  }
  CloseWindow(w.get());
  DisposeWindow(std::move(w));
  return true;
}

// Every message goes to DefWindowProcA, so the bare windows add no handling of their own to the
// timing.
LRESULT CALLBACK BareProc(HWND h, UINT m, WPARAM wp, LPARAM lp) noexcept {
  return DefWindowProcA(h, m, wp, lp);
}

void BM_BareWin32OpenClose(benchmark::State& state) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = BareProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Win32 takes a system colour index plus one as a class background brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "BareBenchWindow";
  RegisterClassExA(&wc);
  // The same WNDCLASSEXA is reused for the client class, with only the style and name changed.
  wc.style = CS_HREDRAW | CS_OWNDC;
  wc.lpszClassName = "BareBenchClient";
  RegisterClassExA(&wc);
  for (auto _ : state) {
    // Both fonts are created and deleted inside the loop, so their cost falls in every timed
    // iteration.
    HFONT small = CreateFontIndirectA(&g_bare.small_font);
    HFONT big = CreateFontIndirectA(&g_bare.big_font);
    HWND top = CreateWindowExA(0, "BareBenchWindow", g_bare.caption.c_str(), g_bare.style,
                               CW_USEDEFAULT, CW_USEDEFAULT, g_bare.width, g_bare.height,
                               nullptr, nullptr, instance, nullptr);
    HWND client = CreateWindowExA(0, "BareBenchClient", nullptr,
                                  WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, g_bare.width,
                                  g_bare.height, top, nullptr, instance, nullptr);
    for (const BareControl& c : g_bare.controls) {
      // Each control is a child of the client window, and its id travels in the HMENU argument as
      // Win32 expects for child windows; text is set afterwards, only when non-empty.
      HWND h = CreateWindowExA(c.ex_style, c.base_class.c_str(), "", c.style, c.rect.left,
                               c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top,
                               client, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                               instance, nullptr);
      if (!c.text.empty()) SetWindowTextA(h, c.text.c_str());
      SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(c.big_font ? big : small), FALSE);
    }
    // Destroying the top window also destroys the client and every control beneath it, and the
    // fonts are deleted only after that, once no window still holds them.
    DestroyWindow(top);
    DeleteObject(small);
    DeleteObject(big);
  }
}
BENCHMARK(BM_BareWin32OpenClose)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Both runtimes must be started before CaptureBare, since it opens an engine window.
  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();
  if (!CaptureBare()) {
    std::printf("the window did not open\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  tsl::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The empty suffix names the plain runs and "_median" the aggregate Google Benchmark reports
  // when repetitions are requested; each pair is printed as engine against bare.
  for (const char* suffix : {"", "_median"}) {
    const std::string engine = std::string("BM_EngineOpenClose") + suffix;
    const std::string bare = std::string("BM_BareWin32OpenClose") + suffix;
    reporter.PrintRatio(engine, bare);
  }
  return 0;
}
