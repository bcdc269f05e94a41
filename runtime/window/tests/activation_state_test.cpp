// The process-wide activation state: held per thread, re-entrant on its holder, refused
// to other threads (also on another OS thread) until the holder's last Release.
#include "runtime/window/activation_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace tsl::window {
namespace {

TEST(ActivationState, OnlyOtherThreadsAreRefusedUntilTheLastRelease) {
  ActivationState s;
  EXPECT_FALSE(s.HeldByOther(1));
  EXPECT_FALSE(s.TryHold(0)) << "no thread";
  ASSERT_TRUE(s.TryHold(1));
  ASSERT_TRUE(s.TryHold(1));  // the holder takes it again
  EXPECT_FALSE(s.HeldByOther(1));
  EXPECT_TRUE(s.HeldByOther(2));
  EXPECT_FALSE(s.TryHold(2));
  s.Release(2);  // not the holder: nothing changes
  EXPECT_TRUE(s.HeldByOther(2));
  s.Release(1);
  EXPECT_FALSE(s.TryHold(2)) << "one hold is still open";
  s.Release(1);
  EXPECT_FALSE(s.HeldByOther(2));
  s.Release(1);  // one too many: stays free, and does not count as a hold later
  ASSERT_TRUE(s.TryHold(2));
  EXPECT_TRUE(s.HeldByOther(1));
  s.Release(2);
  EXPECT_FALSE(s.HeldByOther(1));
}

TEST(ActivationState, TheOneStateIsSharedByTheProcessThreads) {
  ActivationState& s = ProcessActivation();
  ASSERT_TRUE(s.TryHold(7));
  bool taken = true, held = false;
  std::thread other([&] {
    taken = ProcessActivation().TryHold(8);
    held = ProcessActivation().HeldByOther(8);
  });
  other.join();
  s.Release(7);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(held);
  EXPECT_FALSE(s.HeldByOther(8));
}

}  // namespace
}  // namespace tsl::window
