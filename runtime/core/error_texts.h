// The built-in table of numbered error texts and the fallbacks for run-time faults.
// Portable.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::core {

// The built-in string-table text of a number (the texts the program's string table
// holds); false for a gap.
bool BuiltinErrorText(std::uint32_t number, std::string& out);

// The fallback for the fault numbers 401, 402 and 404 to 409; null for others.
const char* FaultFallbackText(std::int32_t number);

}  // namespace tsl::core
