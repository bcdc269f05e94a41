// The installed per-thread value operations.
#include "runtime/core/thread_values.h"

namespace tsl::core {
namespace {
ThreadValueOps g_ops;
}

void SetThreadValueOps(const ThreadValueOps& ops) { g_ops = ops; }
const ThreadValueOps& GetThreadValueOps() { return g_ops; }

}  // namespace tsl::core
