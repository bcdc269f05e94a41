// The runtime allocator: blocks handed between the value stack and its callers (owned
// string entries, popped temporaries) come from here and go back here. Portable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace tsl::core {

// Null when there is no memory. RuntimeFree accepts null.
inline void* RuntimeAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
inline void RuntimeFree(void* block) { std::free(block); }

// Objects of the framework classes: ordinary C++ construction, whose member
// initialisers give text fields blanks, numbers zero and references none. Null when
// there is no memory. DisposeObject accepts null.
template <typename T, typename... Args>
T* CreateObject(Args&&... args) {
  return new (std::nothrow) T(std::forward<Args>(args)...);
}
template <typename T>
void DisposeObject(T* object) {
  delete object;
}

}  // namespace tsl::core
