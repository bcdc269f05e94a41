// Exact decimals: conversions and arithmetic. Portable.
//
// Values are kept one digit per byte (the stack entry layout), but multiplication and
// division work on the scaled integer value * 10^32 in base-10^8 limbs: eight limbs
// hold the 64 positions, and position 32 falls on a limb boundary, so dropping the
// fraction of a product is dropping four limbs.
//
// Eight digit bytes are also one 64-bit word, least significant digit in the lowest
// byte. Addition, subtraction and the conversion of a word to a limb work a word at a
// time on those (SIMD within a register), which is what makes them cheap; a limb goes
// back to a word through a table of four-digit groups. Bytes outside low..high may hold
// anything and are masked off. Inside, every function here writes digits 0-9; bytes
// that are not (a value built elsewhere by mistake) give a meaningless result, but no
// read outside the table and no overflow.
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

// Eight digits (lowest first) to their value. Each step multiplies by 1 + f * 2^b, b the
// lane width: a lane then holds f times itself plus the lane below, which never
// overflows it, so every other lane holds a pair, then a quad, then the whole. The masks
// bound every lane whatever the bytes hold, so the result is below 2.6 * 10^8 even for
// bytes that are not digits, which keeps the sums and table indexes of the arithmetic in
// range.
std::uint32_t WordToLimb(std::uint64_t w) {
  w = ((w * 0x10A) >> 8) & 0x00FF00FF00FF00FFull;                  // 10 * d1 + d0
  w = ((w * 0x10064) >> 16) & 0x0000FFFF0000FFFFull;               // 100 * p1 + p0
  return static_cast<std::uint32_t>((w * 0x100002710ull) >> 32);  // 10^4 * q1 + q0
}

// The four digit bytes (lowest first) of every value below 10^4. A limb becomes its
// eight digit bytes with one division and two look-ups, where splitting it down to
// digits in the word takes six multiplications, and multiplications are what limit
// the speed of a product or quotient (about one a cycle). 40 KB, read-only.
struct QuadDigits {
  std::uint32_t bytes[10000];
};
constexpr QuadDigits MakeQuadDigits() {
  QuadDigits t{};
  for (std::uint32_t i = 0; i < 10000; ++i)
    t.bytes[i] = (i % 10) | (i / 10 % 10) << 8 | (i / 100 % 10) << 16 | (i / 1000) << 24;
  return t;
}
constexpr QuadDigits kQuadDigits = MakeQuadDigits();

// A value below 10^8 as its eight digit bytes, the lowest digit in the lowest byte.
std::uint64_t LimbToWord(std::uint32_t v) {
  const std::uint32_t high = v / 10000;
  return kQuadDigits.bytes[v - high * 10000] |
         static_cast<std::uint64_t>(kQuadDigits.bytes[high]) << 32;
}

// After a word-wide add with 246 added to every byte (or a word-wide subtract), a byte
// that did not carry (or that borrowed) has its high bit set and is 246 above its digit.
std::uint64_t SettleDigits(std::uint64_t w) {
  return w - ((w >> 7) & kByteOnes) * 0xF6;
}

// t / 10^8 (and the remainder) for t below 4.29 * 10^17, so that the quotient fits 32
// bits. 64-bit targets divide by the constant (a multiplication). On 32-bit targets a
// 64-bit division would be a library call, so a floating-point estimate is used instead:
// it is off by at most one and is corrected. The value is converted as signed, which is
// one instruction where the unsigned conversion is a branch.
inline std::uint32_t DivideByBase(std::uint64_t t, std::uint32_t* remainder) {
  if constexpr (sizeof(void*) >= 8) {
    const std::uint64_t q = t / kBase;
    *remainder = static_cast<std::uint32_t>(t - q * kBase);
    return static_cast<std::uint32_t>(q);
  } else {
    std::uint64_t q =
        static_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(t)) * 1e-8);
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
}

// True when an operand already reads as its normalised copy would (not zero or
// overflow, bounds inside the 64 positions and trimmed), so it can be used in place.
bool ReadsInPlace(const Decimal& d) {
  return d.form != kFormOverflow && d.sign != kSignZero && d.high < kDecimalPositions &&
         d.low <= d.high && d.digits[d.low] != 0 && d.digits[d.high] != 0;
}

// The limbs of words first..last (within low / 8 to high / 8) of a normalised value
// into v[0..last-first]. The bytes outside low..high are not part of the value and may
// hold anything, so the words holding low and high are masked.
// Inlined: as a call it costs the multiplication a tenth of its time.
[[gnu::always_inline]] inline void LoadWords(const Decimal& d, int first, int last,
                                             std::uint32_t* v) {
  const std::uint8_t* p = d.digits + 8 * first;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if (first == d.low >> 3) w &= ~0ull << (8 * (d.low & 7));
  for (int n = last - first; n > 0; --n) {
    *v++ = WordToLimb(w);
    p += 8;
    std::memcpy(&w, p, 8);
  }
  if (last == d.high >> 3) w &= ~0ull >> (8 * (7 - (d.high & 7)));
  *v = WordToLimb(w);
}

// low, high, sign and form of a result whose digit words lo_word..hi_word have been
// stored (the others being zero). A result without a non-zero digit stays zero.
void SetBounds(Decimal& d, int lo_word, int hi_word, bool negative) {
  auto word = [&d](int k) {
    std::uint64_t w;
    std::memcpy(&w, d.digits + 8 * k, 8);
    return w;
  };
  while (lo_word <= hi_word && word(lo_word) == 0) ++lo_word;
  if (lo_word > hi_word) return;
  while (word(hi_word) == 0) --hi_word;
  d.low = static_cast<std::uint8_t>(8 * lo_word + std::countr_zero(word(lo_word)) / 8);
  d.high = static_cast<std::uint8_t>(8 * hi_word + (63 - std::countl_zero(word(hi_word))) / 8);
  d.sign = negative ? kSignNegative : kSignPositive;
  if (d.low == d.high && d.digits[d.low] == 1)
    d.form = static_cast<std::uint8_t>(static_cast<std::int8_t>(d.low - kUnitsPosition));
}

// The decimal of magnitude v[first..last] (limb k at positions 8k to 8k+7, limbs
// outside the range zero). Every path returns d, so that it is built in the caller's
// result: reading a copy of it back right after its byte and word stores would stall.
Decimal FromLimbs(const std::uint32_t* v, int first, int last, bool negative) {
  Decimal d = Blank();
  for (int k = first; k <= last; ++k) {
    const std::uint64_t w = LimbToWord(v[k]);
    std::memcpy(d.digits + 8 * k, &w, 8);
  }
  SetBounds(d, first, last, negative);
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

// The columns of x[0..nx-1] times y[0..w-1] into c[0..nx+w-2], c[k] holding the sum
// of x[i] * y[k-i]: one row of products per limb of x, each row starting the highest
// column it reaches, so nothing needs clearing first. y is padded with zero limbs to
// the fixed width w.
template <int w>
void MultiplyRows(const std::uint32_t* x, int nx, const std::uint32_t* y, std::uint64_t* c) {
  const std::uint64_t x0 = x[0];
  for (int j = 0; j < w; ++j) c[j] = x0 * y[j];
  for (int i = 1; i < nx; ++i) {
    const std::uint64_t xi = x[i];
    ++c;
    for (int j = 0; j < w - 1; ++j) c[j] += xi * y[j];
    c[w - 1] = xi * y[w - 1];
  }
}

// floor(t / 10^8) for any t.
std::int64_t FloorDivideByBase(std::int64_t t) {
  const std::int64_t base = kBase;
  return t >= 0 ? t / base : -((-t - 1) / base) - 1;
}

// q = u / v, truncated: long division in base 10^8 of u (m limbs) by v (n limbs,
// v[n-1] != 0, m >= n); q receives m - n + 2 limbs.
//
// Each quotient limb is estimated in floating point from the top three limbs of the
// remainder over the divisor's top four. The remainder's limbs are signed 64-bit values,
// and the estimate times the divisor is taken from them limb by limb without carrying
// (the limb above the window is folded into the one below it first), so a quotient limb
// costs n multiplications and no carry chain. The limbs stay below 2 * 10^17 in size,
// which keeps the estimate within 10^-5 of the true quotient; 10^-5 is added, so its floor is
// the true limb or one above it, never below. One above leaves a remainder between -v
// and 0, and the next limb's estimate takes that back (the limbs of q may so run from
// -10^8 to 10^8 until they are carried into range at the end). Only the last remainder
// is carried into range, to take one from the last limb when it is negative.
void DivideLimbs(const std::uint32_t* u, int m, const std::uint32_t* v, int n, std::uint32_t* q) {
  constexpr double kB = kBase;
  // Added to every estimate: 2^32 makes it positive, so that truncating it is taking
  // its floor, and 10^-5 lifts it above the true quotient.
  constexpr double kBias = 4294967296.0, kOffset = kBias + 1e-5;
  // (The arrays are filled element by element: clearing them whole is a string
  // instruction that costs a fifth of the division.)
  std::int64_t limbs[4 + 2 * kLimbs], divisor_limbs[4 + kLimbs];
  std::int64_t* r = limbs + 4;          // r[-4..-1] are zero
  std::int64_t* d = divisor_limbs + 4;  // likewise
  for (int i = -4; i < 0; ++i) r[i] = d[i] = 0;
  for (int i = 0; i < m; ++i) r[i] = u[i];
  for (int i = 0; i < n; ++i) d[i] = v[i];
  // The divisor in units of 10^(8(n-2)), and the factors taking the remainder's top
  // three limbs to the quotient.
  const double divisor = d[n - 1] * kB + d[n - 2] + d[n - 3] * 1e-8 + d[n - 4] * 1e-16;
  const double f0 = 1 / divisor, f1 = f0 * kB, f_1 = f0 * 1e-8;
  const std::uint64_t top2 = static_cast<std::uint64_t>(d[n - 1]) * kBase + d[n - 2];
  // The window's top four limbs are kept in a, b, c and e (a with the limb above it
  // folded in), the rest in r.
  std::int64_t a = r[m - 1], b = r[m - 2], c = r[m - 3], e = r[m - 4];
  std::int64_t digits[2 * kLimbs];
  for (int j = m - n;; --j) {
    const double estimate = (static_cast<double>(a) * f1 + static_cast<double>(b) * f0) +
                            (static_cast<double>(c) * f_1 + kOffset);
    const std::int64_t digit = static_cast<std::int64_t>(estimate) - static_cast<std::int64_t>(kBias);
    digits[j] = digit;
    for (int i = 0; i < n - 4; ++i) r[j + i] -= digit * d[i];
    if (j == 0) {
      r[n - 1] = a - digit * d[n - 1];
      r[n - 2] = b - digit * d[n - 2];
      r[n - 3] = c - digit * d[n - 3];
      r[n - 4] = e - digit * d[n - 4];
      break;
    }
    // The next window: a folds into b. a * 10^8 alone may not fit; the sum does, and
    // unsigned arithmetic wraps to it.
    a = static_cast<std::int64_t>(static_cast<std::uint64_t>(b) + static_cast<std::uint64_t>(a) * kBase -
                                  static_cast<std::uint64_t>(digit) * top2);
    b = c - digit * d[n - 3];
    c = e - digit * d[n - 4];
    e = r[j + n - 5];
  }
  // The remainder carried into range: it is r[0..n-1] plus carry * 10^(8n), and lies
  // between -v and v; it is negative when carry is.
  std::int64_t carry = 0;
  for (int i = 0; i < n; ++i) carry = FloorDivideByBase(r[i] + carry);
  if (carry < 0) --digits[0];
  // The quotient's limbs carried into range.
  carry = 0;
  for (int j = 0; j <= m - n; ++j) {
    const std::int64_t t = digits[j] + carry;
    carry = FloorDivideByBase(t);
    q[j] = static_cast<std::uint32_t>(t - carry * kBase);
  }
  q[m - n + 1] = static_cast<std::uint32_t>(carry);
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
    digits.assign(1, '0');  // not = "0": GCC 12's i686 build warns falsely on that copy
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
  // Every path returns r, so that it is built in the caller's result (see FromLimbs).
  Decimal r = Blank();
  Decimal a_copy, b_copy;
  const Decimal* a = ReadsInPlace(a_in) ? &a_in : &(a_copy = Read(a_in));
  const Decimal* b = ReadsInPlace(b_in) ? &b_in : &(b_copy = Read(b_in));
  if (a->sign == kSignZero || b->sign == kSignZero) return r;
  // The leading digits alone make at least 10^((a.high - 32) + (b.high - 32)).
  if (a->high + b->high >= 3 * kUnitsPosition) {
    r.form = kFormOverflow;
    return r;
  }
  const bool negative = a->sign != b->sign;
  // The product column by column, column k holding the limb products at 10^(8k-64),
  // only over the words the operands use: leading and trailing zero words cost
  // nothing.
  const int lo_x = a->low >> 3, hi_x = a->high >> 3, lo_y = b->low >> 3, hi_y = b->high >> 3;
  const int first = lo_x + lo_y, last = hi_x + hi_y;  // last <= 11, as a.high + b.high < 96
  std::uint64_t column[3 * kLimbs];
  std::uint32_t x[kLimbs] = {}, y[kLimbs] = {};
  LoadWords(*a, lo_x, hi_x, x);
  LoadWords(*b, lo_y, hi_y, y);
  if (hi_x - lo_x < 4 && hi_y - lo_y < 4) {
    // Up to four words each (at least 25 significant digits): the sixteen products
    // written out, zero limbs filling the rest.
    std::uint64_t* c = column + first;
    const std::uint64_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    const std::uint64_t y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
    c[0] = x0 * y0;
    c[1] = x0 * y1 + x1 * y0;
    c[2] = x0 * y2 + x1 * y1 + x2 * y0;
    c[3] = x0 * y3 + x1 * y2 + x2 * y1 + x3 * y0;
    c[4] = x1 * y3 + x2 * y2 + x3 * y1;
    c[5] = x2 * y3 + x3 * y2;
    c[6] = x3 * y3;
  } else if (hi_y - lo_y < 4) {
    MultiplyRows<4>(x, hi_x - lo_x + 1, y, column + first);
  } else if (hi_x - lo_x < 4) {
    MultiplyRows<4>(y, hi_y - lo_y + 1, x, column + first);
  } else {
    MultiplyRows<8>(x, hi_x - lo_x + 1, y, column + first);
  }
  // Carries from the lowest column up, each column then giving one limb. A column and
  // its carry stay below 8.1 * 10^16. Limbs below 4 are the digits below 10^-32, which
  // are truncated; limbs 4 to 11 are the digit words of the result. The carry out of
  // the last column is below 10^8, as the product of values below 10^(8 hi_x + 8) and
  // 10^(8 hi_y + 8) is below 10^(8 last + 16); in limb 12 (10^32 and above) it does
  // not fit.
  std::uint64_t carry = 0;
  int k = first;
  for (; k < 4 && k <= last; ++k) {
    std::uint32_t limb;
    carry = DivideByBase(column[k] + carry, &limb);
  }
  for (; k <= last; ++k) {
    std::uint32_t limb;
    carry = DivideByBase(column[k] + carry, &limb);
    const std::uint64_t word = LimbToWord(limb);
    std::memcpy(r.digits + 8 * (k - 4), &word, 8);
  }
  if (carry && last >= 3) {  // (a carry into a limb below 4 is truncated with it)
    if (last == 11 || carry >= kBase) {  // (the second only for bytes that are no digits)
      r = DecimalOverflow();
      return r;
    }
    const std::uint64_t word = LimbToWord(static_cast<std::uint32_t>(carry));
    std::memcpy(r.digits + 8 * (last - 3), &word, 8);
  }
  SetBounds(r, std::max(first, 4) - 4, std::min(last + 1, 11) - 4, negative);
  return r;
}

Decimal DecimalDivide(const Decimal& a_in, const Decimal& b_in) {
  Decimal a_copy, b_copy;
  const Decimal* a = ReadsInPlace(a_in) ? &a_in : &(a_copy = Read(a_in));
  const Decimal* b = ReadsInPlace(b_in) ? &b_in : &(b_copy = Read(b_in));
  if (a->sign == kSignZero || b->sign == kSignZero) return DecimalZero();
  if (a->sign == b->sign && CompareMagnitude(*a, *b) == 0) return DecimalFromInteger(1);
  const bool negative = a->sign != b->sign;
  const int lo_a = a->low >> 3, hi_a = a->high >> 3;
  if (b->low < 3) {
    // Digits below 10^-29: the divisor is rounded to 29 places first.
    if (b != &b_copy) b_copy = *b;
    b = &b_copy;
    DecimalRoundAt(b_copy, 3);
    if (IsOverflow(b_copy)) {
      // A divisor of 32 nines and more rounds up to 10^32, one past the positions: the
      // quotient is the dividend moved down 32 places.
      if (hi_a < 4) return DecimalZero();
      std::uint32_t q[kLimbs] = {};
      const int from = std::max(lo_a, 4);
      LoadWords(*a, from, hi_a, q + from - 4);
      for (std::uint32_t& limb : q) limb %= kBase;  // (changes only bytes that are no digits)
      return FromLimbs(q, from - 4, hi_a - 4, negative);
    }
    if (b_copy.sign == kSignZero) return DecimalZero();
  }
  // In limbs, a * 10^32 is x and b * 10^32 is y * 10^(8 lo_b), y's lowest limb not
  // zero. The quotient * 10^32, truncated, is x * 10^64 / (b * 10^32), that is
  // x * 10^(8 shift) / y with shift = 4 - lo_b; when shift is negative, x's limbs below
  // -shift are dropped first (the quotient of the truncated dividend is the same).
  const int lo_b = b->low >> 3, hi_b = b->high >> 3;
  const int shift = 4 - lo_b, from = std::max(lo_a, -shift);
  const int m = hi_a + shift + 1;  // the dividend's limbs
  std::uint32_t u[2 * kLimbs] = {}, y[kLimbs], q[2 * kLimbs + 1];
  LoadWords(*b, lo_b, hi_b, y);
  int n = hi_b - lo_b + 1;
  while (n > 0 && y[n - 1] == 0) --n;  // (only for bytes that are no digits)
  if (n == 0 || from > hi_a || m < n) return DecimalZero();
  LoadWords(*a, from, hi_a, u + from + shift);
  DivideLimbs(u, m, y, n, q);
  // Quotient limbs from 8 up are 10^32 and above.
  for (int j = kLimbs; j <= m - n + 1; ++j)
    if (q[j]) return DecimalOverflow();
  return FromLimbs(q, 0, std::min(m - n, kLimbs - 1), negative);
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
