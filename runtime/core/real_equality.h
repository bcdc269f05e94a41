// Equality of two reals within the runtime's tolerance: the one rule shared by value
// objects, queues and the expression evaluator. Portable.
#pragma once

namespace tsl::core {

// Binary exponents of the difference and the operands are compared, so the tolerance is
// relative: two reals count as equal when their difference is exactly zero, or when the
// binary exponent of the difference plus kRealTolerance is below the binary exponents of
// both values (a zero value counts with the exponent of 1.0). That makes 5 equal to
// 5.000000000001 and 3 equal to 2.9999999999, while 2.5 and 3 stay unequal. NaN equals
// nothing.
inline constexpr int kRealTolerance = 30;
bool RealsEqual(double a, double b);

// -1, 0 or 1 comparing a with b: 0 when RealsEqual, otherwise by the ordinary order. A NaN
// sorts below every number and equal to another NaN, so sorting stays well defined.
int CompareReals(double a, double b);

}  // namespace tsl::core
