// The list control over a queue of 100,000 records (two strings and a number, each shown
// through a picture) against two baselines measured in the same run: a report list view
// with LVS_OWNERDATA whose LVN_GETDISPINFO formats the same texts, and a list box filled
// with LB_ADDSTRING after LB_INITSTORAGE. Three figures: binding and the first paint, 100
// PageDown paints, adding the records one by one with a refresh every 1,000. Win32, run
// under Wine; the ratios against the list view are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/win32/ratio_reporter.h"
#include "runtime/controls/edit_picture.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <commctrl.h>

namespace {

using namespace tsl::window::win32;
using tsl::controls::PictureEditor;

// One refresh per 1,000 adds gives 100 refreshes over the 100,000 records.
constexpr int kRecords = 100000;
constexpr int kRefreshEvery = 1000;
constexpr int kPageDowns = 100;
// The list area is 600 x 400. Both the engine's window and the baselines' host are sized 40 x 60
// larger, so every list gets the same room.
constexpr int kWidth = 600, kHeight = 400;

#pragma pack(push, 1)
struct Record {
  char name[30];
  char city[20];
  double amount;
};
#pragma pack(pop)

std::vector<uint8_t> g_layout;
tsl::core::Queue* g_queue = nullptr;
// Handed to the window with the queue's address in OpenList.
char g_chosen[30];
// The array is filled separately (FillPlain or push_back), so the engine's queue and the baselines
// never share storage.
std::vector<Record> g_plain;  // the baselines' data: the same records in an array
// The pictures every cell goes through, the same for the engine's list and both baselines, so all
// three show identical texts.
const PictureEditor g_name("@s30"), g_city("@s20"), g_amount("@n12.2");

// The record is blank-filled first and the texts copied without their terminator, so fields are
// space-padded. For i = 42 this gives "Name 000042", "City 42" and amount 52.5.
Record MakeRecord(int i) {
  Record r;
  std::memset(&r, ' ', sizeof r);
  char text[32];
  const int n = std::snprintf(text, sizeof text, "Name %06d", i);
  std::memcpy(r.name, text, static_cast<size_t>(n));
  const int m = std::snprintf(text, sizeof text, "City %d", i % 100);
  std::memcpy(r.city, text, static_cast<size_t>(m));
  r.amount = i * 1.25;
  return r;
}

std::string AmountText(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", x);
  return g_amount.Format(text);
}

// The three cells as the list shows them.
std::string Cell(const Record& r, int column) {
  switch (column) {
    case 0: return g_name.Format(std::string(r.name, sizeof r.name));
    case 1: return g_city.Format(std::string(r.city, sizeof r.city));
    default: return AmountText(r.amount);
  }
}

// The queue is emptied with QueueFree, then each record is copied into the queue's buffer and
// added. A count of 0 leaves only the QueueFree.
void FillQueue(int count) {
  tsl::core::QueueFree(g_queue);
  for (int i = 0; i < count; ++i) {
    const Record r = MakeRecord(i);
    std::memcpy(tsl::core::QueueBuffer(g_queue), &r, sizeof r);
    tsl::core::QueueAdd(g_queue);
  }
}

void Paint(HWND hwnd) {
  // Invalidates the window and all its children and paints them before returning (RDW_UPDATENOW),
  // so the paint falls inside the timed region.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// --- the engine's list -----------------------------------------------------------------

std::unique_ptr<Window> OpenList(HWND* list) {
  // If the window does not open, it is returned with *list untouched. Callers start list at
  // nullptr and test it.
  auto w = DeclareWindow("LISTBENCH", "W$LIST", {g_chosen, &g_queue});
  OpenWindow(w.get());
  if (!w->hwnd) return w;
  // The window is resized to 640 x 460, the host size the baselines use, and shown without taking
  // activation.
  SetWindowPos(w->hwnd, nullptr, 0, 0, kWidth + 40, kHeight + 60, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
  *list = w->ControlByFeq(1)->hwnd;
  return w;
}

void BM_EngineBindAndFirstPaint(benchmark::State& state) {
  // The queue is filled once, outside the timed loop. Each iteration then times opening, the first
  // paint and closing.
  FillQueue(kRecords);
  for (auto _ : state) {
    HWND list = nullptr;
    auto w = OpenList(&list);
    if (!list) {
      state.SkipWithError("the window did not open");
      break;
    }
    Paint(w->hwnd);
    CloseWindow(w.get());
  }
}

// The same window over an empty queue: what the window open and the first paint cost
// without rows, to tell the list's own share of the first figure.
void BM_EngineOpenEmptyList(benchmark::State& state) {
  // Queue emptied once; each iteration otherwise matches BM_EngineBindAndFirstPaint.
  FillQueue(0);
  for (auto _ : state) {
    HWND list = nullptr;
    auto w = OpenList(&list);
    if (!list) {
      state.SkipWithError("the window did not open");
      break;
    }
    Paint(w->hwnd);
    CloseWindow(w.get());
  }
}

void BM_EnginePageDowns(benchmark::State& state) {
  FillQueue(kRecords);
  HWND list = nullptr;
  // Opening, focus and the first paint happen before the loop and are not timed.
  auto w = OpenList(&list);
  if (!list) {
    state.SkipWithError("the window did not open");
    return;
  }
  SetFocus(list);
  Paint(w->hwnd);
  for (auto _ : state) {
    // VK_HOME at the start of every iteration makes each one page the same 100 screens from the
    // top. The lParam of 1 is the repeat count.
    SendMessageA(list, WM_KEYDOWN, VK_HOME, 1);
    for (int i = 0; i < kPageDowns; ++i) {
      SendMessageA(list, WM_KEYDOWN, VK_NEXT, 1);
      // The pending invalid area is painted at once, so each page's paint is counted instead of
      // merged with the next.
      UpdateWindow(list);
    }
  }
  CloseWindow(w.get());
}

void BM_EngineAddWithRefresh(benchmark::State& state) {
  for (auto _ : state) {
    // Emptying and reopening happen inside the loop, so they are part of the single timed
    // iteration.
    FillQueue(0);
    HWND list = nullptr;
    auto w = OpenList(&list);
    if (!list) {
      state.SkipWithError("the window did not open");
      break;
    }
    for (int i = 0; i < kRecords; ++i) {
      const Record r = MakeRecord(i);
      std::memcpy(tsl::core::QueueBuffer(g_queue), &r, sizeof r);
      tsl::core::QueueAdd(g_queue);
      // After every 1,000th add (i = 999, 1999, …) Display runs and then the list is painted.
      if ((i + 1) % kRefreshEvery == 0) {
        Display();
        UpdateWindow(list);
      }
    }
    CloseWindow(w.get());
  }
}

// --- the baselines ---------------------------------------------------------------------

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  // Only text requests from the list view are answered here. A row outside g_plain gives an empty
  // text.
  if (message == WM_NOTIFY) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(lp);
    if (info->hdr.code == LVN_GETDISPINFOA && (info->item.mask & LVIF_TEXT)) {
      // The string is static, so its capacity is kept between requests instead of being allocated
      // per cell.
      static std::string text;
      const int row = info->item.iItem;
      text = row >= 0 && static_cast<size_t>(row) < g_plain.size()
                 ? Cell(g_plain[static_cast<size_t>(row)], info->item.iSubItem)
                 : std::string();
      // The copy is cut to cchTextMax characters including the terminator.
      lstrcpynA(info->item.pszText, text.c_str(), info->item.cchTextMax);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

HWND MakeHost() {
  // The class is registered once. Each MakeHost call creates a new 640 x 460 top-level host from
  // it.
  static const ATOM atom = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = HostProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ListBenchHost";
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    return RegisterClassA(&c);
  }();
  (void)atom;
  HWND host = CreateWindowExA(0, "ListBenchHost", "Baseline", WS_OVERLAPPEDWINDOW, 0, 0,
                              kWidth + 40, kHeight + 60, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ShowWindow(host, SW_SHOWNOACTIVATE);
  return host;
}

HWND MakeListView(HWND host, int count) {
  // LVS_OWNERDATA means the view stores no items. It keeps only the count and asks the host for
  // each visible cell through LVN_GETDISPINFO when painting.
  HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA,
                            0, 0, kWidth, kHeight, host, nullptr, GetModuleHandleA(nullptr), nullptr);
  const struct {
    const char* title;
    int width;
    int format;
  } columns[] = {{"Name", 240, LVCFMT_LEFT}, {"City", 160, LVCFMT_LEFT}, {"Amount", 120, LVCFMT_RIGHT}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.pszText = const_cast<char*>(columns[i].title);
    c.cx = columns[i].width;
    c.fmt = columns[i].format;
    SendMessageA(lv, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
  // This count is all the binding amounts to. For the add figure it starts at 0 and grows later.
  SendMessageA(lv, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
  return lv;
}

HWND MakeListBox(HWND host, int count) {
  HWND lb = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT |
                                                  LBS_USETABSTOPS,
                            0, 0, kWidth, kHeight, host, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Reserves count items and count * 80 bytes of string storage before adding: 8,000,000 bytes for
  // 100,000 records. A count of 0 reserves nothing.
  SendMessageA(lb, LB_INITSTORAGE, static_cast<WPARAM>(count), static_cast<LPARAM>(count) * 80);
  for (int i = 0; i < count; ++i) {
    const Record& r = g_plain[static_cast<size_t>(i)];
    // The three cells are joined by tabs; LBS_USETABSTOPS lays them out as columns.
    const std::string line = Cell(r, 0) + "\t" + Cell(r, 1) + "\t" + Cell(r, 2);
    SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  return lb;
}

void FillPlain(int count) {
  g_plain.clear();
  g_plain.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) g_plain.push_back(MakeRecord(i));
}

// Each iteration creates a new host and list view and destroys them. DestroyWindow on the host
// also destroys the child list.
void BM_OwnerDataBindAndFirstPaint(benchmark::State& state) {
  FillPlain(kRecords);
  for (auto _ : state) {
    HWND host = MakeHost();
    MakeListView(host, kRecords);
    Paint(host);
    DestroyWindow(host);
  }
}

// Every iteration formats and adds all 100,000 strings. The benchmark is registered for a single
// iteration.
void BM_ListBoxBindAndFirstPaint(benchmark::State& state) {
  FillPlain(kRecords);
  for (auto _ : state) {
    HWND host = MakeHost();
    MakeListBox(host, kRecords);
    Paint(host);
    DestroyWindow(host);
  }
}

void BM_OwnerDataPageDowns(benchmark::State& state) {
  FillPlain(kRecords);
  HWND host = MakeHost();
  HWND lv = MakeListView(host, kRecords);
  SetFocus(lv);
  Paint(host);
  for (auto _ : state) {
    SendMessageA(lv, WM_KEYDOWN, VK_HOME, 1);
    for (int i = 0; i < kPageDowns; ++i) {
      SendMessageA(lv, WM_KEYDOWN, VK_NEXT, 1);
      UpdateWindow(lv);
    }
  }
  DestroyWindow(host);
}

void BM_ListBoxPageDowns(benchmark::State& state) {
  FillPlain(kRecords);
  HWND host = MakeHost();
  HWND lb = MakeListBox(host, kRecords);
  SetFocus(lb);
  // Selects row 0 so PageDown moves the selection from a known start.
  SendMessageA(lb, LB_SETCURSEL, 0, 0);
  Paint(host);
  for (auto _ : state) {
    SendMessageA(lb, WM_KEYDOWN, VK_HOME, 1);
    for (int i = 0; i < kPageDowns; ++i) {
      SendMessageA(lb, WM_KEYDOWN, VK_NEXT, 1);
      UpdateWindow(lb);
    }
  }
  DestroyWindow(host);
}

void BM_OwnerDataAddWithRefresh(benchmark::State& state) {
  for (auto _ : state) {
    g_plain.clear();
    HWND host = MakeHost();
    HWND lv = MakeListView(host, 0);
    for (int i = 0; i < kRecords; ++i) {
      g_plain.push_back(MakeRecord(i));
      if ((i + 1) % kRefreshEvery == 0) {
        // The count grows to the records added so far. LVSICF_NOSCROLL keeps the scroll position
        // where it is.
        SendMessageA(lv, LVM_SETITEMCOUNT, g_plain.size(), LVSICF_NOSCROLL);
        UpdateWindow(lv);
      }
    }
    DestroyWindow(host);
  }
}

void BM_ListBoxAddWithRefresh(benchmark::State& state) {
  for (auto _ : state) {
    g_plain.clear();
    HWND host = MakeHost();
    HWND lb = MakeListBox(host, 0);
    // MakeListBox was given a count of 0, so storage for all 100,000 strings is reserved here.
    SendMessageA(lb, LB_INITSTORAGE, kRecords, static_cast<LPARAM>(kRecords) * 80);
    for (int i = 0; i < kRecords; ++i) {
      g_plain.push_back(MakeRecord(i));
      const Record& r = g_plain.back();
      const std::string line = Cell(r, 0) + "\t" + Cell(r, 1) + "\t" + Cell(r, 2);
      SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      // The strings are already in the box; only the repaint happens at the refresh points.
      if ((i + 1) % kRefreshEvery == 0) UpdateWindow(lb);
    }
    DestroyWindow(host);
  }
}

// Benchmarks run in this order. Iterations(n) adds "/iterations:n" to each name, which is why main
// looks up both forms.
BENCHMARK(BM_EngineBindAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineOpenEmptyList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OwnerDataBindAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListBoxBindAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EnginePageDowns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OwnerDataPageDowns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListBoxPageDowns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineAddWithRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OwnerDataAddWithRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListBoxAddWithRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();
  // The list view class must be registered before any WC_LISTVIEWA window can be created.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  tsl::core::LayoutBuilder b;
  // Field sizes 30 and 20 plus a real match Record's packed layout.
  b.Add(tsl::core::TypeCode::kString, "NAME", tsl::core::FieldShape().Size(30))
      .Add(tsl::core::TypeCode::kString, "CITY", tsl::core::FieldShape().Size(20))
      .Add(tsl::core::TypeCode::kReal, "AMOUNT");
  g_layout = b.Build();
  // One queue is shared by every engine benchmark; FillQueue refills it.
  g_queue = tsl::core::QueueNew(g_layout.data());
  if (!g_queue) {
    std::printf("no queue\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  tsl::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // For each figure, the engine's list and the list box are divided by the owner-data list view.
  // Each name is tried first with "/iterations:5", then with "/iterations:1".
  // BM_EngineOpenEmptyList is left out of the ratios.
  for (const char* figure : {"BindAndFirstPaint", "PageDowns", "AddWithRefresh"}) {
    const std::string base = std::string("BM_OwnerData") + figure;
    for (const char* other : {"BM_Engine", "BM_ListBox"}) {
      const std::string name = std::string(other) + figure;
      reporter.PrintRatio(name, {name + "/iterations:5", name + "/iterations:1"}, base,
                          {base + "/iterations:5", base + "/iterations:1"});
    }
  }
  tsl::core::QueueDispose(g_queue);
  return 0;
}
