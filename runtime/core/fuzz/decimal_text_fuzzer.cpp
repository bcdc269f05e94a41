// Fuzz target: text to decimal, and the arithmetic on what it reads. The input is split
// at its first newline into two operands. Checks the value invariants and that the text
// of a value reads back as the same value.
#include "runtime/core/decimal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace tsl::core;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckValue(const Decimal& d) {
  if (IsOverflow(d)) return;
  Check(d.low <= d.high && d.high <= 63);
  for (int p = d.low; p <= d.high; ++p) Check(d.digits[p] <= 9);
  if (d.sign == kSignZero) {
    Check(d.low == 32 && d.high == 32 && d.digits[32] == 0);
    return;
  }
  Check(d.sign == kSignPositive || d.sign == kSignNegative);
  Check(d.digits[d.low] != 0 && d.digits[d.high] != 0);
  const std::string text = DecimalToString(d);
  Check(text.size() <= 66);
  Decimal back = DecimalFromText(text);
  Check(DecimalCompare(back, d) == 0);
  Check(DecimalToString(back) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* newline = std::memchr(text, '\n', size);
  const std::size_t split = newline ? static_cast<const char*>(newline) - text : size;
  Decimal a = DecimalFromText(text, split);
  Decimal b = newline ? DecimalFromText(text + split + 1, size - split - 1) : DecimalFromInteger(3);
  CheckValue(a);
  CheckValue(b);
  Decimal sum = DecimalAdd(a, b);
  Decimal difference = DecimalSubtract(sum, b);
  CheckValue(sum);
  CheckValue(difference);
  if (!IsOverflow(sum)) Check(DecimalCompare(difference, a) == 0);  // exact
  Decimal product = DecimalMultiply(a, b);
  CheckValue(product);
  Decimal quotient = DecimalDivide(a, b);
  CheckValue(quotient);
  CheckValue(DecimalPower(a, static_cast<std::int32_t>(DecimalToInteger(b) % 40)));
  Check(DecimalCompare(a, b) == -DecimalCompare(b, a));
  std::uint8_t packed[9];
  DecimalToPacked(a, packed, sizeof packed, 8);
  CheckValue(DecimalFromPacked(packed, sizeof packed, 8));
  char digits[20];
  DecimalToDigits(a, digits, sizeof digits, 5);
  CheckValue(DecimalFromDigits(digits, sizeof digits, 5));
  (void)DecimalToDouble(a);
  CheckValue(DecimalFromDouble(DecimalToDouble(a)));
  return 0;
}
