// Reading and writing a value of a plain type at any byte address, as record buffers hold
// their fields: no alignment is assumed, and the compiler turns the copy into one move
// where the processor allows it (portable).
#pragma once

#include <cstring>

namespace tsl::core {

template <typename T>
T LoadAs(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void StoreAs(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace tsl::core
