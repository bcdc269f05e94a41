// Old BASIC binary floating point, the storage of BFLOAT4 and BFLOAT8 fields: an exponent
// byte (bias 128, 0 meaning zero) above a sign bit and the mantissa with its leading 1
// implied. Portable.
#pragma once

#include <cstdint>

namespace tsl::core {

// Conversions to and from doubles. Zero and NaN store as zero, values too small for the
// format as zero, values too large (and infinities) as the largest value of their sign.
double Bfloat4ToDouble(const uint8_t* bytes);
double Bfloat8ToDouble(const uint8_t* bytes);
void DoubleToBfloat4(double value, uint8_t* bytes);
void DoubleToBfloat8(double value, uint8_t* bytes);

}  // namespace tsl::core
