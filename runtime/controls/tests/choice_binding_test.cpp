// Check box and option group bindings over typed values of several types.
#include "runtime/controls/choice_binding.h"

#include "runtime/core/string_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tsl::controls {
namespace {

using core::MakeValue;
using core::ValuePtr;

// Type codes handed to MakeValue: a 32-bit number, a blank-padded text of fixed size, and a
// zero-terminated text.
constexpr int kLong = 6, kString = 18, kCstring = 19;

// A text variable over a fixed buffer of `size` bytes filled with blanks; `init` is copied to the
// front without a terminator, so it must be no longer than `size`.
struct TextVar {
  explicit TextVar(const char* init, int size = 8) : bytes(size, ' ') {
    std::memcpy(bytes.data(), init, std::strlen(init));
    // The value points into `bytes`, which is never resized afterwards, so the pointer stays valid
    // for the life of the struct.
    value.reset(MakeValue(bytes.data(), kString, static_cast<std::uint32_t>(size), 0, false));
  }
  // Trailing blanks are dropped so that a short text stored into the padded buffer, such as "N" in
  // 8 bytes, compares as "N".
  std::string Clipped() const {
    std::string s = bytes;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string bytes;
  ValuePtr value;
};

struct LongVar {
  // `n` is declared before `value`, so it is initialised first and `&n` already addresses the live
  // member when the value is built over it.
  explicit LongVar(std::int32_t v) : n(v), value(MakeValue(&n, kLong, 4, 0, false)) {}
  std::int32_t n;
  ValuePtr value;
};

TEST(CheckBinding, TrueAndFalseTextsOverAText) {
  const CheckTexts yn{"Y", "N"};
  TextVar v("Y");
  EXPECT_TRUE(CheckedFromVariable(*v.value, yn));
  StoreCheck(*v.value, yn, false);
  EXPECT_EQ(v.Clipped(), "N");
  EXPECT_FALSE(CheckedFromVariable(*v.value, yn));
  // Neither text: not blank means checked.
  TextVar other("maybe");
  // "maybe" matches neither "Y" nor "N", and it is not blank, so it reads as checked; the blank
  // buffer below reads as unchecked.
  EXPECT_TRUE(CheckedFromVariable(*other.value, yn));
  TextVar blank("");
  EXPECT_FALSE(CheckedFromVariable(*blank.value, yn));
  // Only a true text: unchecked stores 0 through the text.
  const CheckTexts only_true{"on", std::nullopt};
  StoreCheck(*v.value, only_true, false);
  EXPECT_EQ(v.Clipped(), "0");
  StoreCheck(*v.value, only_true, true);
  EXPECT_EQ(v.Clipped(), "on");
  // A depth of zero shows that every entry the conversions pushed on the string stack was popped
  // again.
  EXPECT_EQ(core::StringStackDepth(), 0);
}

TEST(CheckBinding, NumbersWithoutTexts) {
  const CheckTexts none;
  for (std::int32_t n : {0, 1, -4, 77}) {
    LongVar v(n);
    EXPECT_EQ(CheckedFromVariable(*v.value, none), n != 0) << n;
  }
  LongVar v(5);
  StoreCheck(*v.value, none, true);
  EXPECT_EQ(v.n, 1);
  StoreCheck(*v.value, none, false);
  EXPECT_EQ(v.n, 0);
  // A number compared with texts by its text.
  const CheckTexts numbers{"2", "3"};
  LongVar three(3);
  // 3 equals the false text "3", so it reads as unchecked; storing checked then writes the true
  // text "2", which the number variable reads as 2.
  EXPECT_FALSE(CheckedFromVariable(*three.value, numbers));
  StoreCheck(*three.value, numbers, true);
  EXPECT_EQ(three.n, 2);
  EXPECT_EQ(core::StringStackDepth(), 0);
}

// Each choice gets no Value, the given text and a cleared skip flag, so choosing goes by position
// over a number and by text over a text.
std::vector<RadioChoice> Radios(std::initializer_list<const char*> texts) {
  std::vector<RadioChoice> r;
  for (const char* t : texts) r.push_back({std::nullopt, t, false});
  return r;
}

TEST(OptionBinding, ByPositionOverANumber) {
  const auto radios = Radios({"One", "Two", "Three"});
  LongVar v(2);
  // The number is a 1-based position: 2 picks index 1, and storing index 2 writes 3.
  EXPECT_EQ(ChoiceFromVariable(*v.value, radios), 1);
  StoreChoice(*v.value, radios, 2);
  EXPECT_EQ(v.n, 3);
  // 0, 4 and -1 all fall outside positions 1 to 3, so none of them picks a radio.
  for (std::int32_t n : {0, 4, -1}) {
    LongVar out(n);
    EXPECT_EQ(ChoiceFromVariable(*out.value, radios), kNoChoice) << n;
  }
  // A radio with a Value stores its value even into a number.
  auto valued = radios;
  valued[0].value = "10";
  StoreChoice(*v.value, valued, 0);
  EXPECT_EQ(v.n, 10);
  // Once the first radio has the Value "10", a variable holding 10 picks index 0 by that value
  // rather than by position.
  EXPECT_EQ(ChoiceFromVariable(*v.value, valued), 0);
  StoreChoice(*v.value, valued, kNoChoice);  // nothing chosen stores nothing
  EXPECT_EQ(v.n, 10);
}

TEST(OptionBinding, ByValueThenPrefixOverAText) {
  const auto radios = Radios({"Low", "Long", "High"});
  struct Case {
    const char* variable;
    int expected;
  };
  const Case cases[] = {
      {"High", 2},
      {"Lo", 1},  // both begin with it: the later radio
      {"Low", 0},  // equal value beats a later prefix
      {"", kNoChoice},
      {"X", kNoChoice},
      {"2", kNoChoice},  // a text is never a position
  };
  for (const Case& c : cases) {
    TextVar v(c.variable);
    EXPECT_EQ(ChoiceFromVariable(*v.value, radios), c.expected) << c.variable;
  }
  // Equal value texts: the last radio wins.
  const auto twice = Radios({"A", "B", "A"});
  TextVar a("A");
  // "A" equals both the first and the third text; the later one, index 2, is chosen.
  EXPECT_EQ(ChoiceFromVariable(*a.value, twice), 2);

  TextVar v("");
  StoreChoice(*v.value, radios, 1);
  EXPECT_EQ(v.Clipped(), "Long");
  // A zero-terminated text variable is a text too.
  char z[8] = "Hi";
  ValuePtr cz(MakeValue(z, kCstring, 8, 0, false));
  // "Hi" equals no text but begins "High", so the prefix rule picks index 2 here too.
  EXPECT_EQ(ChoiceFromVariable(*cz, radios), 2);
  EXPECT_EQ(core::StringStackDepth(), 0);
}

TEST(OptionBinding, PositionFromTheProgramCountsRadiosOnly) {
  struct Case {
    std::int32_t n;
    int count, current, expected;
  };
  // Each case is position, radio count, current choice, expected choice: 1 of 3 gives index 0, 3
  // and 9 both give the last index 2, 0 and -5 give none, and a count of 0 gives none.
  const Case cases[] = {
      {1, 3, kNoChoice, 0}, {3, 3, 0, 2},         {9, 3, 0, 2},
      {0, 3, 1, kNoChoice}, {-5, 3, 1, kNoChoice}, {2, 0, kNoChoice, kNoChoice},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoiceFromPosition(c.n, c.count, c.current), c.expected) << c.n << "/" << c.count;
}

TEST(OptionBinding, TabStopsFollowTheChoice) {
  auto radios = Radios({"a", "b", "c"});
  radios[2].skip = true;
  // With nothing chosen, every radio not marked skip is a tab stop; once a radio is chosen, only
  // that one is, and a chosen skip radio or an index past the end is not.
  EXPECT_TRUE(RadioTabStop(radios, 0, kNoChoice));
  EXPECT_TRUE(RadioTabStop(radios, 1, kNoChoice));
  EXPECT_FALSE(RadioTabStop(radios, 2, kNoChoice));
  EXPECT_FALSE(RadioTabStop(radios, 0, 1));
  EXPECT_TRUE(RadioTabStop(radios, 1, 1));
  EXPECT_FALSE(RadioTabStop(radios, 2, 2));
  EXPECT_FALSE(RadioTabStop(radios, 5, kNoChoice));
}

}  // namespace
}  // namespace tsl::controls
