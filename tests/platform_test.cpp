// Checks the assumptions the code makes of the compiler and target: data sizes and the
// floating-point mode. Runs natively and as i686 under Wine.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>

namespace {

TEST(Platform, IntegerSizes) {
  static_assert(sizeof(int) == 4);
  static_assert(CHAR_BIT == 8);
  EXPECT_EQ(sizeof(std::int32_t), 4u);
#if defined(_WIN32)
  // Windows is LLP64 on both targets; the product itself is the 32-bit build.
#if defined(__i386__)
  EXPECT_EQ(sizeof(void*), 4u);
#endif
  EXPECT_EQ(sizeof(long), 4u);
  EXPECT_EQ(sizeof(wchar_t), 2u);
#endif
}

// With x87 extended precision an intermediate product may exceed DBL_MAX and come back;
// with SSE2 doubles it overflows, as it does in the 64-bit host build.
TEST(Platform, DoublesRoundToDoublePrecision) {
  volatile double big = DBL_MAX;
  volatile double ten = 10.0;
  double t = big * ten / ten;
  EXPECT_TRUE(t > DBL_MAX) << "intermediate kept in extended precision";
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  volatile double a = 0.1, b = 0.2;
  EXPECT_EQ(a + b, 0.30000000000000004);
}

}  // namespace
