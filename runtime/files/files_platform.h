// The few operating-system services of the file layer besides files (portable seam): the
// process id for log prefixes, debugger output, and the driver's warning box. One
// implementation for Win32 (win32/files_platform_win32.cpp), one for the host.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsl::files::platform {

uint32_t ProcessId();
void DebugOutput(std::string_view line);
void WarningBox(const char* text, const char* caption);

}  // namespace tsl::files::platform
