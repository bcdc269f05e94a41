// Names and stack listings of processor faults a guard frame took, and the fault guard
// the portable layers use (fault_guard.h). Win32.
#pragma once

#include <string>

#include "runtime/core/win32/guard_frame.h"

namespace tsl::core::win32 {

// The name a file error code gives a fault: "Access Violation", "Page Fault", "No Memory",
// "Illegal Instruction", "Privileged Instruction", "Stack Overflow", and "General
// Protection Violation" for any other.
const char* FaultName(DWORD exception_code);

// One line "%08X  %08X  %04X:%08X %s\r\n" per step of the failure's frame chain: the
// address, the frame pointer, the number (from 1) of the module section that holds the
// address, the address's offset in it, and the module's file name (0, 0 and empty when
// no section of a module holds it).
std::string StackListing(const GuardFailure& failure);

}  // namespace tsl::core::win32
