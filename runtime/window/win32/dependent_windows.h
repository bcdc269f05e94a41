// Windows that depend on another window (a TOOLBOX window on its owner, or any window a
// caller registers): when that window closes, each dependent still there is posted the quit
// notification, and quits (closes) on its own thread. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstddef>

namespace tsl::window::win32 {

class Window;

// Registers `dependent` (a native window, of any thread) as dependent on `on`; once per
// pair. Any thread.
void AddDependentWindow(const Window& on, HWND dependent);
void RemoveDependentWindow(const Window& on, HWND dependent);
// The windows registered on `on` now.
std::size_t DependentCount(const Window& on);

// Posts the quit notification to every dependent of `w` that still exists, then forgets
// them. Posted, never sent: the closing thread holds the close lock, and a dependent on a
// thread that waits for that lock would otherwise never answer.
void NotifyDependents(const Window& w);
// Forgets `w` on both sides: its own dependents and its place in other windows' lists.
void ForgetDependencies(const Window& w);

}  // namespace tsl::window::win32
