// The runtime's tolerance rule for real equality. Portable.
#include "runtime/core/real_equality.h"

#include <cmath>

namespace tsl::core {
namespace {

int Exponent(double v) { return v == 0.0 ? 0 : std::ilogb(v); }

}  // namespace

bool RealsEqual(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  if (a == b) return true;  // also equal infinities, and 5 against 5
  const double diff = a - b;
  if (!std::isfinite(diff)) return false;
  // The literal rule would call two values unequal when the difference is exactly zero;
  // that case returned above.
  const long shifted = long(Exponent(diff)) + kRealTolerance;
  return shifted < Exponent(a) && shifted < Exponent(b);
}

int CompareReals(double a, double b) {
  const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
  if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? -1 : 1);
  if (RealsEqual(a, b)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace tsl::core
