// Differential test of the decimal arithmetic and text conversion against Python's
// integers and decimal module (decimal_reference.py), over random operands within 32
// integer and 32 fraction digits. Host only: it runs python3.
#include "runtime/core/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef TSL_DECIMAL_REFERENCE
#error "TSL_DECIMAL_REFERENCE must name decimal_reference.py"
#endif

namespace tsl::core {
namespace {

std::mt19937_64 g_random(20261211);

int Uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(g_random);
}

std::string Digits(int count, bool leading_nonzero) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s.push_back(static_cast<char>('0' + (i == 0 && leading_nonzero ? Uniform(1, 9) : Uniform(0, 9))));
  return s;
}

// A random operand: shapes that stress carries and borrows (runs of 9s and 0s, powers
// of ten, a single digit) as well as plain random digits.
std::string Operand() {
  std::string sign = Uniform(0, 2) == 0 ? "-" : "";
  int shape = Uniform(0, 9);
  int whole = Uniform(0, 32), frac = Uniform(0, 32);
  if (shape == 0) return sign + std::string(static_cast<std::size_t>(std::max(whole, 1)), '9') +
                         (frac ? "." + std::string(static_cast<std::size_t>(frac), '9') : "");
  if (shape == 1) return sign + "1" + std::string(static_cast<std::size_t>(Uniform(0, 31)), '0');
  if (shape == 2) return sign + "0." + std::string(static_cast<std::size_t>(Uniform(0, 31)), '0') + "1";
  if (shape == 3) return sign + std::to_string(Uniform(0, 9));
  if (shape == 4) { whole = Uniform(0, 3); frac = Uniform(25, 32); }
  std::string text = whole ? Digits(whole, true) : "0";
  if (frac) text += "." + Digits(frac, false);
  return sign + text;
}

// Random text in every syntax the reader takes and Python reads the same way.
std::string Text() {
  std::string text = Uniform(0, 1) ? "-" : (Uniform(0, 3) == 0 ? "+" : "");
  text += std::string(static_cast<std::size_t>(Uniform(0, 3)), '0');
  text += Digits(Uniform(0, 40), false);
  if (Uniform(0, 1)) text += "." + Digits(Uniform(0, 40), false);
  if (text.find_first_of("0123456789") == std::string::npos) text += "7";
  if (Uniform(0, 1))
    text += "e" + std::string(Uniform(0, 1) ? "-" : "") + std::to_string(Uniform(0, 70));
  return text;
}

struct Case {
  std::string op, a, b;
};

std::string Compute(const Case& c) {
  Decimal a = DecimalFromText(c.a), b = DecimalFromText(c.b);
  if (c.op == "text") return DecimalToString(a);
  if (c.op == "+") return DecimalToString(DecimalAdd(a, b));
  if (c.op == "-") return DecimalToString(DecimalSubtract(a, b));
  if (c.op == "*") return DecimalToString(DecimalMultiply(a, b));
  if (c.op == "/") return DecimalToString(DecimalDivide(a, b));
  return std::to_string(DecimalCompare(a, b));
}

// Runs the reference over the cases and checks every result against ours.
void ExpectAgreement(const std::vector<Case>& cases, const std::string& name) {
  const std::string in_path = ::testing::TempDir() + name + "_cases.txt";
  const std::string out_path = ::testing::TempDir() + name + "_expected.txt";
  {
    std::ofstream in(in_path);
    for (const Case& c : cases) in << c.op << ' ' << c.a << ' ' << c.b << '\n';
  }
  const std::string command = std::string(TSL_PYTHON) + " " + TSL_DECIMAL_REFERENCE + " < " +
                              in_path + " > " + out_path;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream out(out_path);
  std::string expected;
  int failures = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(std::getline(out, expected)) << "reference output ends early";
    std::string actual = Compute(c);
    if (actual != expected && ++failures <= 20)
      ADD_FAILURE() << c.a << ' ' << c.op << ' ' << c.b << "\n  ours:   " << actual
                    << "\n  python: " << expected;
  }
  EXPECT_EQ(failures, 0);
}

TEST(DecimalDifferential, AgreesWithPythonDecimal) {
  std::vector<Case> cases;
  const char* ops[] = {"+", "-", "*", "/", "cmp"};
  for (const char* op : ops)
    for (int i = 0; i < 4000; ++i) {
      std::string a = Operand();
      std::string b = Uniform(0, 20) == 0 ? a : Operand();
      cases.push_back({op, a, b});
    }
  for (int i = 0; i < 4000; ++i) cases.push_back({"text", Text(), "0"});
  ExpectAgreement(cases, "decimal");
}

// ---- multiplication and division by word layout ------------------------------------
//
// Products and quotients work on the eight-digit words an operand's digits occupy
// (positions 0-7, 8-15, ...): operands of up to four words each multiply by a fixed
// scheme, longer ones row by row; a quotient limb may be estimated one off and put
// right later. These cases place the digits at every alignment and length, and aim at
// the carries, the truncation below 10^-32, the overflow limit and exact quotients.

// A decimal as mantissa digits (most significant first, no sign) times 10^exponent.
struct Scaled {
  std::string mantissa;
  int exponent;
};

// Text of a Scaled value, with a "-" when negative.
std::string ToText(const Scaled& v, bool negative) {
  std::string digits = v.mantissa;
  int exponent = v.exponent;
  if (exponent > 0) {
    digits += std::string(static_cast<std::size_t>(exponent), '0');
    exponent = 0;
  }
  const std::size_t frac = static_cast<std::size_t>(-exponent);
  if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
  std::string text = digits.substr(0, digits.size() - frac);
  if (frac) text += "." + digits.substr(digits.size() - frac);
  return (negative ? "-" : "") + text;
}

// The exact product of two Scaled values (schoolbook on the digit strings).
Scaled Times(const Scaled& x, const Scaled& y) {
  std::vector<int> sum(x.mantissa.size() + y.mantissa.size(), 0);
  for (std::size_t i = 0; i < x.mantissa.size(); ++i)
    for (std::size_t j = 0; j < y.mantissa.size(); ++j)
      sum[i + j + 1] += (x.mantissa[i] - '0') * (y.mantissa[j] - '0');
  for (std::size_t k = sum.size() - 1; k > 0; --k) {
    sum[k - 1] += sum[k] / 10;
    sum[k] %= 10;
  }
  std::string digits;
  for (int d : sum) digits.push_back(static_cast<char>('0' + d));
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  return {digits.substr(lead), x.exponent + y.exponent};
}

// A Scaled value less one in its last place (a lone 1 becomes 9 one place down, to
// stay above zero).
Scaled Minus1(Scaled v) {
  std::size_t k = v.mantissa.size();
  while (k > 0 && v.mantissa[k - 1] == '0') v.mantissa[--k] = '9';
  if (k == 0) return v;  // was zero
  --v.mantissa[k - 1];
  if (v.mantissa == "0") return {"9", v.exponent - 1};
  const std::size_t lead = std::min(v.mantissa.find_first_not_of('0'), v.mantissa.size() - 1);
  return {v.mantissa.substr(lead), v.exponent};
}

// Digits drawn in one of several patterns: random, runs of nines, mostly zeros with a
// few others, mostly nines with a few others, or a one and zeros. The first is never 0.
std::string Pattern(int count) {
  const int pattern = Uniform(0, 4);
  std::string s;
  for (int i = 0; i < count; ++i) {
    char c;
    switch (pattern) {
      case 0: c = static_cast<char>('0' + Uniform(0, 9)); break;
      case 1: c = '9'; break;
      case 2: c = Uniform(0, 7) == 0 ? static_cast<char>('0' + Uniform(1, 9)) : '0'; break;
      case 3: c = Uniform(0, 7) == 0 ? static_cast<char>('0' + Uniform(0, 8)) : '9'; break;
      default: c = i == 0 ? '1' : '0'; break;
    }
    s.push_back(c);
  }
  if (s[0] == '0') s[0] = static_cast<char>('0' + Uniform(1, 9));
  return s;
}

// `count` significant digits with the leading one at `top` (32 is the units digit).
Scaled AtPosition(int count, int top) { return {Pattern(count), top - (count - 1) - 32}; }

// Any length from one digit to all 64 positions, at any alignment.
Scaled AnyLayout() {
  const int count = Uniform(0, 3) == 0 ? Uniform(1, 4) : Uniform(1, 64);
  return AtPosition(count, Uniform(count - 1, 63));
}

bool AnySign() { return Uniform(0, 1) == 1; }

TEST(DecimalDifferential, MultiplyAndDivideAtEveryWordLayout) {
  std::vector<Case> cases;
  for (int i = 0; i < 4000; ++i) {
    cases.push_back({"*", ToText(AnyLayout(), AnySign()), ToText(AnyLayout(), AnySign())});
    cases.push_back({"/", ToText(AnyLayout(), AnySign()), ToText(AnyLayout(), AnySign())});
  }
  // Products whose leading digit lands at 10^31 or 10^32, either side of the limit.
  for (int i = 0; i < 2000; ++i) {
    const int top_a = Uniform(32, 63), count_a = Uniform(1, std::min(top_a + 1, 40));
    const int top_b = Uniform(94, 95) - top_a, count_b = Uniform(1, std::min(top_b + 1, 40));
    cases.push_back({"*", ToText(AtPosition(count_a, top_a), AnySign()),
                     ToText(AtPosition(count_b, top_b), AnySign())});
  }
  // Products and quotients far below one: carries out of digits that are all truncated.
  for (int i = 0; i < 1000; ++i) {
    const int count_a = Uniform(1, 24), count_b = Uniform(1, 24);
    cases.push_back({"*", ToText(AtPosition(count_a, Uniform(count_a - 1, 31)), AnySign()),
                     ToText(AtPosition(count_b, Uniform(count_b - 1, 31)), AnySign())});
  }
  // Exact quotients (a = b * k, b without digits below 10^-29 so that it is not
  // rounded), where an estimated quotient limb is as likely to come out one too high as
  // one too low, and quotients beyond 10^32. a stays below 10^32.
  for (int i = 0; i < 3000; ++i) {
    const int count = Uniform(1, 34), top_b = Uniform(count + 2, 63);
    const int top_k_limit = 94 - top_b, k_count = Uniform(1, std::min(40, top_k_limit + 1));
    const Scaled b = AtPosition(count, top_b);
    const Scaled k = AtPosition(k_count, Uniform(k_count - 1, top_k_limit));
    Scaled a = Times(b, k);
    // Half of them less one in a's last place: the quotient is then just below a limb
    // boundary, where its estimate comes out one too high.
    if (Uniform(0, 1)) a = Minus1(a);
    cases.push_back({"/", ToText(a, AnySign()), ToText(b, AnySign())});
  }
  ExpectAgreement(cases, "word_layout");
}

}  // namespace
}  // namespace tsl::core
