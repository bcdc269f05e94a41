// The static record that identifies a file driver and states its limits, and the questions
// the file layer asks of it (portable). Every driver has one; the generic layer (properties,
// SEND "REGISTER") reads it without knowing which driver it belongs to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/files/file_block.h"
#include "runtime/files/opcodes.h"

namespace tsl::files {

struct DriverDescriptor {
  char name[21];
  char library[13];
  char notice[45];
  char description[27];
  DriverEntry entry;
  uint32_t capabilities;
  uint32_t limits[5];
  uint32_t field_entry_size, key_entry_size, memo_entry_size;
  uint32_t instance_size;
  const uint8_t* lists;  // counted opcodes, then counted type codes
  char second_library[13];
};

// The descriptor's lists from a driver's supported operations and type codes: a count and
// the operation numbers, then a count and the type codes.
template <size_t N, size_t M>
constexpr std::array<uint8_t, N + M + 2> DriverLists(const Opcode (&ops)[N],
                                                     const uint8_t (&types)[M]) {
  static_assert(N < 256 && M < 256, "each list is counted in one byte");
  std::array<uint8_t, N + M + 2> lists{};
  size_t i = 0;
  lists[i++] = static_cast<uint8_t>(N);
  for (const Opcode op : ops) lists[i++] = static_cast<uint8_t>(op);
  lists[i++] = static_cast<uint8_t>(M);
  for (const uint8_t type : types) lists[i++] = type;
  return lists;
}

bool DriverSupportsOpcode(const DriverDescriptor& d, Opcode op);
bool DriverSupportsType(const DriverDescriptor& d, int32_t type);

}  // namespace tsl::files
