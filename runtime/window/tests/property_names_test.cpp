// The property name table and the decoding of a property text and index.
#include "runtime/window/property_decode.h"
#include "runtime/window/property_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace tsl::window {
namespace {

// how 0 upper-cases the name, 1 lower-cases it, and 2 alternates starting upper at even positions:
// "Text" becomes "TeXt".
std::string Cased(std::string_view name, int how) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (how == 0) out[i] = static_cast<char>(std::toupper(c));
    if (how == 1) out[i] = static_cast<char>(std::tolower(c));
    if (how == 2) out[i] = static_cast<char>(i % 2 ? std::tolower(c) : std::toupper(c));
  }
  return out;
}

// 336 names, each looked up in three casings under four prefixes, must give back its own code and
// type.
TEST(PropertyNames, EveryNameIsFoundInEveryCaseWithOrWithoutPrefix) {
  ASSERT_EQ(PropertyNames().size(), 336u);
  std::set<std::string> distinct;
  for (const PropertyName& p : PropertyNames()) {
    // The upper-cased names are collected so the count at the end shows no two entries differ only
    // in case.
    distinct.insert(Cased(p.name, 0));
    for (int how = 0; how < 3; ++how) {
      for (const char* prefix : {"", "PROP:", "prop:", "Prop:"}) {
        const std::string text = prefix + Cased(p.name, how);
        const PropertyName* found = FindPropertyName(text);
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->code, p.code) << text;
        EXPECT_EQ(found->type, p.type) << text;
      }
    }
  }
  EXPECT_EQ(distinct.size(), 336u);  // no name is entered twice
}

// Trailing spaces are allowed but a leading one is not; the prefix is taken once only; partial or
// extended names fail; aliases such as tip and At give the same code as ToolTip and Xpos.
TEST(PropertyNames, LookupTable) {
  struct Row {
    const char* text;
    int code;  // -1: not found
  };
  const Row rows[] = {
      {"PROP:Text", 31744}, {"prop:text", 31744}, {"Text", 31744}, {"Text   ", 31744},
      {"clientx", 31309},   {"PROP:CLIENTX", 31309}, {"ToolTip", 31904}, {"tip", 31904},
      {"CreateFromFile", 31984}, {"CreateLinkToFile", 31985}, {"TileImage", 31254},
      {"CenterImage", 31255}, {"GradientFromColor", 31841}, {"Xpos", 31746}, {"At", 31746},
      {"Background", 31994}, {"PROP:", -1}, {"", -1}, {"PROP:Tex", -1}, {"TextX", -1},
      {"PROP:PROP:Text", -1}, {" PROP:Text", -1},
  };
  for (const Row& r : rows) {
    const PropertyName* p = FindPropertyName(r.text);
    if (r.code < 0)
      EXPECT_EQ(p, nullptr) << r.text;
    else
      EXPECT_TRUE(p && p->code == r.code) << r.text;
  }
}

TEST(PropertyNames, TypeLettersAndSharedCodes) {
  // At is "ni", and LibHook adds a "y" to it.
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("At")->type), "ni");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("LibHook")->type), "niy");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("From")->type), "sx");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("Mark")->type), "qx");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("Use")->type), "v");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("Font")->type), "g");
  EXPECT_EQ(PropertyTypeLetters(FindPropertyName("LFNSupport")->type), "by");
  std::vector<std::string> names;
  // NamesOfCode gives every name that shares a code, in the order listed; 29526 has none, though a
  // number text can still name it.
  for (const PropertyName* p : NamesOfCode(31994)) names.emplace_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Color", "Background", "FillColor"}));
  EXPECT_TRUE(NamesOfCode(29526).empty());
}

struct DecodeRow {
  const char* text;
  int index;
  PropertyForm form;
  int code;
  int decoded_index;
};

TEST(PropertyDecode, Table) {
  using F = PropertyForm;
  // In a group, index n names the member n - 1 from the base and index 0 names the base: At 3
  // gives 31746 + 2 = 31748. Some members jump, as Font 5 does to 31290; past the end the form is
  // kNone and the base code stays.
  const DecodeRow rows[] = {
      // The text is a number: the code itself; "0" is code 0.
      {"31744", 0, F::kPlain, 31744, 0},
      {" 31744  ", 0, F::kPlain, 31744, 0},
      {"+31744", 0, F::kPlain, 31744, 0},
      {"70000", 0, F::kNone, 70000, 0},  // not a 16-bit code
      {"0", 0, F::kNamed, 0, 0},
      {"Text", 0, F::kPlain, 31744, 0},
      {"Text", 1, F::kPlain, 31744, 0},
      {"Text", 2, F::kNone, 31744, 0},  // must not read Type
      {"Nope", 0, F::kNone, -1, 0},
      {"-5", 0, F::kNone, -5, 0},
      {"TipsFont", 0, F::kNamed, 16, 0},
      {"100", 2, F::kNamed, 100, 2},
      // Groups and their ends.
      {"At", 1, F::kPlain, 31746, 0},
      {"PROP:At", 3, F::kPlain, 31748, 0},
      {"At", 4, F::kPlain, 31749, 0},
      {"At", 5, F::kNone, 31746, 0},  // must not set Center
      {"Font", 4, F::kPlain, 31763, 0},
      {"Font", 5, F::kPlain, 31290, 0},
      {"Font", 6, F::kNone, 31760, 0},
      {"Range", 2, F::kPlain, 31765, 0},
      {"Range", 3, F::kNone, 31764, 0},
      {"Color", 3, F::kPlain, 31996, 0},
      {"Color", 4, F::kNone, 31994, 0},
      {"Bevel", 3, F::kPlain, 31974, 0},
      {"Bevel", 4, F::kNone, 31972, 0},
      {"Value", 2, F::kPlain, 31936, 0},
      {"Value", 3, F::kPlain, 31349, 0},
      {"Value", 4, F::kNone, 31935, 0},
      {"TempPath", 2, F::kPlain, 31265, 0},
      {"TempPath", 3, F::kNone, 31264, 0},
      {"LibHook", 16, F::kPlain, 31295, 0},
      {"LibHook", 17, F::kPlain, 31328, 0},
      {"LibHook", 25, F::kPlain, 31336, 0},
      {"LibHook", 26, F::kNone, 31280, 0},
      // Codes that keep themselves and pass the index on.
      {"LibVersion", 2, F::kIndexed, 31940, 1},
      {"WindowsVersion", 1, F::kIndexed, 31323, 0},
      {"WindowsVersion", 0, F::kPlain, 31323, 0},
      // From 32000: always indexed, n - 1.
      {"Status", 0, F::kIndexed, 32000, 0},
      {"Status", 3, F::kIndexed, 32000, 2},
      // NextField takes its index as given, negative equates included.
      {"NextField", 0, F::kIndexed, 32011, 0},
      {"NextField", 1, F::kIndexed, 32011, 1},
      {"NextField", -3, F::kIndexed, 32011, -3},
      // Alrt: 1-255 address slots 0-254; anything else adds.
      {"Alrt", 1, F::kIndexed, 32006, 0},
      {"Alrt", 255, F::kIndexed, 32006, 254},
      {"Alrt", 256, F::kIndexed, 32006, kAlertAddIndex},
      {"Alrt", 0, F::kIndexed, 32006, kAlertAddIndex},
      {"Alrt", -1, F::kIndexed, 32006, kAlertAddIndex},
  };
  for (const DecodeRow& r : rows) {
    const PropertyCall c = DecodeProperty(r.text, r.index);
    const std::string where = std::string(r.text) + " [" + std::to_string(r.index) + "]";
    EXPECT_EQ(c.form, r.form) << where;
    EXPECT_EQ(c.code, r.code) << where;
    // decoded_index is compared only for kIndexed and kNamed; the other rows leave it at 0.
    if (r.form == F::kIndexed || r.form == F::kNamed) {
      EXPECT_EQ(c.index, r.decoded_index) << where;
    }
    // The call keeps the raw text as given, prefix and spaces included.
    EXPECT_EQ(c.name, r.text) << where;
  }
}

}  // namespace
}  // namespace tsl::window
