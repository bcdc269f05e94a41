// The truth value of a menu item's bound variable: read and written in the variable's own
// type (integers, reals, strings). Portable.
#pragma once

#include <cstdint>
#include <optional>

namespace tsl::window {

// Reads the variable as a truth value: non-zero numbers, and strings other than blank or
// "0", are true. Nullopt for a type that holds no truth (groups, queues, decimals).
std::optional<bool> LoadTruth(const void* address, std::uint8_t type, std::uint32_t size);
// Writes 1 or 0 in the variable's type: a string gets "1" or "0" padded with spaces, a
// CSTRING ends with a NUL within `size`, a PSTRING starts with its length. False for a type
// that holds no truth (nothing is written).
bool StoreTruth(void* address, std::uint8_t type, std::uint32_t size, bool value);

}  // namespace tsl::window
