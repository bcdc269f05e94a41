// BASIC binary floating point (4 and 8 bytes) to and from doubles. Portable.
#include "runtime/core/basic_float.h"

#include <cmath>
#include <cstring>

namespace tsl::core {
namespace {

// The value is (1 + mantissa / 2^bits) * 2^(exponent - 129), where bits is 23 for four bytes. For
// example, exponent 129 with mantissa 0 reads as 1.0.
double BfloatToDouble(const uint8_t* b, int size) {
  const uint8_t exponent = b[size - 1];
  if (exponent == 0) return 0.0;
  const bool negative = b[size - 2] & 0x80;
  uint64_t mantissa = b[size - 2] & 0x7F;
  for (int i = size - 3; i >= 0; --i) mantissa = mantissa << 8 | b[i];
  const int bits = (size - 1) * 8 - 1;
  double v = std::ldexp(1.0 + std::ldexp(double(mantissa), -bits), exponent - 129);
  return negative ? -v : v;
}

void DoubleToBfloat(double value, uint8_t* b, int size) {
  std::memset(b, 0, size_t(size));
  if (value == 0.0 || std::isnan(value)) return;
  const bool negative = value < 0;
  int e = 0;
  // 1.0 gives f = 0.5 and e = 1, so its mantissa is 0 and its exponent byte is 129.
  double f = std::frexp(std::fabs(value), &e);  // f in [0.5, 1)
  const int bits = (size - 1) * 8 - 1;
  uint64_t mantissa = uint64_t(std::llround(std::ldexp(f * 2.0 - 1.0, bits)));
  // For example, an f just below 1 rounds to 2^bits; that becomes mantissa 0 one exponent higher.
  if (mantissa >> bits) {  // rounding carried into the implied bit
    mantissa = 0;
    ++e;
  }
  int exponent = e + 128;
  if (exponent < 1) return;  // too small: zero
  // The largest exponent with every mantissa bit set keeps its sign, so it is the largest value of
  // that sign.
  if (exponent > 255 || std::isinf(value)) {
    exponent = 255;
    mantissa = (uint64_t(1) << bits) - 1;
  }
  // The mantissa is stored lowest byte first, and its top seven bits share a byte with the sign.
  for (int i = 0; i < size - 2; ++i) b[i] = uint8_t(mantissa >> (8 * i));
  b[size - 2] = uint8_t((mantissa >> (8 * (size - 2))) & 0x7F) | (negative ? 0x80 : 0);
  b[size - 1] = uint8_t(exponent);
}

}  // namespace

double Bfloat4ToDouble(const uint8_t* bytes) { return BfloatToDouble(bytes, 4); }
double Bfloat8ToDouble(const uint8_t* bytes) { return BfloatToDouble(bytes, 8); }
void DoubleToBfloat4(double value, uint8_t* bytes) { DoubleToBfloat(value, bytes, 4); }
void DoubleToBfloat8(double value, uint8_t* bytes) { DoubleToBfloat(value, bytes, 8); }

}  // namespace tsl::core
