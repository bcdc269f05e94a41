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
// Converts text in place between the OEM and the ANSI code page (files with the OEM
// attribute). Where there are no code pages the text stays as it is.
void OemToAnsiText(char* text, uint32_t length);
void AnsiToOemText(char* text, uint32_t length);

}  // namespace tsl::files::platform
