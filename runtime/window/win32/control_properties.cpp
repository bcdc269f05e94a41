// The table of control kinds' property handlers. Win32.
#include "runtime/window/win32/control_properties.h"

#include <array>
#include <mutex>

namespace tsl::window::win32 {
namespace {

// Written at start-up, read by every thread afterwards; the mutex keeps a late
// registration from tearing an entry another thread is copying.
std::mutex g_mutex;
std::array<KindProperties, 256> g_kinds{};

}  // namespace

KindProperties RegisterKindProperties(std::uint8_t kind, KindProperties handlers) {
  std::lock_guard lock(g_mutex);
  KindProperties previous = g_kinds[kind];
  g_kinds[kind] = handlers;
  return previous;
}

KindProperties KindPropertiesOf(std::uint8_t kind) {
  std::lock_guard lock(g_mutex);
  return g_kinds[kind];
}

}  // namespace tsl::window::win32
