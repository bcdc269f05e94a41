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

  const std::string in_path = ::testing::TempDir() + "decimal_cases.txt";
  const std::string out_path = ::testing::TempDir() + "decimal_expected.txt";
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

}  // namespace
}  // namespace tsl::core
