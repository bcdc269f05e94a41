// Lock holds abandoned by a fault: the guard frame's unwinding releases the holds taken
// inside it, before it rolls back the transactions opened inside it (whose ROLLBACK takes
// the driver lock again), and leaves holds taken outside it alone.
#include "runtime/core/fault_safe_lock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <new>

#include "runtime/core/thread_end.h"
#include "runtime/files/file_call.h"

namespace tsl::files {
namespace {

std::mutex g_driver_lock;
int g_rollbacks = 0;
bool g_free_at_rollback = false;

int32_t LockCheckingDriver(Opcode op, FileBlock&, CallArgs&) {
  if (op == Opcode::kROLLBACK) {
    ++g_rollbacks;
    g_free_at_rollback = g_driver_lock.try_lock();
    if (g_free_at_rollback) g_driver_lock.unlock();
  }
  return 0;
}

bool IsFree(std::mutex& m) {
  if (!m.try_lock()) return false;
  m.unlock();
  return true;
}

TEST(FaultSafeLock, AHoldEndsWithItsScope) {
  {
    core::FaultSafeLock hold(g_driver_lock);
    EXPECT_EQ(core::FaultSafeLocksHeld(), 1);
    EXPECT_FALSE(IsFree(g_driver_lock));
  }
  EXPECT_EQ(core::FaultSafeLocksHeld(), 0);
  EXPECT_TRUE(IsFree(g_driver_lock));
}

// What a guard frame does when a fault abandons the code run since its entry: the holds
// made there never see their destructors, and the frame's unwinding frees them.
TEST(FaultSafeLock, AGuardFramesUnwindingReleasesTheHoldsItAbandons) {
  std::mutex outside, cache;
  core::FaultSafeLock before_the_frame(outside);

  std::size_t marks[core::kMaxFrameStacks];
  const int count = core::MarkFrameStacks(marks);
  FileBlock file;
  file.driver = &LockCheckingDriver;
  TransactionRecord record{false, &file, 0x42, true, true, false};
  BeginTransaction({&record});
  alignas(core::FaultSafeLock) unsigned char abandoned[2][sizeof(core::FaultSafeLock)];
  new (abandoned[0]) core::FaultSafeLock(g_driver_lock);  // never destroyed, as after a fault
  new (abandoned[1]) core::FaultSafeLock(cache);
  EXPECT_EQ(core::FaultSafeLocksHeld(), 3);

  g_rollbacks = 0;
  core::UnwindFrameStacks(marks, count);
  EXPECT_EQ(core::FaultSafeLocksHeld(), 1);
  EXPECT_TRUE(IsFree(g_driver_lock));
  EXPECT_TRUE(IsFree(cache));
  EXPECT_FALSE(IsFree(outside)) << "taken before the frame: not the frame's to release";
  EXPECT_EQ(g_rollbacks, 1) << "the transaction opened inside the frame is rolled back";
  EXPECT_TRUE(g_free_at_rollback) << "after the locks are free, or its ROLLBACK would wait";
  EXPECT_FALSE(record.taking_part);
}

}  // namespace
}  // namespace tsl::files
