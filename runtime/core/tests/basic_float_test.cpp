// BASIC binary floating point: the stored bytes of a known value, and round trips through
// both sizes.
#include "runtime/core/basic_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tsl::core {
namespace {

TEST(BasicFloat, StoresAndReadsBack) {
  // BASIC floating point: 1.0 is 00 00 00 81.
  uint8_t b4[4];
  DoubleToBfloat4(1.0, b4);
  EXPECT_EQ(std::vector<uint8_t>(b4, b4 + 4), (std::vector<uint8_t>{0, 0, 0, 0x81}));
  for (double d : {1.0, -2.5, 0.0, 1234.5625, 1e-10, -3e30}) {
    uint8_t b8[8];
    DoubleToBfloat8(d, b8);
    EXPECT_DOUBLE_EQ(Bfloat8ToDouble(b8), d);
    DoubleToBfloat4(d, b4);
    EXPECT_NEAR(Bfloat4ToDouble(b4), d, std::fabs(d) * 1e-7);
  }
}

}  // namespace
}  // namespace tsl::core
