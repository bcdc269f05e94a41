// The few operating-system services of the file layer besides files (portable seam): the
// process and thread numbers for log prefixes, debugger output, and the driver's warning box. One
// implementation for Win32 (win32/files_platform_win32.cpp), one for the host.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsl::files::platform {

uint32_t ProcessId();
// The runtime's number of the calling thread (the main thread is 1), as log prefixes show
// it; 0 for a thread the runtime does not know.
uint32_t ThreadNumber();
void DebugOutput(std::string_view line);
void WarningBox(const char* text, const char* caption);
// Converts text in place between the OEM and the ANSI code page (files with the OEM
// attribute). Where there are no code pages the text stays as it is.
void OemToAnsiText(char* text, uint32_t length);
void AnsiToOemText(char* text, uint32_t length);

}  // namespace tsl::files::platform
