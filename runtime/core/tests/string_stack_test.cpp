// The string stack: entry kinds and storage, pushing and popping, the operations on
// the top entries, and the fatal failures of misuse.
#include "runtime/core/string_stack.h"

#include "runtime/core/memory.h"
#include "runtime/core/platform.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/tests/fatal_catcher.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/thread_state.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace tsl::core {
namespace {

using testing::FatalCatcher;

// TearDown empties the stack with DropAll after every test, so entries left by a test that stops
// early never reach the next one.
class StringStackTest : public ::testing::Test {
 protected:
  void TearDown() override { DropAll(); }
  FatalCatcher catcher_;
};

StringEntry& TopEntry() { return CurrentStringStack().Top(); }
// Packs kind into the low byte and storage into the byte above. So 0x203 reads as kind 3 in
// storage 2, and 0x100 as kind 0 in storage 1.
std::uint32_t FirstWord(const StringEntry& e) {
  return static_cast<std::uint32_t>(e.kind) | static_cast<std::uint32_t>(e.storage) << 8;
}

TEST_F(StringStackTest, EntryKindsAndStorage) {
  static const char kLong[] = "a text longer than the inline buffer holds";
  PushText("abc", 3);
  EXPECT_EQ(FirstWord(TopEntry()), 0x000u);
  // Made owned, the three-character text moves to storage 2 with a capacity of 24. The
  // 42-character text below goes to storage 1 with a capacity of exactly its length and its own
  // copy of the bytes.
  MakeOwned();
  EXPECT_EQ(FirstWord(TopEntry()), 0x200u);
  EXPECT_EQ(TopEntry().capacity, 24u);
  PushText(kLong, sizeof kLong - 1);
  MakeOwned();
  EXPECT_EQ(FirstWord(TopEntry()), 0x100u);
  EXPECT_EQ(TopEntry().capacity, sizeof kLong - 1);
  EXPECT_NE(TopEntry().data, kLong);
  EXPECT_EQ(PopString(), kLong);
  EXPECT_EQ(PopString(), "abc");

  PushText(nullptr, 5);  // pushes the empty string so arguments stay paired
  EXPECT_EQ(StringStackDepth(), 1);
  EXPECT_EQ(PopTextLength(), 0u);

  PushTextCopy("x");
  PushTextCopy("y");
  Concat();
  PushCountedWide(nullptr);
  Concat();  // a counted wide string makes the result one
  EXPECT_EQ(FirstWord(TopEntry()), 0x102u);
  EXPECT_EQ(PopString(), "xy");

  alignas(8) unsigned char variant[platform::kVariantBufferSize];
  platform::VariantInit(variant);
  platform::VariantSetInteger(variant, 42);
  PushVariant(variant);
  MakeOwned();
  EXPECT_EQ(FirstWord(TopEntry()), 0x203u);
  platform::VariantClear(variant);  // the entry holds its own copy
  EXPECT_EQ(PopInteger(), 42);
}

TEST_F(StringStackTest, PushedNumbers) {
  struct IntCase {
    std::int32_t in;
    const char* out;
  } ints[] = {{INT_MIN, "-2147483648"}, {0, "0"}, {INT_MAX, "2147483647"}, {-7, "-7"}};
  // Every 32-bit integer, including the 11-character INT_MIN, is pushed as inline text.
  for (const IntCase& c : ints) {
    PushInteger(c.in);
    EXPECT_EQ(TopEntry().storage, EntryStorage::kInline);
    EXPECT_EQ(PopString(), c.out);
  }
  struct DoubleCase {
    double in;
    const char* out;
  } doubles[] = {
      {0, "0"},          {-0.0, "0"},           {1.5, "1.5"},
      {100, "100"},      {0.1, "0.1"},          {1.0 / 3, "0.333333333333333"},
      {1e-5, "0.00001"}, {1.25e-6, "1.25e-06"}, {123456789012345.0, "123456789012345"},
      {1e15, "1e+15"},   {-2.5e300, "-2.5e+300"}, {NAN, "0"},
      {INFINITY, "0"},   {-1.0 / 3 * 1e-4, "-0.0000333333333333333"},
  };
  // Doubles print in at most 24 characters with up to 15 significant digits. 1.0/3 gives fifteen
  // 3s and 123456789012345 prints whole. 1e15, one digit longer, switches to exponent form, as
  // 1.25e-6 does below 1e-5. NaN, infinity and -0 all print as "0".
  for (const DoubleCase& c : doubles) {
    PushDouble(c.in);
    EXPECT_LE(TopTextLength(), 24u);
    EXPECT_EQ(PopString(), c.out) << c.in;
  }
  // A true flag pops as "1" and a false one as the empty string.
  PushFlag(true);
  EXPECT_EQ(PopString(), "1");
  PushFlag(false);
  EXPECT_EQ(PopString(), "");
}

TEST_F(StringStackTest, PopIntoBuffers) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  PushText("abc", 3);
  // PopIntoBuffer blank-pads "abc" to the 5 bytes asked for and writes nothing beyond them, so
  // buffer[5] keeps its 'x'.
  PopIntoBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 6), "abc  x");

  std::memset(buffer, 'x', sizeof buffer);
  PushText("abcdef", 6);
  // Given 4 bytes, PopIntoZBuffer keeps 3 characters plus the terminator, so "abcdef" becomes
  // "abc".
  PopIntoZBuffer(buffer, 4);
  EXPECT_STREQ(buffer, "abc");

  std::memset(buffer, 'x', sizeof buffer);
  PushText("abc", 3);
  PopIntoZBuffer(buffer, 0);  // writes nothing, still drops
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST_F(StringStackTest, TemporariesTakeOverOwnedBlocks) {
  // The block comes from RuntimeAlloc so that the stack can take it over. Whatever PopTemporary
  // returns is later freed with RuntimeFree.
  char* block = static_cast<char*>(RuntimeAlloc(5));
  std::memcpy(block, "hello", 5);
  PushOwnedText(block, 5);
  // An owned entry gives up its block, so the temporary's data is the very same pointer. A
  // borrowed text instead comes back as a fresh copy. In both cases the caller frees the result.
  TempText owned = PopTemporary();
  EXPECT_EQ(owned.data, block);  // ownership moved, no copy
  EXPECT_EQ(owned.length, 5u);
  RuntimeFree(owned.data);

  static const char kBorrowed[] = "borrowed";
  PushText(kBorrowed, 8);
  TempText copy = PopTemporary();
  EXPECT_NE(copy.data, kBorrowed);
  EXPECT_EQ(std::string(copy.data, copy.length), "borrowed");
  RuntimeFree(copy.data);
}

TEST_F(StringStackTest, Flags) {
  struct Case {
    const char* text;
    int flag;
  } cases[] = {{"", 0}, {"   ", 0}, {"0", 1}, {" x ", 1}};
  // Truth depends on blanks, not on numbers: empty or all-blank text is false, while "0" is true.
  for (const Case& c : cases) {
    PushZText(c.text);
    EXPECT_EQ(PopFlag(), c.flag) << "«" << c.text << "»";
  }
  PushWideZ(u"   ");
  EXPECT_EQ(PopFlag(), 0);  // clipped like any other kind
  PushWideZ(u"");
  EXPECT_EQ(PopFlag(), 0);
  PushWideZ(nullptr);
  EXPECT_EQ(PopFlag(), 0);
  PushWideZ(u"y");
  EXPECT_EQ(PopFlag(), 1);
}

TEST_F(StringStackTest, NumbersFromText) {
  PushZText(" 12.9xyz");
  // PopInteger skips the leading blank, reads up to the first character that is not part of the
  // number and drops the fraction, so " 12.9xyz" gives 12. Text with no number at all gives 0.
  EXPECT_EQ(PopInteger(), 12);
  PushZText("-0.25");
  EXPECT_EQ(PopDouble(), -0.25);
  PushZText("abc");
  EXPECT_EQ(PopInteger(), 0);
}

TEST_F(StringStackTest, RotateMovesAnEntryToTheTop) {
  PushZText("a");
  PushZText("b");
  PushZText("c");
  // With "c" on top, Rotate(2) lifts "a", two places down, to the top and shifts the others, so
  // the pops read a, c, b. Reaching below a one-entry stack is fatal.
  Rotate(2);
  EXPECT_EQ(PopString(), "a");
  EXPECT_EQ(PopString(), "c");
  EXPECT_EQ(PopString(), "b");
  PushZText("only");
  EXPECT_EQ(TSL_FATAL_CODE(Rotate(1)), 0x400000u);
}

TEST_F(StringStackTest, MisuseIsFatal) {
  // Pushing past kCapacity is fatal, and so is dropping or popping an empty stack. The full stack
  // and the empty stack each have their own code.
  for (int i = 0; i < StringStack::kCapacity; ++i) PushEmptyText();
  EXPECT_EQ(TSL_FATAL_CODE(PushEmptyText()), 0x100000u);
  DropAll();
  EXPECT_EQ(TSL_FATAL_CODE(Drop()), 0x200000u);
  EXPECT_EQ(TSL_FATAL_CODE(PopString()), 0x200000u);
}

TEST_F(StringStackTest, ConcatKeepsOrder) {
  static const char kA[] = "first part, long enough ";
  PushText(kA, sizeof kA - 1);
  PushZText("and the second part");
  // Concat appends the top entry to the one below it. The later check on kA shows the join does
  // not write into borrowed text. ConcatReversed puts the top entry in front instead.
  Concat();
  EXPECT_EQ(TopText(), "first part, long enough and the second part");
  EXPECT_STREQ(kA, "first part, long enough ");  // the borrowed text is unchanged
  PushZText("<");
  ConcatReversed();
  EXPECT_EQ(PopString(), "<first part, long enough and the second part");
}

TEST_F(StringStackTest, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"abc", "abd", -1}, {"abc", "abc  ", 0}, {"b", "a", 1}, {"", " ", 0},
               {"ab", "abc", -1}};
  // Trailing blanks do not count, so "abc" equals "abc  " and "" equals " ", yet "ab" sorts before
  // "abc". Each call pops both entries, and CompareReversed gives the opposite sign for the same
  // two pushes.
  for (const Case& c : cases) {
    PushZText(c.a);
    PushZText(c.b);
    int r = Compare();
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    PushZText(c.a);
    PushZText(c.b);
    r = CompareReversed();
    EXPECT_EQ((r > 0) - (r < 0), -c.sign);
  }
  PushWideZ(u"b");
  PushZText("a");
  // A wide entry compares against a narrow one by its text, so "b" sorts above "a".
  EXPECT_GT(Compare(), 0);
  PushZText("abcdef");
  PushZText("abc");
  // CompareShorter looks only at as many characters as the shorter text has, so "abcdef" and "abc"
  // come out equal. It pops both, leaving the stack empty.
  EXPECT_EQ(CompareShorter(), 0);
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST_F(StringStackTest, CompareAndCaseFollowTheInstalledLocale) {
  // A locale whose collation sorts letters without regard to case and maps "é" (0xE9)
  // to upper "É" (0xC9).
  static std::array<std::uint8_t, 256> upper, lower, collation;
  for (int c = 0; c < 256; ++c) {
    upper[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    lower[c] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Collation reuses the upper-case table, so letters that differ only in case collate the same.
    collation[c] = upper[c];
  }
  upper[0xE9] = 0xC9;
  lower[0xC9] = 0xE9;
  static const TextLocale locale{upper.data(), lower.data(), collation.data(), nullptr};
  {
    // The scope installs these tables and, on leaving, puts back whatever SetTextLocale had
    // before. That is why "ABC" and "abc" differ again afterwards.
    ScopedHook<&SetTextLocale> tables(&locale);
    PushZText("ABC");
    PushZText("abc");
    EXPECT_EQ(Equal(), 1);
    PushZText("caf\xE9");
    Upper();
    EXPECT_EQ(PopString(), "CAF\xC9");
  }
  // The tables from before are back.
  PushZText("ABC");
  PushZText("abc");
  EXPECT_EQ(Equal(), 0);
}

TEST_F(StringStackTest, InListReturnsPositionAndDropsTheRest) {
  PushZText("keep");
  PushZText("c");
  PushZText("b");
  PushZText("a");
  PushZText("b");
  // The top entry is the text sought and the three beneath it form the list. "b" matches the
  // middle entry and gives 2, while a miss gives 0. All of them are popped, leaving only "keep".
  EXPECT_EQ(InList(3), 2);
  EXPECT_EQ(StringStackDepth(), 1);
  EXPECT_EQ(PopString(), "keep");
  PushZText("x");
  PushZText("y");
  PushZText("z");
  EXPECT_EQ(InList(2), 0);
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST_F(StringStackTest, ResizingOperations) {
  struct Case {
    void (*op)(std::int32_t);
    const char* in;
    std::int32_t n;
    const char* out;
  } cases[] = {
      {&Left, "  ab", 5, "ab   "},
      {&Left, "abcdef", 3, "abc"},
      {&Left, "ab", 0, ""},
      {&Left, "ab", -4, ""},
      {&Right, "ab", 5, "   ab"},
      {&Right, "abcdef  ", 3, "def"},
      {&Right, "ab", 0, ""},
      {&Center, "ab", 5, "  ab "},
      {&Center, " ab ", 6, "  ab  "},
      {&Center, "abcdef", 3, "cde"},
      {&Center, "abcdef", 4, "bcde"},
      {&Center, "ab", -1, ""},
      {&All, "ab", 5, "ababa"},
      {&All, "", 5, ""},
      {&All, "x", 0, ""},
      {&All, "-", 30, "------------------------------"},
      {&Left, "x", 40, "x                                       "},
  };
  // Left strips leading blanks and Right strips trailing ones before padding or cutting to n.
  // Center also strips blanks, cuts from both ends ("abcdef" to 3 gives "cde") and puts an odd
  // spare blank on the left. All repeats the text up to n characters. Zero or negative n gives the
  // empty string in each case shown.
  for (const Case& c : cases) {
    PushZText(c.in);
    c.op(c.n);
    EXPECT_EQ(PopString(), c.out) << "«" << c.in << "» " << c.n;
  }
  PushText("-", 1);
  // Twenty-four repeats of one character still stay inline, so the inline buffer holds at least 24
  // characters.
  All(24);
  EXPECT_EQ(TopEntry().storage, EntryStorage::kInline);
  Drop();
}

TEST_F(StringStackTest, ClipAndSub) {
  PushZText("ab   ");
  Clip();
  EXPECT_EQ(PopString(), "ab");
  struct Case {
    std::int32_t start, count;
    const char* out;
  } cases[] = {{1, 3, "abc"}, {0, 2, "ab"}, {3, 10, "cdef"}, {-2, 5, "ef"},
               {-10, 2, "ab"}, {7, 1, ""}, {2, 0, ""}, {2, -1, ""}};
  // Sub counts from 1, and a start of 0 acts like 1. A negative start counts back from the end, so
  // -2 starts at "e", and it clamps at the first character. A start past the end, or a count of 0
  // or less, gives the empty string. A count that runs past the end stops there.
  for (const Case& c : cases) {
    PushZText("abcdef");
    Sub(c.start, c.count);
    EXPECT_EQ(PopString(), c.out) << c.start << ", " << c.count;
  }
}

TEST_F(StringStackTest, Instring) {
  struct Case {
    const char* text;
    const char* sought;
    std::int32_t step, start;
    int out;
  } cases[] = {
      {"abcabc", "bc", 1, 1, 2},  {"abcabc", "bc", 1, 3, 5},  {"abcabc", "bc", -1, 6, 5},
      {"abcabc", "bc", -1, 4, 2}, {"abcabc", "x", 1, 1, 0},   {"abcabc", "", 1, 1, 0},
      {"abcabc", "ab", 0, 1, 1},  {"xab", "ab", 0, 1, 0},  // steps by the length
      {"abc", "abcd", 1, 1, 0},   {"abcabc", "c", 1, -5, 3},  {"abcabc", "c", 1, 99, 0},
      {"abcabc", "c", -1, 99, 6},
  };
  // Instring pops the sought text and the text, and answers the 1-based position found, or 0. A
  // step of 1 searches forward and -1 backward. A step of 0 steps by the sought text's length, so
  // "ab" in "xab" is tried only at position 1 and misses. A start below 1 begins at the first
  // character. A start beyond the end gives 0 forward but begins at the last position backward.
  for (const Case& c : cases) {
    PushZText(c.text);
    PushZText(c.sought);
    EXPECT_EQ(Instring(c.step, c.start), c.out)
        << c.text << " / " << c.sought << " " << c.step << " " << c.start;
  }
  EXPECT_EQ(StringStackDepth(), 0);
}

TEST_F(StringStackTest, IsNumeric) {
  struct Case {
    const char* text;
    int out;
  } cases[] = {{"12", 1},   {" -1.5  ", 1}, {"1e5", 1},  {"1e", 0}, {"", 0},
               {"1.2.3", 0}, {"12a", 0},     {".5", 1},   {"-", 0}, {"+3", 1}};
  // Blanks around the number, a leading sign and a leading point are all accepted. An exponent
  // needs digits after the "e". A second point, trailing letters, a lone sign or empty text make
  // the text non-numeric.
  for (const Case& c : cases) {
    PushZText(c.text);
    EXPECT_EQ(IsNumeric(), c.out) << "«" << c.text << "»";
  }
}

TEST_F(StringStackTest, WideAndVariantEntries) {
  PushWideZ(u"wide");
  EXPECT_EQ(TopTextLength(), 4u);
  EXPECT_EQ(PopString(), "wide");

  char16_t* counted = platform::AllocCountedWide(u"counted", 7);
  // The pushed string stays the caller's: PopIntoCountedWide returns a new counted string of the
  // same 7 characters, and the two are freed separately.
  PushCountedWide(counted);
  char16_t* out = PopIntoCountedWide();
  EXPECT_NE(out, counted);
  EXPECT_EQ(platform::CountedWideLength(out), 7u);
  platform::FreeCountedWide(out);
  platform::FreeCountedWide(counted);

  PushZText("3.5");
  alignas(8) unsigned char variant[platform::kVariantBufferSize];
  // The text "3.5" goes into the variant and comes back through PushVariant as the real 3.5. The
  // variant is cleared once done.
  PopIntoVariant(variant);
  PushVariant(variant);
  EXPECT_EQ(PopDouble(), 3.5);
  platform::VariantClear(variant);
}

}  // namespace
}  // namespace tsl::core
