// The installed per-thread value operations.
#include "runtime/core/thread_values.h"

#include <utility>

namespace tsl::core {
namespace {
ThreadValueOps g_ops;
}

ThreadValueOps SetThreadValueOps(const ThreadValueOps& ops) { return std::exchange(g_ops, ops); }
const ThreadValueOps& GetThreadValueOps() { return g_ops; }

}  // namespace tsl::core
