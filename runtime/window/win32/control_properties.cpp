// The table of control kinds' property handlers. Win32.
#include "runtime/window/win32/control_properties.h"

#include <array>
#include <atomic>
#include <mutex>

namespace tsl::window::win32 {
namespace {

// Written at start-up and read on every property request of a control, from any thread:
// each entry is an immutable block published through an atomic pointer, so readers take
// no lock. Replaced blocks are kept (registrations are few and made once).
std::mutex g_mutex;
std::array<std::atomic<const KindProperties*>, 256> g_kinds{};

}  // namespace

KindProperties RegisterKindProperties(std::uint8_t kind, KindProperties handlers) {
  std::lock_guard lock(g_mutex);
  const KindProperties* previous = g_kinds[kind].load(std::memory_order_acquire);
  g_kinds[kind].store(new KindProperties(handlers), std::memory_order_release);
  return previous ? *previous : KindProperties{};
}

KindProperties KindPropertiesOf(std::uint8_t kind) {
  const KindProperties* k = g_kinds[kind].load(std::memory_order_acquire);
  return k ? *k : KindProperties{};
}

}  // namespace tsl::window::win32
