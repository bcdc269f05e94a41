// Exact decimals: conversions and arithmetic. Portable.
//
// Values are kept one digit per byte (the stack entry layout), but multiplication and
// division work on the scaled integer value * 10^32 in base-10^8 limbs: eight limbs
// hold the 64 positions, and position 32 falls on a limb boundary, so dropping the
// fraction of a product is dropping four limbs.
#include "runtime/core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tsl::core {
namespace {

constexpr std::uint32_t kBase = 100000000;  // 10^8
constexpr int kLimbs = 8;                   // 64 positions
constexpr std::uint32_t kPow10[9] = {1,      10,      100,      1000,     10000,
                                     100000, 1000000, 10000000, 100000000};

// Magnitude of value * 10^32 as little-endian base-10^8 limbs.
struct Limbs {
  std::uint32_t v[kLimbs];
};

int Pos(const Decimal& d, int p) { return (p >= d.low && p <= d.high) ? d.digits[p] : 0; }

Decimal Blank() {
  Decimal d;
  std::memset(&d, 0, sizeof d);
  d.low = d.high = kUnitsPosition;
  d.form = kFormOrdinary;
  return d;
}

// An operand as it reads: normalised, and the overflow value as zero.
Decimal Read(const Decimal& value) {
  if (value.form == kFormOverflow || value.sign == kSignZero) return DecimalZero();
  Decimal d = value;
  Normalize(d);
  return d;
}

Limbs ToLimbs(const Decimal& d) {
  Limbs l{};
  if (d.sign == kSignZero) return l;
  for (int p = d.high; p >= d.low; --p) l.v[p >> 3] += d.digits[p] * kPow10[p & 7];
  return l;
}

Decimal FromLimbs(const std::uint32_t* v, bool negative) {
  Decimal d = Blank();
  bool any = false;
  for (int k = 0; k < kLimbs; ++k) {
    std::uint32_t x = v[k];
    if (x) any = true;
    for (int j = 0; j < 8; ++j) {
      d.digits[k * 8 + j] = static_cast<std::uint8_t>(x % 10);
      x /= 10;
    }
  }
  if (!any) return DecimalZero();
  d.low = 0;
  d.high = 63;
  d.sign = negative ? kSignNegative : kSignPositive;
  Normalize(d);
  return d;
}

int CompareMagnitude(const Decimal& a, const Decimal& b) {
  if (a.sign == kSignZero || b.sign == kSignZero)
    return (a.sign != kSignZero) - (b.sign != kSignZero);
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  const int stop = std::max(a.low, b.low);
  for (int p = a.high; p >= stop; --p)
    if (a.digits[p] != b.digits[p]) return a.digits[p] < b.digits[p] ? -1 : 1;
  if (a.low != b.low) return a.low > b.low ? -1 : 1;  // the shorter fraction is smaller
  return 0;
}

// Magnitudes add or subtract; `negative_b` is b's sign after any negation.
Decimal AddSigned(const Decimal& a_in, const Decimal& b_in, bool negate_b) {
  Decimal a = Read(a_in), b = Read(b_in);
  if (negate_b && b.sign != kSignZero)
    b.sign = b.sign == kSignNegative ? kSignPositive : kSignNegative;
  if (b.sign == kSignZero) return a;
  if (a.sign == kSignZero) return b;
  // Digit by digit over the positions in use: cheaper than the limb form here.
  Decimal r = Blank();
  const int lo = std::min(a.low, b.low), hi = std::max(a.high, b.high);
  bool negative;
  if (a.sign == b.sign) {
    int carry = 0;
    for (int p = lo; p <= hi; ++p) {
      int sum = Pos(a, p) + Pos(b, p) + carry;
      carry = sum >= 10;
      r.digits[p] = static_cast<std::uint8_t>(carry ? sum - 10 : sum);
    }
    int top = hi;
    if (carry) {
      if (hi == 63) return DecimalOverflow();  // a carry out of the highest position
      r.digits[++top] = 1;
    }
    r.high = static_cast<std::uint8_t>(top);
    negative = a.sign == kSignNegative;
  } else {
    int c = CompareMagnitude(a, b);
    if (c == 0) return DecimalZero();
    const Decimal& big = c > 0 ? a : b;
    const Decimal& small = c > 0 ? b : a;
    int borrow = 0;
    for (int p = lo; p <= hi; ++p) {
      int d = Pos(big, p) - Pos(small, p) - borrow;
      borrow = d < 0;
      r.digits[p] = static_cast<std::uint8_t>(borrow ? d + 10 : d);
    }
    r.high = static_cast<std::uint8_t>(hi);
    negative = big.sign == kSignNegative;
  }
  r.low = static_cast<std::uint8_t>(lo);
  r.sign = negative ? kSignNegative : kSignPositive;
  Normalize(r);
  return r;
}

int TopLimb(const std::uint32_t* v, int count) {
  while (count > 0 && v[count - 1] == 0) --count;
  return count;
}

// q = u / v (Knuth's algorithm D in base 10^8). u has m limbs, v has n limbs with
// v[n-1] != 0 and m >= n; q receives m - n + 1 limbs.
void DivideLimbs(const std::uint32_t* u, int m, const std::uint32_t* v, int n,
                 std::uint32_t* q) {
  if (n == 1) {
    std::uint64_t rem = 0;
    for (int k = m - 1; k >= 0; --k) {
      std::uint64_t cur = rem * kBase + u[k];
      q[k] = static_cast<std::uint32_t>(cur / v[0]);
      rem = cur % v[0];
    }
    return;
  }
  std::uint32_t un[16] = {}, vn[16] = {};
  const std::uint64_t d = kBase / (static_cast<std::uint64_t>(v[n - 1]) + 1);
  std::uint64_t carry = 0;
  for (int k = 0; k < m; ++k) {
    std::uint64_t t = u[k] * d + carry;
    un[k] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  un[m] = static_cast<std::uint32_t>(carry);
  carry = 0;
  for (int k = 0; k < n; ++k) {
    std::uint64_t t = v[k] * d + carry;
    vn[k] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  for (int j = m - n; j >= 0; --j) {
    std::uint64_t num = static_cast<std::uint64_t>(un[j + n]) * kBase + un[j + n - 1];
    std::uint64_t qhat = num / vn[n - 1];
    std::uint64_t rhat = num % vn[n - 1];
    while (qhat >= kBase || qhat * vn[n - 2] > rhat * kBase + un[j + n - 2]) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= kBase) break;
    }
    std::int64_t borrow = 0;
    carry = 0;
    for (int i = 0; i < n; ++i) {
      std::uint64_t p = qhat * vn[i] + carry;
      carry = p / kBase;
      std::int64_t t = static_cast<std::int64_t>(un[i + j]) -
                       static_cast<std::int64_t>(p % kBase) - borrow;
      borrow = t < 0;
      un[i + j] = static_cast<std::uint32_t>(borrow ? t + kBase : t);
    }
    std::int64_t t = static_cast<std::int64_t>(un[j + n]) -
                     static_cast<std::int64_t>(carry) - borrow;
    borrow = t < 0;
    un[j + n] = static_cast<std::uint32_t>(borrow ? t + kBase : t);
    if (borrow) {
      --qhat;
      std::uint32_t c = 0;
      for (int i = 0; i < n; ++i) {
        std::uint32_t s = un[i + j] + vn[i] + c;
        c = s >= kBase;
        un[i + j] = c ? s - kBase : s;
      }
      un[j + n] = (un[j + n] + c) % kBase;
    }
    q[j] = static_cast<std::uint32_t>(qhat);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Decimal DecimalZero() { return Blank(); }

Decimal DecimalOverflow() {
  Decimal d = Blank();
  d.form = kFormOverflow;
  return d;
}

bool IsOverflow(const Decimal& value) { return value.form == kFormOverflow; }

bool IsZero(const Decimal& value) {
  if (value.form == kFormOverflow || value.sign == kSignZero) return true;
  for (int p = value.low; p <= value.high && p < kDecimalPositions; ++p)
    if (value.digits[p]) return false;
  return true;
}

void Normalize(Decimal& d) {
  if (d.form == kFormOverflow) return;
  if (d.high > 63) d.high = 63;
  if (d.low > d.high) d.low = d.high;
  while (d.low < d.high && d.digits[d.low] == 0) ++d.low;
  while (d.high > d.low && d.digits[d.high] == 0) --d.high;
  if (d.low == d.high) {
    if (d.digits[d.low] == 0) {
      d = Blank();
      return;
    }
    d.form = d.digits[d.low] == 1 ? static_cast<std::uint8_t>(static_cast<std::int8_t>(d.low - 32))
                                  : kFormOrdinary;
  } else {
    d.form = kFormOrdinary;
  }
  if (d.sign == kSignZero) d.sign = kSignPositive;
}

// ---- conversions into a decimal -------------------------------------------------------

Decimal DecimalFromUnsigned(std::uint32_t value) {
  if (value == 0) return DecimalZero();
  Decimal d = Blank();
  int p = kUnitsPosition;
  while (value) {
    d.digits[p++] = static_cast<std::uint8_t>(value % 10);
    value /= 10;
  }
  d.high = static_cast<std::uint8_t>(p - 1);
  d.sign = kSignPositive;
  Normalize(d);
  return d;
}

Decimal DecimalFromInteger(std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  Decimal d = DecimalFromUnsigned(magnitude);
  if (value < 0) d.sign = kSignNegative;
  return d;
}

Decimal DecimalFromText(const char* text, std::size_t length) {
  if (!text || length == 0) return DecimalZero();
  std::size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint8_t sig[kDecimalPositions];
  int count = 0;
  bool any_digit = false;
  // Exponent of the leading significant digit's position relative to the units
  // digit, plus one: the number of integer digits (0 or less below one).
  std::int64_t integer_digits = 0;
  constexpr std::int64_t kLimit = 1000000;  // saturates counts and exponents
  while (i < length && text[i] == '0') {
    any_digit = true;
    ++i;
  }
  while (i < length && IsDigit(text[i])) {
    any_digit = true;
    if (count < kDecimalPositions) sig[count++] = static_cast<std::uint8_t>(text[i] - '0');
    if (integer_digits < kLimit) ++integer_digits;
    ++i;
  }
  if (i < length && (text[i] == '.' || text[i] == ',')) {
    ++i;
    if (count == 0) {
      while (i < length && text[i] == '0') {
        any_digit = true;
        if (integer_digits > -kLimit) --integer_digits;
        ++i;
      }
    }
    while (i < length && IsDigit(text[i])) {
      any_digit = true;
      if (count < kDecimalPositions) sig[count++] = static_cast<std::uint8_t>(text[i] - '0');
      ++i;
    }
  }
  std::int64_t exponent = 0;
  if (any_digit && i < length && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool exp_negative = false;
    if (j < length && (text[j] == '-' || text[j] == '+')) exp_negative = text[j++] == '-';
    while (j < length && IsDigit(text[j])) {
      if (exponent < kLimit) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (count == 0) return DecimalZero();
  const std::int64_t top = integer_digits + exponent + 31;
  if (top < 0 || top > 63) return DecimalZero();
  Decimal d = Blank();
  int p = static_cast<int>(top);
  for (int k = 0; k < count && p >= 0; ++k, --p) d.digits[p] = sig[k];
  d.high = static_cast<std::uint8_t>(top);
  d.low = static_cast<std::uint8_t>(p + 1);
  d.sign = negative ? kSignNegative : kSignPositive;
  Normalize(d);
  return d;
}

Decimal DecimalFromText(const std::string& text) {
  return DecimalFromText(text.data(), text.size());
}

Decimal DecimalFromDouble(double value) {
  if (!std::isfinite(value) || value == 0) return DecimalZero();
  char buffer[40];
  // "d.dddddddddddddde+XX": 15 significant digits, correctly rounded.
  int n = std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  if (n <= 0) return DecimalZero();
  std::uint8_t sig[15];
  int count = 0;
  const char* c = buffer;
  for (; *c && *c != 'e'; ++c)
    if (IsDigit(*c)) sig[count++] = static_cast<std::uint8_t>(*c - '0');
  int exp10 = std::atoi(c + 1);
  int top = kUnitsPosition + exp10;
  if (top > 63) return DecimalZero();
  Decimal d = Blank();
  // One position below the range holds the rounding digit.
  int lowest = top - (count - 1);
  bool round_up = false;
  for (int k = 0; k < count; ++k) {
    int p = top - k;
    if (p >= 0) d.digits[p] = sig[k];
    else if (p == -1) round_up = sig[k] >= 5;
  }
  if (top < 0) {
    if (!(top == -1 && round_up)) return DecimalZero();
    d.digits[0] = 1;
    d.low = d.high = 0;
  } else {
    d.high = static_cast<std::uint8_t>(top);
    d.low = static_cast<std::uint8_t>(std::max(lowest, 0));
    if (round_up) {
      int p = 0;
      while (p <= 63 && d.digits[p] == 9) d.digits[p++] = 0;
      if (p > 63) return DecimalZero();
      ++d.digits[p];
      if (p > d.high) d.high = static_cast<std::uint8_t>(p);
    }
  }
  d.sign = value < 0 ? kSignNegative : kSignPositive;
  Normalize(d);
  return d;
}

Decimal DecimalFromPacked(const std::uint8_t* bytes, std::size_t size, int places) {
  if (!bytes || size == 0 || size > 64) return DecimalZero();
  const int digit_count = static_cast<int>(size) * 2 - 1;
  const int low = kUnitsPosition - places;
  if (places < -32 || places > 32 || low < 0 || low + digit_count - 1 > 63)
    return DecimalZero();
  Decimal d = Blank();
  for (int t = 1; t <= digit_count; ++t) {
    std::uint8_t byte = bytes[t / 2];
    std::uint8_t nibble = (t & 1) ? (byte & 0x0F) : (byte >> 4);
    if (nibble > 9) return DecimalZero();
    d.digits[low + (digit_count - t)] = nibble;
  }
  d.low = static_cast<std::uint8_t>(low);
  d.high = static_cast<std::uint8_t>(low + digit_count - 1);
  d.sign = (bytes[0] >> 4) ? kSignNegative : kSignPositive;
  Normalize(d);
  return d;
}

Decimal DecimalFromDigits(const char* text, std::size_t size, int places) {
  if (!text || size == 0 || size > 128) return DecimalZero();
  std::size_t i = 0;
  while (i < size && text[i] == ' ') ++i;
  bool negative = false;
  if (i < size && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int digit_count = static_cast<int>(size - i);
  const int low = kUnitsPosition - places;
  if (digit_count == 0 || places < -32 || places > 32 || low < 0 ||
      low + digit_count - 1 > 63)
    return DecimalZero();
  Decimal d = Blank();
  for (int k = 0; k < digit_count; ++k) {
    char c = text[i + k];
    if (!IsDigit(c)) return DecimalZero();
    d.digits[low + digit_count - 1 - k] = static_cast<std::uint8_t>(c - '0');
  }
  d.low = static_cast<std::uint8_t>(low);
  d.high = static_cast<std::uint8_t>(low + digit_count - 1);
  d.sign = negative ? kSignNegative : kSignPositive;
  Normalize(d);
  return d;
}

// ---- conversions out of a decimal -----------------------------------------------------

std::int32_t DecimalToInteger(const Decimal& value) {
  Decimal d = Read(value);
  if (d.sign == kSignZero) return 0;
  std::uint32_t acc = 0;
  for (int p = d.high; p >= kUnitsPosition; --p) acc = acc * 10u + Pos(d, p);
  if (d.sign == kSignNegative) acc = 0u - acc;
  return static_cast<std::int32_t>(acc);
}

std::string DecimalToString(const Decimal& value) {
  Decimal d = Read(value);
  char out[70];
  int n = 0;
  if (d.sign == kSignNegative) out[n++] = '-';
  if (d.high >= kUnitsPosition) {
    for (int p = d.high; p >= kUnitsPosition; --p) out[n++] = static_cast<char>('0' + Pos(d, p));
  } else {
    out[n++] = '0';
  }
  if (d.low < kUnitsPosition) {
    out[n++] = '.';
    for (int p = kUnitsPosition - 1; p >= d.low; --p) out[n++] = static_cast<char>('0' + Pos(d, p));
  }
  return std::string(out, static_cast<std::size_t>(n));
}

std::size_t DecimalToText(const Decimal& value, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  std::string text = DecimalToString(value);
  if (text.size() + 1 > size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return text.size();
}

double DecimalToDouble(const Decimal& value) {
  std::string text = DecimalToString(value);
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

void DecimalToDigitString(const Decimal& value, std::string& digits, int& integer_digits,
                          bool& negative) {
  Decimal d = Read(value);
  digits.clear();
  negative = d.sign == kSignNegative;
  if (d.sign == kSignZero) {
    digits = "0";
    integer_digits = 1;
    return;
  }
  for (int p = d.high; p >= d.low; --p) digits.push_back(static_cast<char>('0' + d.digits[p]));
  integer_digits = d.high - (kUnitsPosition - 1);
}

void DecimalToPacked(const Decimal& value, std::uint8_t* bytes, std::size_t size, int places) {
  if (!bytes || size == 0) return;
  std::memset(bytes, 0, size);
  if (size > 64) return;
  const int digit_count = static_cast<int>(size) * 2 - 1;
  const int low = kUnitsPosition - places;
  if (places < -32 || places > 32 || low < 0 || low + digit_count - 1 > 63) return;
  Decimal d = Read(value);
  DecimalRoundAt(d, low);
  if (IsZero(d)) return;
  for (int t = 1; t <= digit_count; ++t) {
    std::uint8_t digit = static_cast<std::uint8_t>(Pos(d, low + (digit_count - t)));
    bytes[t / 2] |= (t & 1) ? digit : static_cast<std::uint8_t>(digit << 4);
  }
  if (d.sign == kSignNegative) bytes[0] |= 0xF0;
}

void DecimalToDigits(const Decimal& value, char* text, std::size_t size, int places) {
  if (!text || size == 0) return;
  std::memset(text, '0', size);
  if (size > 128) return;
  const int low = kUnitsPosition - places;
  if (places < -32 || places > 32 || low < 0) return;
  Decimal d = Read(value);
  DecimalRoundAt(d, low);
  const bool negative = d.sign == kSignNegative;
  const int digit_count = static_cast<int>(size) - (negative ? 1 : 0);
  for (int k = 0; k < digit_count; ++k) {
    int p = low + k;
    if (p > 63) break;
    text[size - 1 - k] = static_cast<char>('0' + Pos(d, p));
  }
  if (negative) text[0] = '-';
}

// ---- arithmetic ------------------------------------------------------------------------

Decimal DecimalAdd(const Decimal& a, const Decimal& b) { return AddSigned(a, b, false); }
Decimal DecimalSubtract(const Decimal& a, const Decimal& b) { return AddSigned(a, b, true); }

Decimal DecimalNegate(const Decimal& a) {
  Decimal d = Read(a);
  if (d.sign != kSignZero) d.sign = d.sign == kSignNegative ? kSignPositive : kSignNegative;
  return d;
}

Decimal DecimalAbs(const Decimal& a) {
  Decimal d = Read(a);
  if (d.sign == kSignNegative) d.sign = kSignPositive;
  return d;
}

Decimal DecimalMultiply(const Decimal& a_in, const Decimal& b_in) {
  Decimal a = Read(a_in), b = Read(b_in);
  if (a.sign == kSignZero || b.sign == kSignZero) return DecimalZero();
  const bool negative = a.sign != b.sign;
  Limbs x = ToLimbs(a), y = ToLimbs(b);
  const int lo_x = a.low >> 3, hi_x = a.high >> 3, lo_y = b.low >> 3, hi_y = b.high >> 3;
  // The full product, limb k holding 10^(8k-64) of the value's magnitude.
  std::uint64_t acc[2 * kLimbs] = {};
  for (int i = lo_x; i <= hi_x; ++i) {
    if (!x.v[i]) continue;
    for (int j = lo_y; j <= hi_y; ++j) acc[i + j] += static_cast<std::uint64_t>(x.v[i]) * y.v[j];
  }
  std::uint32_t p[2 * kLimbs];
  std::uint64_t carry = 0;
  for (int k = 0; k < 2 * kLimbs; ++k) {
    std::uint64_t t = acc[k] + carry;
    p[k] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  // A digit at 10^32 or above (limbs 12 to 15) does not fit.
  if (carry || p[12] || p[13] || p[14] || p[15]) return DecimalOverflow();
  return FromLimbs(p + 4, negative);
}

Decimal DecimalDivide(const Decimal& a_in, const Decimal& b_in) {
  Decimal a = Read(a_in), b = Read(b_in);
  if (a.sign == kSignZero || b.sign == kSignZero) return DecimalZero();
  if (DecimalCompare(a, b) == 0) return DecimalFromInteger(1);
  const bool negative = a.sign != b.sign;
  DecimalRoundAt(b, 3);
  Limbs x = ToLimbs(a);
  if (IsOverflow(b)) {
    // A divisor of 32 nines and more rounds up to 10^32, one past the positions: the
    // quotient is the dividend moved down 32 places.
    std::uint32_t q[kLimbs] = {x.v[4], x.v[5], x.v[6], x.v[7], 0, 0, 0, 0};
    return FromLimbs(q, negative);
  }
  if (IsZero(b)) return DecimalZero();
  Limbs y = ToLimbs(b);
  // Dividend a * 10^32 * 10^32 over divisor b * 10^32 gives the quotient * 10^32.
  std::uint32_t u[12] = {};
  for (int k = 0; k < kLimbs; ++k) u[k + 4] = x.v[k];
  const int m = TopLimb(u, 12);
  const int n = TopLimb(y.v, kLimbs);
  if (m < n) return DecimalZero();
  std::uint32_t q[13] = {};
  DivideLimbs(u, m, y.v, n, q);
  for (int k = kLimbs; k < 13; ++k)
    if (q[k]) return DecimalOverflow();
  return FromLimbs(q, negative);
}

Decimal DecimalPower(const Decimal& a_in, std::int32_t n) {
  Decimal a = Read(a_in);
  if (a.sign == kSignZero) return DecimalZero();
  // |n| taken unsigned, so that -2^31 works.
  std::uint32_t e = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  Decimal result = DecimalFromInteger(1);
  Decimal base = a;
  while (e) {
    if (e & 1) {
      result = DecimalMultiply(result, base);
      if (IsOverflow(result)) break;
    }
    e >>= 1;
    if (e) {
      base = DecimalMultiply(base, base);
      if (IsOverflow(base)) {
        result = base;
        break;
      }
    }
  }
  if (n < 0) {
    if (IsOverflow(result)) return DecimalZero();
    return DecimalDivide(DecimalFromInteger(1), result);
  }
  return result;
}

void DecimalRoundAt(Decimal& value, int position) {
  if (value.form == kFormOverflow || value.sign == kSignZero) return;
  Normalize(value);
  if (value.sign == kSignZero || position <= value.low) return;
  if (position > 64) position = 64;
  const bool up = Pos(value, position - 1) >= 5;
  for (int p = value.low; p < position && p <= value.high; ++p) value.digits[p] = 0;
  if (position > value.high) {
    if (!up || position > 63) {
      value = DecimalZero();
      return;
    }
    value.digits[position] = 1;
    value.low = value.high = static_cast<std::uint8_t>(position);
    Normalize(value);
    return;
  }
  value.low = static_cast<std::uint8_t>(position);
  if (up) {
    int p = position;
    for (;;) {
      if (p > 63) {
        value = DecimalOverflow();
        return;
      }
      if (p > value.high) {
        value.digits[p] = 0;
        value.high = static_cast<std::uint8_t>(p);
      }
      if (value.digits[p] == 9) {
        value.digits[p++] = 0;
        continue;
      }
      ++value.digits[p];
      break;
    }
  }
  Normalize(value);
}

int DecimalCompare(const Decimal& a_in, const Decimal& b_in) {
  Decimal a = Read(a_in), b = Read(b_in);
  if (a.sign == kSignZero && b.sign == kSignZero) return 0;
  auto rank = [](std::uint8_t s) { return s == kSignNegative ? -1 : (s == kSignZero ? 0 : 1); };
  if (a.sign != b.sign) return rank(a.sign) < rank(b.sign) ? -1 : 1;
  int c = CompareMagnitude(a, b);
  return a.sign == kSignNegative ? -c : c;
}

}  // namespace tsl::core
