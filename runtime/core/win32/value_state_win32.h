// Hangs the value stacks and error record off the thread records. Win32.
#pragma once

namespace tsl::core::win32 {

// Installs the value-state operations for the thread layer and routes the per-thread
// accessor to the current thread record. Called once during static initialisation.
void InstallValueState();

}  // namespace tsl::core::win32
