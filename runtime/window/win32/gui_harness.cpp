// The in-process GUI test harness. Win32.
#include "runtime/window/win32/gui_harness.h"

#include "runtime/core/error_record.h"
#include "runtime/core/module_table.h"
#include "runtime/core/win32/runtime_init.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/window/win32/window_engine.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tsl::window::win32::testing {
namespace {

using core::ModuleDescriptor;
using core::TlsHeader;

// Declared ahead of its definition so that the thread data below can name the module it belongs to
// in its header; MakeModule fills the module itself further down.
extern ModuleDescriptor g_harness_module;
// The per-thread area the module describes: a TlsHeader followed by one int.
struct HarnessThreadData {
  TlsHeader header;
  int unused;
};
HarnessThreadData g_thread_data = {{core::kUnregisteredSlot, &g_harness_module}, 0};

ModuleDescriptor MakeModule() {
  ModuleDescriptor d{};
  // The initialised range runs from the header to just past the whole struct, and the zero-filled
  // range begins and ends at that same point, so it is empty.
  d.tls_begin = &g_thread_data.header;
  d.tls_init_end = &g_thread_data + 1;
  d.tls_zero_begin = &g_thread_data + 1;
  d.tls_end = &g_thread_data + 1;
  d.is_program = 1;
  d.version = 10000;
  d.build = 12567;
  d.rtl_number = 900;
  d.rtl_signature = core::kRtlSignature;
  return d;
}
ModuleDescriptor g_harness_module = MakeModule();

// Guarded by g_reports_lock; RecordReport appends to it and TakeReports empties it.
std::mutex g_reports_lock;
std::vector<std::string> g_reports;

// Installed as the runtime's report sink. Each report is stored as "caption|text", with a null
// part taken as empty: caption "Error" and a null text give "Error|".
void RecordReport(const char* caption, const char* text) {
  std::lock_guard<std::mutex> hold(g_reports_lock);
  g_reports.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
}

// Posted to a thread rather than a window, so GuiThreadMain tells them apart from window traffic
// by their null hwnd.
constexpr UINT kRunJob = WM_APP + 0x31;
constexpr UINT kQuitLoop = WM_APP + 0x32;

}  // namespace

// call_once makes repeated calls from many tests cheap and harmless. Inside it, the runtime is
// initialised before the report hook is set and the window engine starts.
void StartGuiRuntime() {
  static std::once_flag once;
  std::call_once(once, [] {
    core::win32::RuntimeInit(nullptr, &g_harness_module);
    core::SetRuntimeReport(RecordReport);
    StartWindowEngine();
  });
}

std::vector<std::string> TakeReports() {
  std::lock_guard<std::mutex> hold(g_reports_lock);
  std::vector<std::string> out;
  out.swap(g_reports);
  return out;
}

// Checks `done` before each pass. It pumps every waiting message and then sleeps at most 5 ms or
// until input arrives. Once the timeout has passed it asks `done` one last time, so a condition
// met right at the deadline still counts. The unsigned subtraction keeps the elapsed time right
// across a GetTickCount wrap.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return done();
    if (core::win32::CurrentThreadRecord()) core::win32::ReleaseStartedThreads();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The 1000 ms added to the cap lets the elapsed-time condition end the pump rather than the
// timeout. PumpFor(200) returns once 200 ms have passed, well before the 1200 ms cap.
void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// Absolute input is scaled to 0..65535 across the primary screen. On a 1920-pixel-wide screen, x
// 959 gives MulDiv(959, 65535, 1919) = 32750. MOVE is always added so the pointer reaches the
// point before any button action in `flags` takes effect.
void MouseInput(POINT screen, DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

// Down and up go out as two separate SendInput calls at the same point.
void ClickAt(POINT screen) {
  MouseInput(screen, MOUSEEVENTF_LEFTDOWN);
  MouseInput(screen, MOUSEEVENTF_LEFTUP);
}

void KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

void PressKey(WORD vk) {
  KeyInput(vk, false);
  KeyInput(vk, true);
}

// Each byte goes out as a Unicode down/up pair through wScan, with no virtual key. Bytes are read
// as unsigned, so 0x80..0xFF become the code points of the same number.
void TypeText(const char* text) {
  for (const char* c = text; *c; ++c) {
    INPUT in[2] = {};
    for (INPUT& i : in) {
      i.type = INPUT_KEYBOARD;
      i.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(*c));
      i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
  }
}

// The job hand-over: the starting thread fills `starting` before StartThread; the new
// thread takes it before its starter can start another.
struct GuiThread::State {
  // Manual-reset events. `ready` is set once the new thread has a message queue and has published
  // its id; `ended` is set when its loop exits.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> thread_id{0};
};

namespace {
// Held by the constructor from start until `ready`, so g_starting carries only one State at a
// time. The new thread reads it and clears it.
std::mutex g_start_lock;
GuiThread::State* g_starting = nullptr;

struct Job {
  const std::function<void()>* work;
  HANDLE done;
};

// PeekMessage forces the thread's queue to exist before `ready`, so the thread messages posted
// afterwards are not lost. The loop runs jobs, stops on kQuitLoop or when GetMessage returns 0 or
// -1, and dispatches everything else.
void GuiThreadMain() {
  GuiThread::State* s = g_starting;
  g_starting = nullptr;
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
  s->thread_id.store(GetCurrentThreadId());
  SetEvent(s->ready);
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // The job runs on this thread. Its `done` handle is closed here, but the caller holds a
    // duplicate, so the event stays alive for whoever waits on it.
    if (m.hwnd == nullptr && m.message == kRunJob) {
      auto* job = reinterpret_cast<Job*>(m.lParam);
      (*job->work)();
      SetEvent(job->done);
      CloseHandle(job->done);
      delete job;
      continue;
    }
    if (m.hwnd == nullptr && m.message == kQuitLoop) break;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  SetEvent(s->ended);
}
}  // namespace

// While waiting for `ready`, the caller's own messages are pumped. If StartThread returns 0,
// g_starting is cleared and the constructor returns without reading a thread id.
GuiThread::GuiThread() : m_state(new State) {
  {
    std::lock_guard<std::mutex> hold(g_start_lock);
    g_starting = m_state;
    if (core::win32::StartThread(GuiThreadMain, 0, 0) == 0) {
      g_starting = nullptr;
      return;
    }
    // If this wait times out, thread_id may still read 0, and RunAsync then refuses every job.
    PumpUntil([&] { return WaitForSingleObject(m_state->ready, 0) == WAIT_OBJECT_0; });
  }
  m_thread_id = m_state->thread_id.load();
}

// Asks the loop to quit and pumps until it reports `ended` or the pump times out.
GuiThread::~GuiThread() {
  if (m_thread_id) {
    PostThreadMessageA(m_thread_id, kQuitLoop, 0, 0);
    PumpUntil([&] { return WaitForSingleObject(m_state->ended, 0) == WAIT_OBJECT_0; });
  }
  // The state stays allocated: a thread that did not end in time may still write to it.
  if (!m_thread_id || WaitForSingleObject(m_state->ended, 0) == WAIT_OBJECT_0) {
    CloseHandle(m_state->ready);
    CloseHandle(m_state->ended);
    delete m_state;
  }
}

// The job is passed by pointer, so the std::function must stay alive until the thread has run it.
// The returned handle is a duplicate the caller must close. Returns null when no thread started.
HANDLE GuiThread::RunAsync(const std::function<void()>& job) {
  if (!m_thread_id) return nullptr;
  // The job record lives until the thread has run it; it is freed there.
  auto* j = new Job{&job, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE done = nullptr;
  DuplicateHandle(GetCurrentProcess(), j->done, GetCurrentProcess(), &done, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  PostThreadMessageA(m_thread_id, kRunJob, 0, reinterpret_cast<LPARAM>(j));
  return done;
}

// Pumps the caller's messages while waiting, so a job that sends messages to the caller's windows
// can finish. Returns false when no thread exists or the job did not finish within timeout_ms; in
// the latter case it may still be running.
bool GuiThread::Run(const std::function<void()>& job, DWORD timeout_ms) {
  HANDLE done = RunAsync(job);
  if (!done) return false;
  const bool finished =
      PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, timeout_ms);
  CloseHandle(done);
  return finished;
}

// Searches in the order All() gives and returns the first match; the snapshot itself is never a
// candidate.
const WindowSnapshot* WindowSnapshot::FindId(int child_id) const {
  for (const WindowSnapshot* s : All())
    if (s->id == child_id) return s;
  return nullptr;
}

// An empty prefix matches the first descendant.
const WindowSnapshot* WindowSnapshot::FindClassPrefix(const std::string& prefix) const {
  for (const WindowSnapshot* s : All())
    if (s->class_name.compare(0, prefix.size(), prefix) == 0) return s;
  return nullptr;
}

// Pre-order: each child is followed by all of its descendants before the next child.
std::vector<const WindowSnapshot*> WindowSnapshot::All() const {
  std::vector<const WindowSnapshot*> out;
  for (const WindowSnapshot& c : children) {
    out.push_back(&c);
    for (const WindowSnapshot* d : c.All()) out.push_back(d);
  }
  return out;
}

// Text and font are read through SendMessageTimeout with a 500 ms limit and SMTO_ABORTIFHUNG, so a
// hung window cannot stall the snapshot. Text is capped by the 512-byte buffer. Children are
// gathered recursively in the order GW_HWNDNEXT gives.
WindowSnapshot Snapshot(HWND hwnd) {
  WindowSnapshot s;
  s.hwnd = hwnd;
  char name[256] = "";
  GetClassNameA(hwnd, name, sizeof name);
  s.class_name = name;
  s.id = static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID));
  s.style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  s.ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  GetWindowRect(hwnd, &s.window_rect);
  GetClientRect(hwnd, &s.client_rect);
  char text[512] = "";
  DWORD_PTR got = 0;
  if (SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 500, &got))
    s.text = text;
  DWORD_PTR font = 0;
  if (SendMessageTimeoutA(hwnd, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 500, &font) && font) {
    s.font = reinterpret_cast<HFONT>(font);
    GetObjectA(s.font, sizeof s.logfont, &s.logfont);
  }
  s.thread_id = GetWindowThreadProcessId(hwnd, nullptr);
  s.visible = IsWindowVisible(hwnd) != FALSE;
  s.enabled = IsWindowEnabled(hwnd) != FALSE;
  s.owner = GetWindow(hwnd, GW_OWNER);
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    s.children.push_back(Snapshot(c));
  return s;
}

// One line per window, indented two spaces per depth, with children after their parent; snprintf
// truncates any line past 768 bytes.
std::string Describe(const WindowSnapshot& s, int depth) {
  char line[768];
  std::snprintf(line, sizeof line,
                "%*s%s id=0x%X style=0x%08lX ex=0x%08lX rect=(%ld,%ld,%ld,%ld) tid=%lu %s%s "
                "\"%s\" font=%s/%ld\n",
                depth * 2, "", s.class_name.c_str(), s.id, static_cast<unsigned long>(s.style),
                static_cast<unsigned long>(s.ex_style), s.window_rect.left, s.window_rect.top,
                s.window_rect.right, s.window_rect.bottom,
                static_cast<unsigned long>(s.thread_id), s.visible ? "visible" : "hidden",
                s.enabled ? "" : " disabled", s.text.c_str(), s.logfont.lfFaceName,
                static_cast<long>(s.logfont.lfHeight));
  std::string out = line;
  for (const WindowSnapshot& c : s.children) out += Describe(c, depth + 1);
  return out;
}

namespace {
// Keeps top-level windows owned by this process; returning TRUE lets enumeration go on.
BOOL CALLBACK CollectTop(HWND hwnd, LPARAM out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
  return TRUE;
}
}  // namespace

std::string DescribeProcessWindows() {
  std::vector<HWND> tops;
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&tops));
  std::string out;
  for (HWND h : tops) out += Describe(Snapshot(h));
  return out;
}

namespace {
std::mutex g_failure_lock;
NativeFailure::Plan g_failure;
std::atomic<int> g_failures{0};
std::atomic<int> g_skipped{0};
NativeCalls g_saved;

// An empty prefix never matches, so a plan without one fails nothing. A class passed as an atom (a
// value up to 0xFFFF in the pointer) cannot be compared and never matches.
bool Matches(LPCSTR cls, const std::string& prefix) {
  if (prefix.empty()) return false;
  if (reinterpret_cast<std::uintptr_t>(cls) <= 0xFFFF) return false;  // an atom
  return std::string(cls).compare(0, prefix.size(), prefix) == 0;
}

// The first `skip` matching creations pass through and every later one fails: with skip 2, the
// third and following matching creations fail.
bool ShouldFail(LPCSTR cls) {
  std::lock_guard<std::mutex> hold(g_failure_lock);
  if (!Matches(cls, g_failure.class_prefix)) return false;
  if (g_skipped.load() < g_failure.skip) {
    ++g_skipped;
    return false;
  }
  ++g_failures;
  return true;
}

// On failure it sets the plan's error as the last error and returns null, as the native call does;
// otherwise it forwards to the saved table.
HWND WINAPI FailingCreate(DWORD ex, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx,
                          int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID data) {
  if (ShouldFail(cls)) {
    SetLastError(g_failure.error);
    return nullptr;
  }
  return g_saved.create_window_ex(ex, cls, title, style, x, y, cx, cy, parent, menu, inst, data);
}

HWND WINAPI FailingMdiCreate(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                             HWND parent, HINSTANCE inst, LPARAM data) {
  if (ShouldFail(cls)) {
    SetLastError(g_failure.error);
    return nullptr;
  }
  return g_saved.create_mdi_window(cls, title, style, x, y, cx, cy, parent, inst, data);
}

// Has no skip count: each matching registration fails with 0 and is counted.
ATOM WINAPI FailingRegister(const WNDCLASSEXA* wc) {
  {
    std::lock_guard<std::mutex> hold(g_failure_lock);
    if (Matches(wc->lpszClassName, g_failure.register_prefix)) {
      ++g_failures;
      return 0;
    }
  }
  return g_saved.register_class_ex(wc);
}
}  // namespace

// Resets both counters, saves the current Native() table in g_saved (which holds a single table)
// and installs the failing wrappers; the destructor puts the saved table back and clears the plan.
NativeFailure::NativeFailure(Plan plan) {
  {
    std::lock_guard<std::mutex> hold(g_failure_lock);
    g_failure = std::move(plan);
  }
  g_failures = 0;
  g_skipped = 0;
  g_saved = Native();
  Native() = {FailingCreate, FailingMdiCreate, FailingRegister};
}

NativeFailure::~NativeFailure() {
  Native() = g_saved;
  std::lock_guard<std::mutex> hold(g_failure_lock);
  g_failure = {};
}

int NativeFailure::Failures() const { return g_failures.load(); }

namespace {
// Owned by the watchdog thread, which deletes it. `what` is copied into a std::string, so the
// caller's text need not outlive the constructor.
struct WatchdogArgs {
  std::string what;
  DWORD timeout;
  HANDLE stop;
};
// If `stop` is not set within the timeout, it prints the process's window tree to stderr and ends
// the process with exit code 3.
DWORD WINAPI WatchdogMain(void* p) {
  auto* a = static_cast<WatchdogArgs*>(p);
  if (WaitForSingleObject(a->stop, a->timeout) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "WATCHDOG: %s did not finish in %lu ms; windows of the process:\n%s",
                 a->what.c_str(), static_cast<unsigned long>(a->timeout),
                 DescribeProcessWindows().c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  delete a;
  return 0;
}
}  // namespace

// Arms at construction. The destructor sets `stop` and waits for the thread, so a test that
// finishes in time disarms it.
Watchdog::Watchdog(const char* what, DWORD timeout_ms) {
  m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto* a = new WatchdogArgs{what ? what : "test", timeout_ms, m_stop};
  m_thread = CreateThread(nullptr, 0, WatchdogMain, a, 0, nullptr);
}

Watchdog::~Watchdog() {
  SetEvent(m_stop);
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  CloseHandle(m_stop);
}

}  // namespace tsl::window::win32::testing
