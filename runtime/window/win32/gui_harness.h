// The in-process GUI test harness: starts the runtime and the window engine inside a test
// program, runs work on runtime threads while the main thread pumps (as the frame's thread
// does), pumps to a deadline, snapshots window trees, makes native creation and class
// registration fail on demand, records run-time error reports, and ends a hung test with
// its window tree printed. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <functional>
#include <string>
#include <vector>

namespace tsl::window::win32::testing {

// Initialises the runtime for the test program (main thread record, value state), starts
// the engine (a test that creates controls also starts their kinds), and routes run-time error reports to RecordedReports. Once.
void StartGuiRuntime();

// Reports made since the last TakeReports, as "caption|text".
std::vector<std::string> TakeReports();

// Pumps the calling thread's messages (and releases the threads it started) until `done`
// holds or `timeout_ms` passes. Returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 10000);
void PumpFor(DWORD ms);

// Real input through SendInput, as a user's mouse and keyboard give it: the system
// delivers it to whichever window is under the point or has the focus.
// MouseInput moves to a screen point with `flags` (MOUSEEVENTF_LEFTDOWN, ...); ClickAt
// presses and releases the left button there; KeyInput presses or releases a virtual
// key; PressKey does both; TypeText types characters as the keyboard would.
void MouseInput(POINT screen, DWORD flags);
void ClickAt(POINT screen);
void KeyInput(WORD vk, bool up);
void PressKey(WORD vk);
void TypeText(const char* text);

// A runtime thread (StartThread) with a message loop of its own, on which a test runs
// work: Run hands a job over and pumps the calling thread until the job is done.
class GuiThread {
 public:
  GuiThread();
  ~GuiThread();  // ends the loop and waits for the thread (pumping meanwhile)
  GuiThread(const GuiThread&) = delete;
  GuiThread& operator=(const GuiThread&) = delete;
  // False when the job did not finish within the time.
  bool Run(const std::function<void()>& job, DWORD timeout_ms = 20000);
  // Hands the job over and returns at once; the event is set when it is done (the caller
  // closes it; `job` must outlive it).
  HANDLE RunAsync(const std::function<void()>& job);
  DWORD ThreadId() const { return m_thread_id; }
  bool Started() const { return m_thread_id != 0; }

  struct State;

 private:
  State* m_state;
  DWORD m_thread_id = 0;
};

// One window and everything below it.
struct WindowSnapshot {
  HWND hwnd = nullptr;
  std::string class_name;
  int id = 0;
  DWORD style = 0, ex_style = 0;
  RECT window_rect{};  // screen
  RECT client_rect{};
  std::string text;
  HFONT font = nullptr;   // WM_GETFONT
  LOGFONTA logfont{};     // of that font, zero when none
  DWORD thread_id = 0;
  bool visible = false, enabled = false;
  HWND owner = nullptr;
  std::vector<WindowSnapshot> children;

  // The first descendant (depth first) of a class whose name starts with `prefix` or has
  // this id; null when none.
  const WindowSnapshot* FindId(int child_id) const;
  const WindowSnapshot* FindClassPrefix(const std::string& prefix) const;
  // Every descendant, depth first.
  std::vector<const WindowSnapshot*> All() const;
};
WindowSnapshot Snapshot(HWND hwnd);
// One line per window, indented by depth.
std::string Describe(const WindowSnapshot& s, int depth = 0);
// Every top-level window of this process, described.
std::string DescribeProcessWindows();

// Makes the native window creation fail (with `error` as the last error) for windows of a
// class whose name starts with `class_prefix`, after `skip` such creations succeeded; and
// class registration fail for class names with `register_prefix`. Restored on destruction.
class NativeFailure {
 public:
  struct Plan {
    std::string class_prefix;
    int skip = 0;
    DWORD error = ERROR_NO_MORE_USER_HANDLES;
    std::string register_prefix;
  };
  explicit NativeFailure(Plan plan);
  ~NativeFailure();
  int Failures() const;
};

// Ends the process with the tree of its windows printed when not disarmed in time.
class Watchdog {
 public:
  Watchdog(const char* what, DWORD timeout_ms);
  ~Watchdog();

 private:
  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
};

}  // namespace tsl::window::win32::testing
