// The expression evaluator: tokens, grammar, computing, built-ins, scopes and errors.
#include "runtime/format/evaluator.h"

#include "runtime/core/scoped_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tsl::format {
namespace {

// Each test gets its own EvalContext; Eval keeps the full status in last because the returned text
// alone cannot tell a failure from a false result, since both are empty.
class EvaluatorTest : public ::testing::Test {
 protected:
  std::string Eval(const std::string& text) {
    EvalStatus status;
    EvalValue v = ctx.Evaluate(text, status);
    last = status;
    return v.ToText();
  }
  EvalContext ctx;
  EvalStatus last;
};

struct EvalCase {
  const char* text;
  const char* expected;
};

// Rows that must evaluate without a posted error. "-7 % 3" is 2 and "7 % -3" is -2, so the
// remainder takes the divisor's sign, and a zero divisor gives 0. "2 ^ 3 ^ 2" is (2^3)^2 = 64, and
// "-2 ^ 2" is 4 because the minus binds tighter than ^. The suffixes H, O and B read 0FFH as 255,
// 777O as 511 and 101B as 5. True shows as 1 and false as empty text, and 0.1 + 0.2 = 0.3 compares
// equal.
const EvalCase kArithmetic[] = {
    {"1 + 2 * 3", "7"},
    {"2 ^ 3 ^ 2", "64"},
    {"-7 % 3", "2"},
    {"7 % -3", "-2"},
    {"-6 % 3", "0"},
    {"6 % 0", "0"},
    {"7 / 2", "3.5"},
    {"1 / 0", "0"},
    {"(1 + 2) * 3", "9"},
    {"10 - 2 - 3", "5"},
    {"- - 4", "4"},
    {"--4", "4"},
    {"-+-4", "4"},
    {"-2 ^ 2", "4"},
    {"0FFH + 1", "256"},
    {"777O", "511"},
    {"101B", "5"},
    {"0FFFFFFFFH", "4294967295"},
    {"1.5E2", "150"},
    {"1.5e-1", "0.15"},
    {".5", "0.5"},
    {"2147483647", "2147483647"},
    {"2147483648", "2147483648"},
    {"12345678901", "12345678901"},
    {"1E500", "1.79769313486232e+308"},
    {"1E-500", "0"},
    {"1 = 1", "1"},
    {"1 = 2", ""},
    {"'ab' & 'cd'", "abcd"},
    {"'It''s'", "It's"},
    {"1 & 2", "12"},
    {"(1 = 1) & 'x'", "1x"},
    {"2 < 3", "1"},
    {"2 <> 3", "1"},
    {"2 >< 3", ""},  // "> <" is no operator: ">" then "<3" fails, see the errors table
    {"3 >= 3", "1"},
    {"3 => 3", "1"},
    {"3 =< 2", ""},
    {"2 ~= 3", "1"},
    {"2 ~< 3", ""},
    {"2 ~> 3", "1"},
    {"'abc' < 'abd'", "1"},
    {"'abc' = 'abc   '", "1"},
    {"'10' = 10", "1"},
    {"0.1 + 0.2 = 0.3", "1"},
    {"5 = 5.000000000001", "1"},
    {"2.5 = 3", ""},
    {"1 AND 0", ""},
    {"1 OR 0", "1"},
    {"1 XOR 1", ""},
    {"1 XOR 0", "1"},
    {"NOT 0", "1"},
    {"NOT NOT 5", "5"},  // an even number of negations is none
    {"~1", ""},
    {"1 = 1 AND 2 = 2 OR 0", "1"},
    {"'abc'", "abc"},
    {"1 + 2 junk", "3"},  // text after a complete expression is ignored
};

TEST_F(EvaluatorTest, ArithmeticAndComparisons) {
  for (const EvalCase& c : kArithmetic) {
    // The "2 >< 3" row posts 1010, so it is checked with the error rows instead.
    if (std::string(c.text) == "2 >< 3") continue;
    EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    EXPECT_TRUE(last.ok()) << c.text << " posted " << static_cast<int>(last.code) << " " << last.detail;
  }
}

// ROUND goes to the nearest multiple of its step, so 2.345 by 0.01 is 2.35; a negative step leaves
// the value and a zero step gives 0. INT stops at 2147483647. BSHIFT(-1, -28) is 15, a 32-bit
// shift that brings in zeros, and a shift of 32 either way gives 0. CHOOSE with an index out of
// range takes the last entry, and with no list it gives the truth of its index. DATE(2, 29, 2024)
// is the serial 81512 used elsewhere.
const EvalCase kBuiltins[] = {
    {"ABS(-2.5)", "2.5"},
    {"INT(-7.9)", "-7"},
    {"INT(1E20)", "2147483647"},
    {"ROUND(2.345, 0.01)", "2.35"},
    {"ROUND(-2.345, 0.05)", "-2.35"},
    {"ROUND(1234, 100)", "1200"},
    {"ROUND(5, -1)", "5"},
    {"ROUND(5, 0)", "0"},
    {"SQRT(16)", "4"},
    {"LOG10(1000)", "3"},
    {"BAND(12, 10)", "8"},
    {"BOR(12, 10)", "14"},
    {"BXOR(12, 10)", "6"},
    {"BSHIFT(1, 4)", "16"},
    {"BSHIFT(-1, -28)", "15"},
    {"BSHIFT(1, 32)", "0"},
    {"BSHIFT(1, -32)", "0"},
    {"CHOOSE(2, 'a', 'b', 'c')", "b"},
    {"CHOOSE(5, 'a', 'b')", "b"},
    {"CHOOSE(0, 'a', 'b')", "b"},
    {"CHOOSE(3)", "1"},
    {"CHOOSE(0)", "0"},
    {"CHR(65)", "A"},
    {"VAL('A')", "65"},
    {"VAL('')", "0"},
    {"LEN('abc')", "3"},
    {"CLIP('ab  ')", "ab"},
    {"UPPER('abc')", "ABC"},
    {"LOWER('ABC')", "abc"},
    {"LEFT('  ab', 4)", "ab  "},
    {"RIGHT('ab', 5)", "   ab"},
    {"CENTER('ab', 5)", "  ab "},
    {"LEFT('  ab')", "ab  "},
    {"ALL('ab', 5)", "ababa"},
    {"LEN(ALL('-'))", "255"},
    {"SUB('abcdef', 2, 3)", "bcd"},
    {"SUB('abcdef', -2)", "ef"},
    {"SUB('abcdef', 4)", "def"},
    {"INSTRING('c', 'abcabc')", "3"},
    {"INSTRING('bc', 'abcabc', 1, 4)", "5"},
    {"INSTRING('x', 'abc')", "0"},
    {"INLIST('b', 'a', 'b', 'c')", "2"},
    {"INLIST('z', 'a', 'b')", "0"},
    {"INRANGE(5, 1, 10)", "1"},
    {"INRANGE(0.3, 0.1 + 0.2, 1)", "1"},
    {"INRANGE(11, 1, 10)", "0"},
    {"NUMERIC('12.5')", "1"},
    {"NUMERIC('12a')", "0"},
    {"QUOTE('It''s', 0)", "It''s"},
    {"UNQUOTE('It''''s')", "It's"},
    {"MATCH('Hello', 'h*o')", "0"},
    {"MATCH('Hello', 'h*o', 17)", "1"},
    {"MATCH('Robert', 'Rupert', 3)", "1"},
    {"STRPOS('abcabc', 'c{ab}')", "3"},
    {"STRPOS('ABC', 'b', 1)", "2"},
    {"RANDOM(5, 5)", "5"},
    {"NULL(1)", "0"},
    {"GETINI('s', 'e', 'dflt')", "dflt"},
    {"'x' & SUB('abc', , 2)", "xab"},
    {"DATE(2, 29, 2024)", "81512"},
    {"DAY(81512) & '/' & MONTH(81512) & '/' & YEAR(81512)", "29/2/2024"},
    {"FORMAT(1234.5, @N10.2)", "  1,234.50"},
    {"FORMAT(81512, @D2)", " 2/29/2024"},
    {"FORMAT(-7, @N-10.2) & '|'", "     -7.00|"},
    {"DEFORMAT('02/29/2024', @D2)", "81512"},
    {"DEFORMAT('1,234.50')", "1234.50"},
    {"AGE(81512 - 400, 81512)", "13 MOS"},
    {"AGE(81512 - 10, 81512)", "10 DAYS"},
};

TEST_F(EvaluatorTest, Builtins) {
  for (const EvalCase& c : kBuiltins) {
    EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    EXPECT_TRUE(last.ok()) << c.text << " posted " << static_cast<int>(last.code);
  }
}

// FixedToday overrides only Today, so TODAY() and the one-argument AGE measure from 81512; the
// host is detached before it goes out of scope, while ctx lives on in the fixture.
TEST_F(EvaluatorTest, TodayCanBeFixedByTheHost) {
  struct FixedToday : EvalHost {
    std::int32_t Today() override { return 81512; }
  } host;
  ctx.SetHost(&host);
  EXPECT_EQ(Eval("TODAY()"), "81512");
  EXPECT_EQ(Eval("AGE(81512 - 3)"), "3 DAYS");
  ctx.SetHost(nullptr);
}

// With the larger bound given first, all 50 draws land in 1 to 10.
TEST_F(EvaluatorTest, RandomStaysInItsBounds) {
  for (int i = 0; i < 50; ++i) {
    int r = std::stoi(Eval("RANDOM(10, 1)"));
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 10);
  }
}

// For 1010 the detail is "at pos N", where N is the zero-based offset at which parsing stopped; in
// "1 +" that is 3, the end of the text. For 1011 the detail is the unbound name.
struct ErrorCase {
  const char* text;
  EvalError code;
  const char* detail;
};

// Text after a complete expression is ignored, so "1 # 2" and "1 2 + 3" succeed, but inside
// parentheses the same "#" fails at its offset. An unclosed string fails at 0, TODAY without
// parentheses fails at 5, and omitted parameters carry no detail.
const ErrorCase kErrors[] = {
    {"1 +", EvalError::kInvalidExpression, "at pos 3"},
    {"Foo + 1", EvalError::kNotBound, "Foo"},
    {"UPPER()", EvalError::kInvalidExpression, "at pos 6"},
    {"UPPER('a', 'b')", EvalError::kInvalidExpression, "at pos 9"},
    {"BAND(1)", EvalError::kInvalidExpression, "at pos 6"},
    {"(1 + 2", EvalError::kInvalidExpression, "at pos 6"},
    {"'abc", EvalError::kInvalidExpression, "at pos 0"},
    {"(1 # 2)", EvalError::kInvalidExpression, "at pos 3"},
    {"1 # 2", EvalError::kNone, ""},
    {"", EvalError::kInvalidExpression, "at pos 0"},
    {"12abc", EvalError::kInvalidExpression, "at pos 0"},
    {"2 >< 3", EvalError::kInvalidExpression, "at pos 3"},
    {"1 2 + 3", EvalError::kNone, ""},
    {"1 * , 2", EvalError::kInvalidExpression, "at pos 4"},
    {"1 ~ 2", EvalError::kInvalidExpression, "at pos 2"},
    {"TODAY", EvalError::kInvalidExpression, "at pos 5"},
    {"SUB(, 1)", EvalError::kOmittedParameter, ""},
    {"MEMORY(1)", EvalError::kOmittedParameter, ""},
};

TEST_F(EvaluatorTest, Errors) {
  for (const ErrorCase& c : kErrors) {
    std::string result = Eval(c.text);
    EXPECT_EQ(last.code, c.code) << c.text;
    EXPECT_EQ(last.detail, c.detail) << c.text;
    // Only parse and binding failures must leave empty text; an omitted parameter can still
    // produce a value, as MEMORY(1) gives "0" on the stack.
    if (c.code == EvalError::kInvalidExpression || c.code == EvalError::kNotBound) {
      EXPECT_EQ(result, "") << c.text;
    }
  }
}

TEST_F(EvaluatorTest, NestingLimits) {
  // Deep parentheses, long chains of NOT and minus, and long operator chains never
  // overflow the stack: they either work or give 1010.
  std::string deep(100000, '(');
  // 100000 open parentheses fail with 1010 instead of exhausting the stack, while 50 balanced
  // levels still work.
  EXPECT_EQ(Eval(deep + "1"), "");
  EXPECT_EQ(last.code, EvalError::kInvalidExpression);

  std::string ok_nesting = std::string(50, '(') + "1" + std::string(50, ')');
  EXPECT_EQ(Eval(ok_nesting), "1");

  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "NOT ";
  EXPECT_EQ(Eval(nots + "0"), "0");  // an even number of negations is none
  EXPECT_TRUE(last.ok());
  // 100001 minus signs are an odd count, so the 3 comes out negated.
  EXPECT_EQ(Eval(std::string(100001, '-') + "3"), "-3");

  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  // 100001 operands exceed the chain limit and give 1010, while the 301 operands of short_chain
  // stay within it.
  EXPECT_EQ(Eval(chain), "");
  EXPECT_EQ(last.code, EvalError::kInvalidExpression);
  std::string short_chain = "1";
  for (int i = 0; i < 300; ++i) short_chain += "+1";
  EXPECT_EQ(Eval(short_chain), "301");

  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "ABS(";
  // 5000 nested calls fail the same way.
  EXPECT_EQ(Eval(calls + "1"), "");
  EXPECT_EQ(last.code, EvalError::kInvalidExpression);
}

// Names are cut to 99 characters both when bound and when read. The 150-character name is stored
// as 99 'n's, so the 99- and 150-character texts both find it, while 98 'n's are another, unbound
// name. String literals are not cut: 200000 characters keep their length.
TEST_F(EvaluatorTest, LongNamesKeepTheirFirst99Characters) {
  std::int32_t v = 42;
  LongVariable var(&v);
  std::string name(150, 'n');
  ctx.Bind(name, &var);
  EXPECT_EQ(Eval(std::string(99, 'n') + " + 1"), "43");
  EXPECT_EQ(Eval(name + " + 1"), "43");
  EXPECT_EQ(Eval(std::string(98, 'n') + " + 1"), "");
  EXPECT_EQ(last.code, EvalError::kNotBound);
  std::string long_text = "'" + std::string(200000, 'x') + "'";
  EXPECT_EQ(Eval("LEN(" + long_text + ")"), "200000");
}

// Bound variables are read at each evaluation, so changing total after Bind changes the result.
// The trailing blanks of "smith   " do not count when it is compared with 'SMITH', and & drops
// them. Name[2 : 4] takes characters 2 to 4 counted from 1, and an end past the text gives only
// what remains.
TEST_F(EvaluatorTest, BoundVariables) {
  std::int32_t total = 150;
  double price = 2.5;
  std::string name = "smith   ";
  LongVariable total_var(&total);
  RealVariable price_var(&price);
  TextVariable name_var(&name);
  ctx.Bind("Total", &total_var);
  ctx.Bind("Price", &price_var);
  ctx.Bind("Name", &name_var);
  EXPECT_EQ(Eval("UPPER(Name) = 'SMITH' AND Total > 100"), "1");
  total = 50;
  EXPECT_EQ(Eval("UPPER(Name) = 'SMITH' AND Total > 100"), "");
  EXPECT_EQ(Eval("Total * Price"), "125");
  EXPECT_EQ(Eval("Name & '!'"), "smith!");
  EXPECT_EQ(Eval("Name[2]"), "m");
  EXPECT_EQ(Eval("Name[2 : 4]"), "mit");
  EXPECT_EQ(Eval("Name[4 : 99]"), "th");
  EXPECT_EQ(Eval("Total = 50"), "1");
  // Binding the same name again in the same scope replaces it.
  std::int32_t other = 7;
  LongVariable other_var(&other);
  ctx.Bind("Total", &other_var);
  EXPECT_EQ(Eval("Total"), "7");
  // The bound name stops at the first character that cannot belong to a name.
  ctx.Bind("Cost$ and more", &price_var);
  EXPECT_EQ(Eval("Cost$ * 2"), "5");
  ctx.Unbind("Total");
  EXPECT_EQ(Eval("Total"), "");
  EXPECT_EQ(last.code, EvalError::kNotBound);
  EXPECT_EQ(last.detail, "Total");
}

// PushBind(true) opens a scope that still sees outer names, and PushBind(false) opens one that
// hides them. PopBind drops the newest scope with its bindings, and a PopBind with no scope left
// returns kMismatchedPushBind.
TEST_F(EvaluatorTest, Scopes) {
  std::int32_t a = 1, b = 2;
  LongVariable va(&a), vb(&b);
  ctx.Bind("A", &va);
  ASSERT_TRUE(ctx.PushBind(true).ok());
  ctx.Bind("B", &vb);
  EXPECT_EQ(Eval("A + B"), "3");
  ASSERT_TRUE(ctx.PushBind(false).ok());
  EXPECT_EQ(Eval("A"), "");
  EXPECT_EQ(last.code, EvalError::kNotBound);
  // Hiding leaves the keywords and built-in functions visible.
  EXPECT_EQ(Eval("NOT 0 AND UPPER('x') = 'X'"), "1");
  ctx.Bind("A", &vb);
  EXPECT_EQ(Eval("A"), "2");
  ASSERT_TRUE(ctx.PopBind().ok());
  // Popping the hiding scope drops its A, so A is the outer 1 again and A + B is 3.
  EXPECT_EQ(Eval("A + B"), "3");
  ASSERT_TRUE(ctx.PopBind().ok());
  EXPECT_EQ(Eval("B"), "");
  EXPECT_EQ(ctx.PopBind().code, EvalError::kMismatchedPushBind);
  // UNBIND removes a name from the scopes up to the first hiding one.
  ctx.PushBind(true);
  ctx.Bind("A", &vb);
  ctx.Unbind("A");
  EXPECT_EQ(Eval("A"), "");
  ctx.PopBind();
}

// Parse returns the tree before evaluation. Both spellings of not-equal give kNotEqual, a double
// NOT leaves just the variable node, and the constant part of a power chain is folded while the
// part with a variable stays.
TEST_F(EvaluatorTest, SameTreeForEquivalentSpellings) {
  std::int32_t a = 1, b = 2;
  LongVariable va(&a), vb(&b);
  ctx.Bind("a", &va);
  ctx.Bind("b", &vb);
  EvalStatus s;
  NodePtr t1 = ctx.Parse("a <> b", s);
  NodePtr t2 = ctx.Parse("a ~= b", s);
  ASSERT_TRUE(t1 && t2);
  EXPECT_EQ(t1->op, OpCode::kNotEqual);
  EXPECT_EQ(t2->op, OpCode::kNotEqual);
  NodePtr t3 = ctx.Parse("NOT NOT a", s);
  ASSERT_TRUE(t3);
  EXPECT_EQ(t3->kind, NodeKind::kVariable);
  NodePtr t4 = ctx.Parse("2 ^ 3 ^ a", s);
  ASSERT_TRUE(t4);
  EXPECT_EQ(t4->op, OpCode::kPower);
  EXPECT_EQ(t4->left->kind, NodeKind::kConstant);  // (2 ^ 3) folded to 8
  EXPECT_EQ(t4->left->real_value, 8);
}

// Each row puts operators of two neighbouring levels (or one level twice) around bound
// variables, so nothing is folded: the root and the side that holds the other operator
// show which one binds tighter, and that equal levels group from the left.
struct ShapeCase {
  const char* text;
  OpCode root;
  bool left_side;  // the other operator sits in the root's left operand (else the right)
  OpCode other;
};

// Rows run from the loosest operators down. "a OR b AND c" has OR at the root with AND on its
// right, so AND binds tighter. "a / b + c" is (a / b) + c, "a - b - c" is (a - b) - c, and "-a ^
// b" is (-a) ^ b.
const ShapeCase kShapes[] = {
    {"a OR b AND c", OpCode::kOr, false, OpCode::kAnd},
    {"a AND b XOR c", OpCode::kXor, true, OpCode::kAnd},
    {"a OR b XOR c", OpCode::kXor, true, OpCode::kOr},
    {"a AND NOT b", OpCode::kAnd, false, OpCode::kNot},
    {"NOT a AND b", OpCode::kAnd, true, OpCode::kNot},
    {"NOT a = b", OpCode::kNot, true, OpCode::kEqual},
    {"a AND b = c", OpCode::kAnd, false, OpCode::kEqual},
    {"a <= b = c", OpCode::kEqual, true, OpCode::kLessEqual},
    {"a ~= b & c", OpCode::kNotEqual, false, OpCode::kConcat},
    {"a & b > c", OpCode::kGreater, true, OpCode::kConcat},
    {"a & b - c", OpCode::kConcat, false, OpCode::kSubtract},
    {"a + b & c", OpCode::kConcat, true, OpCode::kAdd},
    {"a - b - c", OpCode::kSubtract, true, OpCode::kSubtract},
    {"a - b % c", OpCode::kSubtract, false, OpCode::kModulus},
    {"a / b + c", OpCode::kAdd, true, OpCode::kDivide},
    {"a / b * c", OpCode::kMultiply, true, OpCode::kDivide},
    {"a * b ^ c", OpCode::kMultiply, false, OpCode::kPower},
    {"a ^ b / c", OpCode::kDivide, true, OpCode::kPower},
    {"a ^ b ^ c", OpCode::kPower, true, OpCode::kPower},
    {"-a ^ b", OpCode::kPower, true, OpCode::kNegate},
    {"a ^ -b", OpCode::kPower, false, OpCode::kNegate},
};

TEST_F(EvaluatorTest, OperatorsBindByLevelAndGroupFromTheLeft) {
  std::int32_t a = 1, b = 2, c = 3;
  LongVariable va(&a), vb(&b), vc(&c);
  ctx.Bind("a", &va);
  ctx.Bind("b", &vb);
  ctx.Bind("c", &vc);
  for (const ShapeCase& row : kShapes) {
    EvalStatus s;
    NodePtr t = ctx.Parse(row.text, s);
    ASSERT_TRUE(t) << row.text << " failed: " << s.detail;
    EXPECT_EQ(t->op, row.root) << row.text;
    // side is the operand that left_side names, and its root must be the other operator.
    const Node* side = row.left_side ? t->left.get() : t->right.get();
    ASSERT_TRUE(side) << row.text;
    EXPECT_EQ(side->op, row.other) << row.text;
  }
  // NOT negates a whole term of AND, OR or XOR, never an operand of a comparison or of
  // arithmetic.
  for (const char* text : {"a = NOT b", "a + NOT b", "a & ~b", "-NOT a"}) {
    EvalStatus s;
    // Each of these texts puts NOT, or its prefix form ~, as an operand below NOT's level, so
    // parsing fails with 1010.
    EXPECT_FALSE(ctx.Parse(text, s)) << text;
    EXPECT_EQ(s.code, EvalError::kInvalidExpression) << text;
  }
}

// A false constant operand folds the AND to 0, and a true one drops out, leaving the comparison. A
// true operand of OR folds the whole OR to 1, even when the variable side comes first.
TEST_F(EvaluatorTest, SimplificationOfAndOr) {
  std::int32_t x = 5;
  LongVariable vx(&x);
  ctx.Bind("x", &vx);
  EvalStatus s;
  NodePtr t = ctx.Parse("1 = 2 AND x > 1", s);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, NodeKind::kConstant);
  EXPECT_EQ(t->long_value, 0);
  t = ctx.Parse("1 = 1 AND x > 1", s);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->op, OpCode::kGreater);
  t = ctx.Parse("x > 1 OR 1 = 1", s);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, NodeKind::kConstant);
  EXPECT_EQ(t->long_value, 1);
  // A kept operand that is not a truth value keeps its AND, so the result stays a truth value.
  EXPECT_EQ(Eval("1 AND x"), "1");
}

// An expression object computes its value when the expression uses it.
class CounterObject final : public BoundValue {
 public:
  int TypeCode() const override { return 6; }
  // Each read adds one, so every evaluation that uses the object gets a new value; GetReal and
  // GetText read through GetLong, so they count as reads too.
  std::int32_t GetLong() const override { return ++m_reads; }
  double GetReal() const override { return GetLong(); }
  void GetText(std::string& out) const override { out = std::to_string(GetLong()); }
 private:
  mutable std::int32_t m_reads = 0;
};

// The first evaluation reads 1 and the second reads 2, giving 20, so the value is asked for anew
// each time; in the parsed tree the object keeps its own node and the + 0 is not folded away.
TEST_F(EvaluatorTest, ExpressionObjectsAreAskedForTheirValue) {
  CounterObject counter;
  ctx.BindObject("Count", &counter);
  EXPECT_EQ(Eval("Count"), "1");
  EXPECT_EQ(Eval("Count * 10"), "20");
  EvalStatus s;
  NodePtr t = ctx.Parse("Count + 0", s);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->left->is_object);  // not folded: its value can change
}

// Each thread has its own context. V bound on this thread is unknown on the other thread, whose
// fresh context reports kNotBound and empty text, and that thread resets its context before it
// ends.
TEST(EvalThreadContext, EachThreadHasItsOwnNames) {
  ResetThreadEvalContext();
  std::int32_t v = 5;
  LongVariable var(&v);
  ThreadEvalContext()->Bind("V", &var);
  EvalStatus here, there;
  std::string here_value = ThreadEvalContext()->Evaluate("V + 1", here).ToText();
  std::string there_value;
  std::thread other([&] {
    there_value = ThreadEvalContext()->Evaluate("V + 1", there).ToText();
    ResetThreadEvalContext();
  });
  other.join();
  EXPECT_EQ(here_value, "6");
  EXPECT_EQ(there.code, EvalError::kNotBound);
  EXPECT_EQ(there_value, "");
  ResetThreadEvalContext();
}

// The context is made on the first call, and the same pointer is returned after that;
// ResetThreadEvalContext drops it, so the next call asks the factory again. A factory that returns
// null, or no factory at all, leaves no context, while an Incomplete context exists but Evaluate
// gives kUnknownContext. Each ScopedHook puts the previous factory back when its block ends.
TEST(EvalThreadContext, MadeOnFirstUseAndFactoryCanFail) {
  ResetThreadEvalContext();
  EvalContext* ctx = ThreadEvalContext();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ThreadEvalContext(), ctx);
  {
    core::ScopedHook<&SetEvalContextFactory> failing([]() -> std::unique_ptr<EvalContext> { return nullptr; });
    ResetThreadEvalContext();
    EXPECT_EQ(ThreadEvalContext(), nullptr);
  }
  {
    core::ScopedHook<&SetEvalContextFactory> incomplete(
        []() -> std::unique_ptr<EvalContext> { return std::make_unique<EvalContext>(EvalContext::Incomplete{}); });
    ResetThreadEvalContext();
    ASSERT_NE(ThreadEvalContext(), nullptr);
    EvalStatus status;
    ThreadEvalContext()->Evaluate("1", status);
    EXPECT_EQ(status.code, EvalError::kUnknownContext);
  }
  {
    core::ScopedHook<&SetEvalContextFactory> none(nullptr);
    ResetThreadEvalContext();
    EXPECT_EQ(ThreadEvalContext(), nullptr);
  }
  // The factory before the test is back.
  ResetThreadEvalContext();
  ASSERT_NE(ThreadEvalContext(), nullptr);
  EvalStatus status;
  EXPECT_EQ(ThreadEvalContext()->Evaluate("1", status).ToText(), "1");
  EXPECT_EQ(status.code, EvalError::kNone);
  ResetThreadEvalContext();
}

}  // namespace
}  // namespace tsl::format
