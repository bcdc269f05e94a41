// The real tolerance shared by value objects, queues and the evaluator.
#include "runtime/core/real_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tsl::core {
namespace {

TEST(RealEquality, ToleranceCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    double a, b;
    bool equal;
  } cases[] = {
      {5.0, 5.0, true},               // a zero difference is always equal
      {0.0, 0.0, true},
      {5.0, 5.000000000001, true},
      {3.0, 2.9999999999, true},
      {-3.0, -2.9999999999, true},
      {2.5, 3.0, false},
      {1.0, 1.0000001, false},
      {1e-12, 0.0, false},            // zero counts with the exponent of 1.0
      {1e300, 1.0000000000001e300, true},
      {inf, inf, true},
      {inf, 1e308, false},
      {nan, nan, false},
      {nan, 1.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealsEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(RealsEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
  EXPECT_EQ(CompareReals(2.5, 3.0), -1);
  EXPECT_EQ(CompareReals(3.0, 2.5), 1);
  EXPECT_EQ(CompareReals(3.0, 2.9999999999), 0);
  EXPECT_EQ(CompareReals(nan, 1.0), -1);
  EXPECT_EQ(CompareReals(nan, nan), 0);
}

}  // namespace
}  // namespace tsl::core
