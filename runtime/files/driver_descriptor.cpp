// The questions asked of a driver descriptor's lists (portable).
#include "runtime/files/driver_descriptor.h"

namespace tsl::files {

bool DriverSupportsOpcode(const DriverDescriptor& d, Opcode op) {
  const uint8_t n = d.lists[0];
  for (uint8_t i = 1; i <= n; ++i)
    if (d.lists[i] == static_cast<int32_t>(op)) return true;
  return false;
}

bool DriverSupportsType(const DriverDescriptor& d, int32_t type) {
  const uint8_t* types = d.lists + 1 + d.lists[0];
  for (uint8_t i = 1; i <= types[0]; ++i)
    if (types[i] == type) return true;
  return false;
}

}  // namespace tsl::files
