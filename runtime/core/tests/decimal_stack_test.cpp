// The decimal stack: operations on the top entries, conversions with the string stack,
// and the fatal failures of misuse.
#include "runtime/core/decimal_stack.h"

#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/tests/fatal_catcher.h"
#include "runtime/core/thread_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace tsl::core {
namespace {

using testing::FatalCatcher;

// Fixture for every test below; TearDown empties both stacks, because they belong to the thread
// and leftover entries would carry into the next test run on it.
class DecimalStackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (DecimalStackDepth() > 0) DropDecimal();
    DropAll();
  }
  FatalCatcher catcher_;
};

// Pops the top decimal as terminated text; 80 bytes hold the longest value used here: a sign, 64
// digits and a point.
std::string PopText() {
  char buffer[80];
  PopDecimalToText(buffer, sizeof buffer);
  return buffer;
}

// Each case pushes a, then b; the operation pops both and leaves one result, so the depth is 1.
// SubtractReversed gives b minus a: 2 - 1.5 = 0.5.
TEST_F(DecimalStackTest, ArithmeticOnTheTopEntries) {
  struct Case {
    void (*op)();
    const char* a;
    const char* b;
    const char* out;
  } cases[] = {
      {&Add, "1.5", "2", "3.5"},
      {&Subtract, "1.5", "2", "-0.5"},
      {&SubtractReversed, "1.5", "2", "0.5"},
      {&Multiply, "1.5", "2", "3"},
      {&Divide, "1", "3", "0.33333333333333333333333333333333"},
  };
  for (const Case& c : cases) {
    PushDecimalText(c.a);
    PushDecimalText(c.b);
    c.op();
    EXPECT_EQ(DecimalStackDepth(), 1);
    EXPECT_EQ(PopText(), c.out) << c.a << ", " << c.b;
  }
  // Negate, Abs and Power act on the top entry alone; 4 to the power -2 is 1/16 = 0.0625.
  PushDecimalInteger(-4);
  Negate();
  EXPECT_EQ(PopDecimalInteger(), 4);
  PushDecimalInteger(-4);
  Abs();
  EXPECT_EQ(PopDecimalInteger(), 4);
  PushDecimalInteger(4);
  Power(-2);
  EXPECT_EQ(PopText(), "0.0625");
}

// CompareTop pops b, then a, and compares a with b, so 1 against 2 gives -1. A double 2.5 and the
// text "2.50" compare equal.
TEST_F(DecimalStackTest, CompareTopPopsBThenA) {
  PushDecimalInteger(1);
  PushDecimalInteger(2);
  EXPECT_EQ(CompareTop(), -1);
  PushDecimalDouble(2.5);
  PushDecimalText("2.50");
  EXPECT_EQ(CompareTop(), 0);
  EXPECT_EQ(DecimalStackDepth(), 0);
  PushDecimalUnsigned(0);
  EXPECT_EQ(PopIsNonZero(), 0);
  PushDecimalText("0.0001");
  EXPECT_EQ(PopIsNonZero(), 1);
}

// StringToDecimal takes the top string entry, leading blank included, onto the decimal stack;
// PushNumberFromDecimal goes back, dropping the trailing zero.
TEST_F(DecimalStackTest, ConversionsWithTheStringStack) {
  PushZText(" -12.50");
  StringToDecimal();
  EXPECT_EQ(StringStackDepth(), 0);
  PushNumberFromDecimal();
  EXPECT_EQ(DecimalStackDepth(), 0);
  EXPECT_EQ(PopString(), "-12.5");

  // 32 integer digits, a point and 32 fraction digits make 65 characters, more than the 24 bytes
  // an inline entry holds.
  PushDecimalText("99999999999999999999999999999999.99999999999999999999999999999999");
  PushNumberFromDecimal();  // longer than the inline buffer
  EXPECT_EQ(TopTextLength(), 65u);
  EXPECT_EQ(PopString(), "99999999999999999999999999999999.99999999999999999999999999999999");
}

// "-12.5" needs 6 bytes with its terminator, so 4 bytes give length 0 and an empty string.
TEST_F(DecimalStackTest, PopToTextIntoSmallBuffer) {
  char buffer[4];
  std::memset(buffer, 'x', sizeof buffer);
  PushDecimalText("-12.5");
  EXPECT_EQ(PopDecimalToText(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(DecimalStackDepth(), 0);  // dropped all the same
}

TEST_F(DecimalStackTest, MisuseIsFatal) {
  for (int i = 0; i < DecimalStack::kCapacity; ++i) PushDecimalInteger(i);
  EXPECT_EQ(TSL_FATAL_CODE(PushDecimalInteger(10)), 0x180000u);
  while (DecimalStackDepth() > 0) DropDecimal();
  EXPECT_EQ(TSL_FATAL_CODE(PopDecimalInteger()), 0x300000u);
  PushDecimalInteger(1);
  // Add pops b first, so the failure comes from the missing a.
  EXPECT_EQ(TSL_FATAL_CODE(Add()), 0x300000u);  // b popped, a missing
  PushDecimalInteger(1);
  EXPECT_EQ(TSL_FATAL_CODE(CurrentDecimalStack().Top(3)), 0x600000u);
}

// Provider installed through ScopedHook for one block only; with it, both stacks fail on first
// use, each with its own code.
ThreadState* NoThreadRecord() { return nullptr; }

TEST_F(DecimalStackTest, NoThreadRecordIsFatal) {
  std::uint32_t decimal_code = 0, string_code = 0;
  {
    ScopedHook<&SetThreadStateProvider> no_record(&NoThreadRecord);
    decimal_code = TSL_FATAL_CODE(PushDecimalInteger(1));
    string_code = TSL_FATAL_CODE(PushInteger(1));
  }
  EXPECT_EQ(decimal_code, 0x6000000u);
  EXPECT_EQ(string_code, 0x4000000u);
}

// The new thread starts with an empty decimal stack, and its push of 7 stays there, leaving this
// thread with only 5.
TEST_F(DecimalStackTest, EachThreadHasItsOwnStacks) {
  PushDecimalInteger(5);
  int other_depth = -1;
  std::thread([&] {
    other_depth = DecimalStackDepth();
    PushDecimalInteger(7);
  }).join();
  EXPECT_EQ(other_depth, 0);
  EXPECT_EQ(DecimalStackDepth(), 1);
  EXPECT_EQ(PopDecimalInteger(), 5);
}

}  // namespace
}  // namespace tsl::core
