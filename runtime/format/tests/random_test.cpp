// The runtime's random-number generator.
#include "runtime/format/random.h"

#include <gtest/gtest.h>

#include <set>

namespace tsl::format {
namespace {

TEST(Random, SeedingFillsTheTable) {
  SeedRandom(1);
  EXPECT_EQ(RandomTableEntry(0), 47936u);
  EXPECT_EQ(RandomTableEntry(1), ((3141592638u * 3141592621u + 17u) >> 16));
}

// After seeding, one draw adds entries 53 and 22, returns only the low 15 bits of the sum and
// stores the whole sum back in entry 53, so the table moves on in place.
TEST(Random, DrawsAddLaggedEntries) {
  SeedRandom(1);
  std::uint32_t e53 = RandomTableEntry(53), e22 = RandomTableEntry(22);
  EXPECT_EQ(DrawRandom(), (e53 + e22) & 32767u);
  EXPECT_EQ(RandomTableEntry(53), e53 + e22);
}

// The expected value is rebuilt from three draws from the same seed: the first shifted left by 30,
// the second by 15 and the third added, wrapping in 32 bits; Random(10, 19) must then give 10 + v
// % 10.
TEST(Random, RangeCombinesThreeDraws) {
  SeedRandom(7);
  std::uint32_t a = DrawRandom(), b = DrawRandom(), c = DrawRandom();
  std::uint32_t v = (a << 30) + (b << 15) + c;
  SeedRandom(7);
  EXPECT_EQ(Random(10, 19), static_cast<std::int32_t>(10 + v % 10));
  // The full 32-bit range has size 0 and gives low plus the raw combination.
  SeedRandom(7);
  EXPECT_EQ(Random(INT32_MIN, INT32_MAX), static_cast<std::int32_t>(0x80000000u + v));
}

TEST(Random, EqualBoundsDoNotDrawAndSwappedBoundsAreOrdered) {
  SeedRandom(3);
  std::uint32_t first = DrawRandom();
  SeedRandom(3);
  // Equal bounds return the bound without a draw, so the next draw is still the seed's first.
  EXPECT_EQ(Random(5, 5), 5);
  EXPECT_EQ(DrawRandom(), first);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    int r = Random(9, 3);
    EXPECT_GE(r, 3);
    EXPECT_LE(r, 9);
    seen.insert(r);
  }
  // Seven distinct results in 200 calls shows that every value from 3 to 9 is reached once the
  // swapped bounds are put in order.
  EXPECT_EQ(seen.size(), 7u);
}

}  // namespace
}  // namespace tsl::format
