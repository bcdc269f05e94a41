// Dependent windows and the quit notification. Win32.
#include "runtime/window/win32/dependent_windows.h"

#include "runtime/window/win32/window_engine.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace tsl::window::win32 {
namespace {

// g_lock guards g_dependents, which maps a window to the handles told when it quits. An entry is
// removed once its list empties, so DependentCount answers 0 for it.
std::mutex g_lock;
std::map<const Window*, std::vector<HWND>> g_dependents;

}  // namespace

// A null handle is ignored, and a handle already listed is not added twice.
void AddDependentWindow(const Window& on, HWND dependent) {
  if (!dependent) return;
  std::lock_guard<std::mutex> hold(g_lock);
  auto& list = g_dependents[&on];
  if (std::find(list.begin(), list.end(), dependent) == list.end()) list.push_back(dependent);
}

void RemoveDependentWindow(const Window& on, HWND dependent) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_dependents.find(&on);
  if (it == g_dependents.end()) return;
  std::erase(it->second, dependent);
  if (it->second.empty()) g_dependents.erase(it);
}

std::size_t DependentCount(const Window& on) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_dependents.find(&on);
  return it == g_dependents.end() ? 0 : it->second.size();
}

void NotifyDependents(const Window& w) {
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_dependents.find(&w);
    if (it == g_dependents.end()) return;
    // The list is taken out under the lock and posted to after the lock is released; because the
    // entry is erased, a second call notifies no one.
    list.swap(it->second);
    g_dependents.erase(it);
  }
  // IsWindow skips handles destroyed since they were added.
  for (HWND h : list)
    if (IsWindow(h)) PostMessageA(h, kQueryQuit, 0, 0);
}

// Drops w's own list and, when w has a handle, removes that handle from every other window's list,
// erasing any list left empty.
void ForgetDependencies(const Window& w) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_dependents.erase(&w);
  if (!w.hwnd) return;
  for (auto it = g_dependents.begin(); it != g_dependents.end();) {
    std::erase(it->second, w.hwnd);
    it = it->second.empty() ? g_dependents.erase(it) : std::next(it);
  }
}

}  // namespace tsl::window::win32
