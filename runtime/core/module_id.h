// A loaded module (the executable or a DLL) as the portable layers name it: the module
// handle's value on Windows, any distinct non-zero value in tests. Portable.
#pragma once

#include <cstdint>

namespace tsl::core {

using ModuleId = std::uintptr_t;
inline constexpr ModuleId kNoModule = 0;

}  // namespace tsl::core
