// Exact decimals: conversions and arithmetic. Portable.
//
// Values are kept one digit per byte (the stack entry layout), but multiplication and
// division work on the scaled integer value * 10^32 in base-10^8 limbs: eight limbs
// hold the 64 positions, and position 32 falls on a limb boundary, so dropping the
// fraction of a product is dropping four limbs.
//
// Eight digit bytes are also one 64-bit word, least significant digit in the lowest
// byte. Addition, subtraction and the conversions to and from limbs work a word at a
// time on those (SIMD within a register), which is what makes them cheap.
#include "runtime/core/decimal.h"

#include <algorithm>
#include <bit>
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

static_assert(std::endian::native == std::endian::little,
              "digit words assume the lowest position in the lowest byte");

constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;

// The word of positions 8k to 8k+7, with the bytes outside low..high cleared (they are
// not part of the value and may hold anything).
std::uint64_t DigitWord(const Decimal& d, int k) {
  std::uint64_t w;
  std::memcpy(&w, d.digits + 8 * k, 8);
  if (k == d.low >> 3) w &= ~0ull << (8 * (d.low & 7));
  if (k == d.high >> 3) w &= ~0ull >> (8 * (7 - (d.high & 7)));
  return w;
}

// Eight digits (lowest first) to their value: pairs, then quads, then the whole.
std::uint32_t WordToLimb(std::uint64_t w) {
  w = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull) * 10;
  w = (w & 0x0000FFFF0000FFFFull) + ((w >> 16) & 0x0000FFFF0000FFFFull) * 100;
  return static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(w >> 32) * 10000;
}

// The inverse, for a value below 10^8: split into two 4-digit lanes, each of those into
// 2-digit lanes (x / 100 is x * 5243 >> 19 below 43699), then into digits (x / 10 is
// x * 103 >> 10 below 179). No product reaches into the next lane.
std::uint64_t LimbToWord(std::uint32_t v) {
  const std::uint32_t hi = v / 10000;
  std::uint64_t w = (v - hi * 10000) | (static_cast<std::uint64_t>(hi) << 32);
  std::uint64_t q = ((w * 5243) >> 19) & 0x0000007F0000007Full;
  w = (w - q * 100) | (q << 16);
  q = ((w * 103) >> 10) & 0x000F000F000F000Full;
  return (w - q * 10) | (q << 8);
}

// After a word-wide add with 246 added to every byte (or a word-wide subtract), a byte
// that did not carry (or that borrowed) has its high bit set and is 246 above its digit.
std::uint64_t SettleDigits(std::uint64_t w) {
  return w - ((w >> 7) & kByteOnes) * 0xF6;
}

// t / 10^8 (and the remainder) for t below 4.29 * 10^17, so that the quotient fits 32
// bits. A floating-point estimate is off by at most one and is corrected; on 32-bit
// targets a 64-bit division would be a library call. The value is converted as signed,
// which is one instruction where the unsigned conversion is a branch.
std::uint32_t DivideByBase(std::uint64_t t, std::uint32_t* remainder) {
  std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(t)) * 1e-8);
  std::int64_t r = static_cast<std::int64_t>(t - q * kBase);
  if (r < 0) {
    --q;
    r += kBase;
  } else if (r >= static_cast<std::int64_t>(kBase)) {
    ++q;
    r -= kBase;
  }
  *remainder = static_cast<std::uint32_t>(r);
  return static_cast<std::uint32_t>(q);
}

// True when an operand already reads as its normalised copy would (not zero or
// overflow, bounds inside the 64 positions and trimmed), so it can be used in place.
bool ReadsInPlace(const Decimal& d) {
  return d.form != kFormOverflow && d.sign != kSignZero && d.high < kDecimalPositions &&
         d.low <= d.high && d.digits[d.low] != 0 && d.digits[d.high] != 0;
}

Limbs ToLimbs(const Decimal& d) {
  Limbs l{};
  if (d.sign == kSignZero) return l;
  for (int k = d.low >> 3; k <= d.high >> 3; ++k) l.v[k] = WordToLimb(DigitWord(d, k));
  return l;
}

// Digits from limbs; low and high are found from the first and last non-zero limb.
Decimal FromLimbs(const std::uint32_t* v, bool negative) {
  Decimal d = Blank();
  int first = -1, last = -1;
  std::uint64_t first_word = 0, last_word = 0;
  for (int k = 0; k < kLimbs; ++k) {
    if (!v[k]) continue;
    const std::uint64_t w = LimbToWord(v[k]);
    std::memcpy(d.digits + 8 * k, &w, 8);
    if (first < 0) {
      first = k;
      first_word = w;
    }
    last = k;
    last_word = w;
  }
  if (first < 0) return DecimalZero();
  d.low = static_cast<std::uint8_t>(8 * first + std::countr_zero(first_word) / 8);
  d.high = static_cast<std::uint8_t>(8 * last + (63 - std::countl_zero(last_word)) / 8);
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
  Decimal a_copy, b_copy;
  const Decimal& a = ReadsInPlace(a_in) ? a_in : (a_copy = Read(a_in));
  const Decimal& b = ReadsInPlace(b_in) ? b_in : (b_copy = Read(b_in));
  std::uint8_t b_sign = b.sign;
  if (negate_b && b_sign != kSignZero)
    b_sign = b_sign == kSignNegative ? kSignPositive : kSignNegative;
  if (b_sign == kSignZero) return Read(a);
  if (a.sign == kSignZero) {
    Decimal r = Read(b);
    r.sign = b_sign;
    return r;
  }
  // A word of eight digits at a time over the words in use. Bytes outside an operand's
  // positions read as zero, so every byte written is a digit of the result.
  Decimal r = Blank();
  const int lo = std::min(a.low, b.low), hi = std::max(a.high, b.high);
  const int first = lo >> 3, last = hi >> 3;
  auto word = [](const Decimal& d, int k) {
    return (k < d.low >> 3 || k > d.high >> 3) ? 0 : DigitWord(d, k);
  };
  bool negative;
  if (a.sign == b_sign) {
    std::uint64_t carry = 0;
    for (int k = first; k <= last; ++k) {
      // Each byte holds digit + 246 before b's digit comes in, so a byte sum of ten or
      // more carries into the next byte exactly as a decimal carry would.
      const std::uint64_t biased = word(a, k) + kByteOnes * 0xF6;
      std::uint64_t sum = biased + word(b, k);
      std::uint64_t out = sum < biased;
      const std::uint64_t with_carry = sum + carry;
      out |= with_carry < sum;
      const std::uint64_t digits = SettleDigits(with_carry);
      std::memcpy(r.digits + 8 * k, &digits, 8);
      carry = out;
    }
    int top = (last << 3) + 7;
    if (carry) {
      if (last == kLimbs - 1) return DecimalOverflow();  // a carry out of position 63
      r.digits[++top] = 1;
    }
    r.high = static_cast<std::uint8_t>(top);
    negative = a.sign == kSignNegative;
  } else {
    int c = CompareMagnitude(a, b);
    if (c == 0) return DecimalZero();
    const Decimal& big = c > 0 ? a : b;
    const Decimal& small = c > 0 ? b : a;
    const std::uint8_t big_sign = c > 0 ? a.sign : b_sign;
    std::uint64_t borrow = 0;
    for (int k = first; k <= last; ++k) {
      // A byte that goes below zero borrows from the next byte, as a decimal borrow.
      const std::uint64_t x = word(big, k), y = word(small, k);
      const std::uint64_t diff = x - y;
      std::uint64_t out = x < y;
      const std::uint64_t with_borrow = diff - borrow;
      out |= diff < borrow;
      const std::uint64_t digits = SettleDigits(with_borrow);
      std::memcpy(r.digits + 8 * k, &digits, 8);
      borrow = out;
    }
    r.high = static_cast<std::uint8_t>((last << 3) + 7);
    negative = big_sign == kSignNegative;
  }
  r.low = static_cast<std::uint8_t>(first << 3);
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
  Decimal a_copy, b_copy;
  const Decimal& a = ReadsInPlace(a_in) ? a_in : (a_copy = Read(a_in));
  const Decimal& b = ReadsInPlace(b_in) ? b_in : (b_copy = Read(b_in));
  if (a.sign == kSignZero || b.sign == kSignZero) return DecimalZero();
  const bool negative = a.sign != b.sign;
  Limbs x = ToLimbs(a), y = ToLimbs(b);
  const int lo_x = a.low >> 3, hi_x = a.high >> 3, lo_y = b.low >> 3, hi_y = b.high >> 3;
  // The product column by column, limb k holding 10^(8k-64) of the magnitude; only the
  // columns the operands reach are computed, and no scratch array needs clearing. A
  // column is below 8 * 10^16: it is split into limb and carry before the carry chain,
  // which then runs on 32-bit sums below 10^9.
  const int first = lo_x + lo_y, last = hi_x + hi_y;
  std::uint32_t p[2 * kLimbs] = {};
  std::uint32_t carry = 0, pending = 0;
  for (int k = first; k < 2 * kLimbs; ++k) {
    if (k > last && carry == 0 && pending == 0) break;
    std::uint32_t low = 0, high = 0;
    if (k <= last) {
      std::uint64_t column = 0;
      const int i_end = std::min(hi_x, k - lo_y);
      for (int i = std::max(lo_x, k - hi_y); i <= i_end; ++i)
        column += static_cast<std::uint64_t>(x.v[i]) * y.v[k - i];
      high = DivideByBase(column, &low);
    }
    const std::uint32_t t = low + pending + carry;
    carry = t / kBase;
    p[k] = t - carry * kBase;
    pending = high;
  }
  carry += pending;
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
