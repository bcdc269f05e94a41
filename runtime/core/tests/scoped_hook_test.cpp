// Scoped hooks put back what they replaced, for plain setters and for keyed tables.
#include "runtime/core/scoped_hook.h"

#include <gtest/gtest.h>

namespace {

using Hook = int (*)();
int One() { return 1; }
int Two() { return 2; }

Hook g_single = nullptr;
// Stores the new hook and hands back the one it displaced, which is the shape ScopedHook needs to
// put the old hook back.
Hook SetSingle(Hook h) { return std::exchange(g_single, h); }

Hook g_table[4] = {};
// The keyed form takes the key first, and the key must stay within the four slots of g_table.
Hook SetKeyed(int key, Hook h) { return std::exchange(g_table[key], h); }

TEST(ScopedHook, PutsBackThePlainHookItReplaced) {
  g_single = &One;
  {
    tsl::core::ScopedHook<&SetSingle> scope(&Two);
    EXPECT_EQ(g_single, &Two);
    EXPECT_EQ(scope.previous(), &One);
  }
  EXPECT_EQ(g_single, &One);
}

TEST(ScopedHook, PutsBackOnlyTheKeyItReplaced) {
  g_table[1] = &One;
  g_table[2] = &One;
  {
    tsl::core::ScopedHook<&SetKeyed> outer(1, &Two);
    {
      // Nested on the same key, the inner scope sees the outer's hook as previous and restores it
      // on exit, leaving key 2 untouched throughout.
      tsl::core::ScopedHook<&SetKeyed> inner(1, nullptr);
      EXPECT_EQ(g_table[1], nullptr);
      EXPECT_EQ(inner.previous(), &Two);
    }
    EXPECT_EQ(g_table[1], &Two);
    EXPECT_EQ(g_table[2], &One);
  }
  EXPECT_EQ(g_table[1], &One);
  EXPECT_EQ(g_table[2], &One);
}

}  // namespace
