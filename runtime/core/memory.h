// The runtime allocator: blocks handed between the value stack and its callers (owned
// string entries, popped temporaries) come from here and go back here. Portable.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace tsl::core {

// Null when there is no memory. RuntimeFree accepts null.
inline void* RuntimeAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
inline void RuntimeFree(void* block) { std::free(block); }

}  // namespace tsl::core
