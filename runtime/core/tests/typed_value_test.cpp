// Typed value objects: the factory, LONG's conversions and clears, kinds and comparison,
// texts bounded by their fields, the hash, save and load, and the typing errors.
#include "runtime/core/typed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/platform.h"
#include "runtime/core/real_equality.h"
#include "runtime/core/decimal_stack.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/record_walk.h"

namespace tsl::core {
namespace {

// Run-time error reports are collected instead of shown.
std::vector<std::string>& Reports() {
  // One list is shared by every test in the run and is never emptied, so checks look only at its
  // last report.
  static std::vector<std::string> reports;
  return reports;
}
// Matches the hook SetRuntimeReport installs, keeping only the text and dropping the first
// argument.
void CollectReport(const char*, const char* text) { Reports().push_back(text); }
struct ReportCollector : ::testing::Environment {
  // The hook goes in before the first test and comes out after the last. std::optional lets the
  // ScopedHook be built in SetUp and destroyed in TearDown, which restores the reporter it
  // replaced.
  void SetUp() override { m_hook.emplace(CollectReport); }
  void TearDown() override { m_hook.reset(); }
  std::optional<ScopedHook<&SetRuntimeReport>> m_hook;
};
// gtest takes ownership of the environment. Storing the result makes the registration run during
// static initialization, before any test starts.
const auto* const kCollector = ::testing::AddGlobalTestEnvironment(new ReportCollector);

bool LastReportEndsWith(const std::string& tail) {
  if (Reports().empty()) return false;
  const std::string& last = Reports().back();
  // Only the end of the last report has to match the tail, and the answer is false while nothing
  // has been reported yet.
  return last.size() >= tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0;
}

std::string PopText() {
  // Pops the top entry into a string of exactly its length, so PopIntoBuffer has no blanks to add.
  uint32_t n = TopTextLength();
  std::string s(n, '\0');
  PopIntoBuffer(s.data(), n);
  return s;
}

class BufferWriter : public ValueWriter {
 public:
  void Write(const void* data, size_t size) override {
    auto p = static_cast<const uint8_t*>(data);
    // Appends every write, so the bytes end up in call order.
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

class BufferReader : public ValueReader {
 public:
  explicit BufferReader(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  bool Read(void* data, size_t size) override {
    // Copies what is left, zero-fills the rest and reports a short read. For example, with 2 bytes
    // left and 8 asked, it copies 2, clears 6 and returns false.
    size_t n = std::min(size, bytes.size() - at);
    std::memcpy(data, bytes.data() + at, n);
    std::memset(static_cast<uint8_t*>(data) + n, 0, size - n);
    at += n;
    return n == size;
  }
  std::vector<uint8_t> bytes;
  size_t at = 0;
};

TEST(TypedValue, UnknownTypeCodesReportMakeUfoError) {
  int32_t storage = 0;
  // Each of these codes gives a null value, error 501 and a "Make UFO Error" report. ClearError
  // runs first so each code is checked on its own.
  for (int type : {0, 12, 16, 17, 21, 23, 30, 41, 44, 200}) {
    ClearError();
    EXPECT_EQ(MakeValue(&storage, type, 4, 0, false), nullptr) << type;
    EXPECT_EQ(GetErrorCode(), 501) << type;
    EXPECT_TRUE(LastReportEndsWith("Make UFO Error")) << type;
  }
  // Only the low 8 bits count.
  ValuePtr v(MakeValue(&storage, 0x106, 0, 0, false));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Type(), 6);
}

TEST(TypedValue, ClassesAnswerTypeSizeAndKind) {
  uint8_t storage[64] = {};
  struct Case {
    int type;
    uint32_t size;
    int answered_type;
    uint32_t answered_size;
    ValueKind kind;
  } cases[] = {
      {1, 0, 1, 1, ValueKind::kInteger},     {2, 0, 2, 2, ValueKind::kInteger},
      {3, 0, 3, 2, ValueKind::kInteger},     {4, 0, 4, 4, ValueKind::kInteger},
      {5, 0, 5, 4, ValueKind::kInteger},     {6, 0, 6, 4, ValueKind::kInteger},
      {7, 0, 7, 4, ValueKind::kDecimal},     {8, 0, 8, 4, ValueKind::kReal},
      {9, 0, 9, 8, ValueKind::kReal},        {10, 5, 10, 5, ValueKind::kDecimal},
      {11, 3, 11, 3, ValueKind::kDecimal},   {13, 0, 13, 4, ValueKind::kReal},
      {14, 0, 14, 8, ValueKind::kReal},      {15, 0, 31, 4, ValueKind::kText},
      {18, 20, 18, 20, ValueKind::kText},    {22, 33, 18, 33, ValueKind::kText},
      {19, 20, 19, 20, ValueKind::kText},    {20, 20, 20, 20, ValueKind::kText},
      {31, 7, 31, 7, ValueKind::kText},      {43, 0, 43, 4, ValueKind::kInteger},
  };
  // Fixed-width types ignore the size passed (0 here) and answer their own. Types 10, 11, 18 to 20
  // and 31 keep the size given. Type 15 answers as 31 with size 4, and type 22 as 18. With the
  // last argument false, the object works on the caller's storage and owns nothing.
  for (const Case& c : cases) {
    ValuePtr v(MakeValue(storage, c.type, c.size, 2, false));
    ASSERT_TRUE(v) << c.type;
    EXPECT_EQ(v->Type(), c.answered_type) << c.type;
    EXPECT_EQ(v->Size(), c.answered_size) << c.type;
    EXPECT_EQ(v->Kind(), c.kind) << c.type;
    EXPECT_EQ(v->Address(), storage);
    EXPECT_FALSE(v->owns());
  }
}

TEST(TypedValue, LongClearsAndConversions) {
  int32_t x = 7;
  ValuePtr v(MakeValue(&x, 6, 0, 0, false));
  // Clear(0xFF) sets the lowest LONG, Clear(1) the highest and Clear(0) zero.
  v->Clear(0xFF);
  EXPECT_EQ(x, std::numeric_limits<int32_t>::min());
  v->Clear(1);
  EXPECT_EQ(x, std::numeric_limits<int32_t>::max());
  v->Clear(0);
  EXPECT_EQ(x, 0);

  struct TextCase {
    const char* text;
    int32_t value;
  } texts[] = {
      {"2.9999999999", 3}, {"2.5", 2},  {"-2.5", -2}, {"-2.9999999999", -3},
      {"0.9999999999", 1}, {"-0.9999999999", -1},     {"7", 7},
      {"2147483647", 2147483647},       {"-2147483648", std::numeric_limits<int32_t>::min()},
      // Next to the limits a fraction that would round out of range is truncated.
      {"2147483647.4", 2147483647},     {"2147483647.9999", 2147483647},
      {"-2147483648.4", std::numeric_limits<int32_t>::min()},
      {"2147483648", std::numeric_limits<int32_t>::min()},
      {"1e20", std::numeric_limits<int32_t>::min()},    {"abc", 0},
  };
  // Text rounds to the nearest integer, with "2.5" giving 2 and "-2.5" giving -2. Next to the
  // limits the fraction is dropped instead. Text out of range gives the lowest LONG, and
  // non-numeric text gives 0.
  for (const TextCase& c : texts) {
    PushText(c.text, uint32_t(std::strlen(c.text)));
    v->TakeText();
    EXPECT_EQ(x, c.value) << c.text;
  }
  uint32_t u = 0;
  ValuePtr uv(MakeValue(&u, 7, 0, 0, false));
  struct UnsignedCase {
    const char* text;
    uint32_t value;
  } unsigned_texts[] = {
      {"4294967295", 0xFFFFFFFFu}, {"4294967295.4", 0xFFFFFFFFu}, {"4294967294.9999999", 0xFFFFFFFFu},
      {"0.4", 0}, {"4294967296", 0x80000000u}, {"-1", 0x80000000u},
  };
  // For ULONG, 4294967295 and fractions that would round past it stay at the maximum. Text above
  // it or below zero gives 0x80000000.
  for (const UnsignedCase& c : unsigned_texts) {
    PushText(c.text, uint32_t(std::strlen(c.text)));
    uv->TakeText();
    EXPECT_EQ(u, c.value) << c.text;
  }
  struct RealCase {
    double real;
    int32_t value;
  } reals[] = {
      {2.9999999999, 2}, {-2.9999999999, -2}, {3e9, std::numeric_limits<int32_t>::min()},
      {-3e9, std::numeric_limits<int32_t>::min()}, {std::nan(""), std::numeric_limits<int32_t>::min()},
      {2147483647.9, 2147483647},
  };
  // Reals are truncated, not rounded: 2.9999999999 gives 2 where the same text gave 3.
  // Out-of-range values and NaN give the lowest LONG.
  for (const RealCase& c : reals) {
    v->SetReal(c.real);
    EXPECT_EQ(x, c.value) << c.real;
  }
  x = -42;
  // GiveText pushes the value's text onto the string stack, and GiveDecimal pushes its value onto
  // the decimal stack. Each push is popped at once, keeping both stacks balanced.
  v->GiveText();
  EXPECT_EQ(PopText(), "-42");
  v->GiveDecimal();
  EXPECT_EQ(PopDecimalInteger(), -42);
  EXPECT_EQ(v->GetReal(), -42.0);
  int32_t out = 0;
  // CopyOut writes the four stored bytes and returns their count.
  EXPECT_EQ(v->CopyOut(&out), 4u);
  EXPECT_EQ(out, -42);
}

TEST(TypedValue, CompareByCommonKindAndTolerance) {
  int32_t five = 5, three = 3;
  double near_five = 5.000000000001, two_and_half = 2.5;
  ValuePtr l5(MakeValue(&five, 6, 0, 0, false));
  ValuePtr l3(MakeValue(&three, 6, 0, 0, false));
  ValuePtr r5(MakeValue(&near_five, 9, 0, 0, false));
  ValuePtr r25(MakeValue(&two_and_half, 9, 0, 0, false));
  // A LONG and a REAL compare in their common kind within a tolerance, so 5 and 5.000000000001 are
  // equal either way round. RealsEqual still tells 1e-12 from 0.
  EXPECT_EQ(l5->Compare(*r5), 0);
  EXPECT_EQ(r5->Compare(*l5), 0);
  EXPECT_EQ(l3->Compare(*r25), 1);
  EXPECT_EQ(r25->Compare(*l3), -1);
  EXPECT_EQ(l3->Compare(*l5), -1);
  EXPECT_EQ(l5->CompareSame(*l3), 1);
  EXPECT_TRUE(RealsEqual(5.0, 5.0));
  EXPECT_TRUE(RealsEqual(0.0, 0.0));
  EXPECT_FALSE(RealsEqual(1e-12, 0.0));
  EXPECT_FALSE(RealsEqual(2.5, 3.0));
  // In the pairs shown, text wins over integer, real over decimal, and decimal over integer.
  EXPECT_EQ(CommonKind(ValueKind::kInteger, ValueKind::kText), ValueKind::kText);
  EXPECT_EQ(CommonKind(ValueKind::kInteger, ValueKind::kInteger), ValueKind::kInteger);
  EXPECT_EQ(CommonKind(ValueKind::kDecimal, ValueKind::kReal), ValueKind::kReal);
  EXPECT_EQ(CommonKind(ValueKind::kInteger, ValueKind::kDecimal), ValueKind::kDecimal);

  // ULONG values of 2^31 and above are large, not negative.
  uint32_t big = 0x80000000u, one = 1;
  ValuePtr ub(MakeValue(&big, 7, 0, 0, false));
  ValuePtr u1(MakeValue(&one, 7, 0, 0, false));
  // Type 7 compares unsigned, so 0x80000000 is above 1 in CompareSame, Compare and
  // CompareStoredValues alike. None of them leaves entries on either stack.
  EXPECT_EQ(ub->CompareSame(*u1), 1);
  EXPECT_EQ(ub->Compare(*u1), 1);
  EXPECT_EQ(CompareStoredValues(7, 4, 0, &big, &one), 1);
  EXPECT_EQ(StringStackDepth(), 0);
  EXPECT_EQ(DecimalStackDepth(), 0);
}

TEST(TypedValue, TextsAndClippedComparison) {
  char a[2] = {'a', 'b'};
  char b[4] = {'a', 'b', ' ', ' '};
  ValuePtr va(MakeValue(a, 18, 2, 0, false));
  ValuePtr vb(MakeValue(b, 18, 4, 0, false));
  // CompareClipped ignores trailing blanks, so the 2-byte "ab" equals the 4-byte "ab  ".
  EXPECT_EQ(va->CompareClipped(*vb), 0);
  char c[4] = {'a', 'c', ' ', ' '};
  ValuePtr vc(MakeValue(c, 18, 4, 0, false));
  EXPECT_EQ(vb->CompareClipped(*vc), -1);

  // STRING: blank-padded to the size; SetLong goes through the text.
  char s[6];
  ValuePtr vs(MakeValue(s, 18, 6, 0, false));
  // SetLong goes through text: -17 is written left-aligned and blank-padded to the 6 bytes, and
  // GetLong reads it back. Clear(0) then fills the whole field with blanks.
  vs->SetLong(-17);
  EXPECT_EQ(std::string(s, 6), "-17   ");
  EXPECT_EQ(vs->GetLong(), -17);
  vs->Clear(0);
  EXPECT_EQ(std::string(s, 6), "      ");
  EXPECT_TRUE(vs->IsBlank());
  EXPECT_EQ(StringStackDepth(), 0);
}

// A length byte or a missing terminator in a record never moves a read or a write past
// the field.
TEST(TypedValue, CountedAndZeroTerminatedTextsStayInTheirFields) {
  uint8_t record[12];
  std::memset(record, 'x', sizeof record);
  uint8_t* field = record + 1;  // a 10-byte field between guard bytes
  // Type 19 ends at a zero byte or at the field's end. With no zero byte, all 10 bytes are read. A
  // longer text is cut to 9 characters so the terminator fits in the last byte.
  ValuePtr z(MakeValue(field, 19, 10, 0, false));
  z->GiveText();
  EXPECT_EQ(PopText(), "xxxxxxxxxx");  // no terminator: the whole field
  PushText("abcdefghijklmnop", 16);
  z->TakeText();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 10), std::string("abcdefghi\0", 10));
  EXPECT_EQ(record[11], 'x');

  std::memset(record, 'x', sizeof record);
  // Type 20 keeps its length in the first byte. A length of 200 is capped at the 9 bytes after it.
  // A write stores at most 9 characters with their count, leaving the guard bytes on both sides
  // untouched.
  ValuePtr p(MakeValue(field, 20, 10, 0, false));
  field[0] = 200;  // claims more than the field holds
  p->GiveText();
  EXPECT_EQ(PopText(), "xxxxxxxxx");
  PushText("abcdefghijklmnop", 16);
  p->TakeText();
  EXPECT_EQ(field[0], 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 9), "abcdefghi");
  EXPECT_EQ(record[11], 'x');
  EXPECT_EQ(record[0], 'x');
  PushText("hi", 2);
  p->TakeText();
  p->GiveText();
  EXPECT_EQ(PopText(), "hi");
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST(TypedValue, Hash) {
  // The expected values are fixed results of HashBytes. Hash of a STRING value matches HashBytes
  // over its field's bytes.
  EXPECT_EQ(HashBytes("abc", 3), 0x56968929u);
  const uint8_t zeros[4] = {};
  EXPECT_EQ(HashBytes(zeros, 4), 0x25A559F1u);
  EXPECT_EQ(HashBytes(nullptr, 0), 1520805210u);
  char text[3] = {'a', 'b', 'c'};
  ValuePtr v(MakeValue(text, 18, 3, 0, false));
  EXPECT_EQ(v->Hash(), 0x56968929u);
}

TEST(TypedValue, SaveLoadAndWrongTypeCode) {
  int32_t x = 0x01020304;
  ValuePtr v(MakeValue(&x, 6, 0, 0, false));
  BufferWriter w;
  // Save writes the type code, then the four bytes of the value, lowest first.
  v->Save(w);
  EXPECT_EQ(w.bytes, (std::vector<uint8_t>{6, 4, 3, 2, 1}));

  // Load reads into private storage of the object's own size.
  int32_t y = 0;
  ValuePtr target(MakeValue(&y, 6, 0, 0, false));
  BufferReader r(w.bytes);
  ClearError();
  target->Load(r);
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_TRUE(target->owns());
  EXPECT_EQ(target->GetLong(), 0x01020304);

  std::vector<uint8_t> wrong = w.bytes;
  wrong[0] = 9;
  BufferReader r2(wrong);
  ValuePtr other(MakeValue(nullptr, 6, 0, 0, true));
  other->Load(r2);
  // A type code of 9 where 6 is expected sets error 11 and a typing report, yet the four value
  // bytes are still read.
  EXPECT_EQ(GetErrorCode(), 11);
  EXPECT_TRUE(LastReportEndsWith("Parameter typing error"));
  EXPECT_EQ(other->GetLong(), 0x01020304);  // the load goes on

  // Texts save and load all of their declared size.
  char s[5] = {'h', 'e', 'l', 'l', 'o'};
  ValuePtr vs(MakeValue(s, 18, 5, 0, false));
  BufferWriter ws;
  vs->Save(ws);
  // A STRING of 5 saves as one type byte plus its 5 bytes. An owning copy built with null storage
  // loads them back byte for byte.
  ASSERT_EQ(ws.bytes.size(), 6u);
  ValuePtr copy(MakeValue(nullptr, 18, 5, 0, true));
  BufferReader rs(ws.bytes);
  copy->Load(rs);
  EXPECT_EQ(std::memcmp(copy->Address(), s, 5), 0);

  // The tagged form: kind 6 as a 32-bit integer, kind 9 as a real, 0x80 as text.
  int32_t t = 0;
  ValuePtr vt(MakeValue(&t, 6, 0, 0, false));
  BufferReader tagged_long({6, 0, 0x2A, 0, 0, 0});
  // Each tagged record is a tag byte, a second byte (0 in every case here) and the payload. The
  // payload is a 32-bit integer, an 8-byte real, or a 32-bit length followed by that many
  // characters. The real 7.75 is truncated to 7, and the text "123" converts to 123.
  vt->LoadTagged(tagged_long);
  EXPECT_EQ(t, 42);
  double real = 7.75;
  std::vector<uint8_t> tagged_real = {9, 0};
  tagged_real.insert(tagged_real.end(), reinterpret_cast<uint8_t*>(&real), reinterpret_cast<uint8_t*>(&real) + 8);
  BufferReader rr(tagged_real);
  vt->LoadTagged(rr);
  EXPECT_EQ(t, 7);
  BufferReader rt({0x80, 0, 3, 0, 0, 0, '1', '2', '3'});
  vt->LoadTagged(rt);
  EXPECT_EQ(t, 123);
}

TEST(TypedValue, TypingErrorsGiveNeutralResults) {
  int32_t x = 1;
  ValuePtr v(MakeValue(&x, 6, 0, 0, false));
  struct Case {
    int expected;
    std::function<bool()> call;
  };
  // Each call that does not fit a LONG returns null or does nothing, and reports a parameter
  // typing error. It sets the code listed: 8 for elements, 6 for a member and 7 for Unsupported.
  const Case cases[] = {
      {8, [&] { return v->Element() == nullptr; }},
      {8, [&] { return v->ElementAt(3) == nullptr; }},
      {6, [&] { return v->Member(1) == nullptr; }},
      {7, [&] { v->Unsupported(); return true; }},
  };
  for (const Case& c : cases) {
    ClearError();
    EXPECT_TRUE(c.call());
    EXPECT_EQ(GetErrorCode(), c.expected);
    EXPECT_TRUE(LastReportEndsWith("Parameter typing error"));
  }
}

TEST(TypedValue, CopiesOwnAndReleaseFrees) {
  int32_t x = 11;
  // With the last argument true, the object copies x into storage of its own, so SetLong leaves x
  // at 11.
  ValuePtr v(MakeValue(&x, 6, 0, 0, true));
  ASSERT_TRUE(v->owns());
  EXPECT_NE(v->Address(), &x);
  v->SetLong(12);
  EXPECT_EQ(x, 11);
  // Clone(false) shares the same storage, while Clone(true) gets its own. After Release the
  // original has no address and owns nothing, and the deep clone still reads 12.
  ValuePtr clone(v->Clone(false));
  EXPECT_EQ(clone->Address(), v->Address());
  EXPECT_EQ(clone->GetLong(), 12);
  ValuePtr deep(v->Clone(true));
  EXPECT_NE(deep->Address(), v->Address());
  v->Release();
  EXPECT_EQ(v->Address(), nullptr);
  EXPECT_FALSE(v->owns());
  EXPECT_EQ(deep->GetLong(), 12);
}

TEST(TypedValue, ShapeMatchesSingleElementOfSameTypeAndSize) {
  int32_t x = 0;
  ValuePtr v(MakeValue(&x, 6, 0, 0, false));
  core::LayoutEntry e;
  e.type = 6;
  e.size = 4;
  // A shape matches when type and size agree and the entry has no dimensions. One dimension of 2,
  // or a different type, fails.
  EXPECT_TRUE(v->ShapeMatches(e));
  e.dimension_count = 1;
  e.dimensions[0] = 2;
  EXPECT_FALSE(v->ShapeMatches(e));
  e.dimension_count = 0;
  e.type = 7;
  EXPECT_FALSE(v->ShapeMatches(e));
}

TEST(TypedValue, DecimalsGoThroughTheDecimalStack) {
  uint8_t packed[5] = {};  // nine digits, two of them places
  // Type 10 over 5 bytes with 2 places. Values pass through the decimal stack, and -12.345 is
  // rounded to -12.35.
  ValuePtr d(MakeValue(packed, 10, 5, 2, false));
  d->SetLong(1234);
  EXPECT_EQ(d->GetLong(), 1234);
  d->GiveText();
  EXPECT_EQ(PopText(), "1234");
  PushText("-12.345", 7);
  d->TakeText();
  EXPECT_NEAR(d->GetReal(), -12.35, 1e-9);  // rounded to its two places
  int32_t n = -12;
  ValuePtr l(MakeValue(&n, 6, 0, 0, false));
  // -12.35 sits below -12 and above -13.
  EXPECT_EQ(d->Compare(*l), -1);
  n = -13;
  EXPECT_EQ(d->Compare(*l), 1);
  // Clear(1) gives the largest value the field holds, 9999999.99. Clear(0x80) on type 11 gives the
  // lowest, which compares below it both as objects and through CompareStoredValues.
  d->Clear(1);
  d->GiveText();
  EXPECT_EQ(PopText(), "9999999.99");
  uint8_t low[5] = {};
  ValuePtr lowest(MakeValue(low, 11, 5, 2, false));
  lowest->Clear(0x80);
  EXPECT_EQ(lowest->Compare(*d), -1);
  EXPECT_EQ(CompareStoredValues(11, 5, 2, low, packed), -1);
  d->Clear(0);
  EXPECT_TRUE(d->IsZero());
  // Decimal arithmetic: 9999999.99 / 3 keeps two places.
  d->SetReal(10.5);
  int32_t three = 3;
  ValuePtr t(MakeValue(&three, 6, 0, 0, false));
  // The 10.5 set just before, divided by the LONG 3, gives 3.5, and adding 3 then gives 6.5. Both
  // stacks are empty afterwards.
  d->Divide(*t);
  EXPECT_EQ(d->GetReal(), 3.5);
  d->Add(*t);
  EXPECT_EQ(d->GetReal(), 6.5);
  EXPECT_EQ(StringStackDepth(), 0);
  EXPECT_EQ(DecimalStackDepth(), 0);
}

TEST(TypedValue, OleStringsAndVariants) {
  // Type 42: a reference to a counted wide string; a copy duplicates the string itself.
  const char16_t hello[] = u"hello";
  char16_t* text = platform::AllocCountedWide(hello, 5);
  // Type 45's neighbour here, type 42, holds a pointer to a counted wide string. The owning copy
  // duplicates that string, so it still gives "hello" after TakeText replaces the original's.
  ValuePtr s(MakeValue(&text, 42, 0, 0, false));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Kind(), ValueKind::kText);
  s->GiveText();
  EXPECT_EQ(PopText(), "hello");
  ValuePtr copy(MakeValue(&text, 42, 0, 0, true));
  char16_t* copied = *static_cast<char16_t**>(copy->Address());
  EXPECT_NE(copied, text);
  EXPECT_EQ(platform::CountedWideLength(copied), 5u);
  PushText("42", 2);
  s->TakeText();  // replaces (and frees) the variable's string
  EXPECT_EQ(s->GetLong(), 42);
  copy->GiveText();
  EXPECT_EQ(PopText(), "hello");
  copy.reset();  // frees its duplicate
  // Clear(0) frees the string and leaves the variable's pointer null.
  s->Clear(0);
  EXPECT_EQ(text, nullptr);

  // Type 45: a variant; a copy is made by the platform's variant copy.
  alignas(8) uint8_t variant[platform::kVariantBufferSize];
  platform::VariantInit(variant);
  // Type 45 takes reals, integers and text into the variant. The owning copy keeps "abc" after the
  // original is cleared.
  ValuePtr v(MakeValue(variant, 45, 0, 0, false));
  ASSERT_TRUE(v);
  v->SetReal(2.5);
  EXPECT_EQ(v->GetReal(), 2.5);
  v->SetLong(-7);
  EXPECT_EQ(v->GetLong(), -7);
  PushText("abc", 3);
  v->TakeText();
  ValuePtr vcopy(MakeValue(variant, 45, 0, 0, true));
  v->Clear(0);
  vcopy->GiveText();
  EXPECT_EQ(PopText(), "abc");
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST(TypedValue, OtherNumericClasses) {
  // Narrow integers wrap as C stores them; their clears use their own range.
  uint8_t byte = 0;
  ValuePtr vb(MakeValue(&byte, 1, 0, 0, false));
  // 300 stored in one byte keeps 300 - 256 = 44. Clear(1) gives the byte's 255, and Clear(0x80) on
  // type 2 gives -32768.
  vb->SetLong(300);
  EXPECT_EQ(byte, 44);
  vb->Clear(1);
  EXPECT_EQ(byte, 255);
  int16_t sh = 0;
  ValuePtr vsh(MakeValue(&sh, 2, 0, 0, false));
  vsh->Clear(0x80);
  EXPECT_EQ(sh, -32768);
  // Add combines by the common kind.
  int32_t a = 2;
  double r = 0.5;
  ValuePtr va(MakeValue(&a, 6, 0, 0, false));
  ValuePtr vr(MakeValue(&r, 9, 0, 0, false));
  // REAL 0.5 plus LONG 2 is added as reals, giving 2.5. A LONG added to itself doubles, from 2 to
  // 4.
  vr->Add(*va);
  EXPECT_EQ(r, 2.5);
  va->Add(*va);
  EXPECT_EQ(a, 4);
}

}  // namespace
}  // namespace tsl::core
