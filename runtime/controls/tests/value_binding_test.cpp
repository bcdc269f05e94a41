// Controls' variables: plain values read and written through typed value objects, and
// the values a variable's type refuses (the entry's rejection code 2).
#include "runtime/controls/value_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/controls/edit_core.h"
#include "runtime/core/type_codes.h"

namespace tsl::controls {
namespace {

using core::TypeCode;

// Integer types check the truncated number against their range, so "7.9" fits a LONG as 7, and a
// negative DATE is refused. A STRING of 5 leaves out trailing spaces, so "abcde  " fits. A CSTRING
// of 5 keeps one byte back and holds at most 4 characters.
TEST(ValueBindingTest, RangesOfTheVariableTypes) {
  struct Case {
    TypeCode type;
    uint32_t size;
    const char* value;
    bool fits;
  } cases[] = {
      {TypeCode::kByte, 1, "255", true},        {TypeCode::kByte, 1, "256", false},
      {TypeCode::kByte, 1, "-1", false},        {TypeCode::kShort, 2, "-32768", true},
      {TypeCode::kShort, 2, "32768", false},    {TypeCode::kUshort, 2, "65535", true},
      {TypeCode::kLong, 4, "2147483648", false}, {TypeCode::kUlong, 4, "4294967295", true},
      {TypeCode::kLong, 4, "7.9", true},        {TypeCode::kDate, 4, "-5", false},
      {TypeCode::kString, 5, "abcde  ", true},  {TypeCode::kString, 5, "abcdef", false},
      {TypeCode::kCstring, 5, "abcd", true},    {TypeCode::kCstring, 5, "abcde", false},
      {TypeCode::kReal, 8, "1e300", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(core::TypeName(int(c.type))) + " " + c.value);
    EXPECT_EQ(FitsVariable(int(c.type), c.size, c.value), c.fits);
  }
}

TEST(ValueBindingTest, ReadsAndWritesThroughTheVariable) {
  int32_t number = 42;
  TypedVariable long_var(&number, int(TypeCode::kLong), 4);
  EXPECT_EQ(long_var.Read(), "42");
  EXPECT_TRUE(long_var.Write("-17"));
  EXPECT_EQ(number, -17);
  // Eleven digits exceed LONG's range, so the write is refused and the variable keeps -17.
  EXPECT_FALSE(long_var.Write("99999999999"));
  EXPECT_EQ(number, -17);

  char text[10];
  std::memset(text, ' ', sizeof text);
  TypedVariable string_var(text, int(TypeCode::kString), sizeof text);
  EXPECT_TRUE(string_var.Write("Tahoma"));
  EXPECT_EQ(std::string(text, sizeof text), "Tahoma    ");
  // Fifteen characters exceed the ten-byte STRING, so the buffer keeps Tahoma and its padding.
  EXPECT_FALSE(string_var.Write("longer than ten"));
  EXPECT_EQ(std::string(text, sizeof text), "Tahoma    ");
}

// An entry on a BYTE variable: a value the byte cannot hold is rejected with code 2 and
// the variable keeps its value.
TEST(ValueBindingTest, EntryOnAByteRejectsWithCodeTwo) {
  uint8_t byte = 7;
  TypedVariable var(&byte, int(TypeCode::kByte), 1);
  EditCore core(EditOptions{}, &var, nullptr);
  core.SetPicture("@N3");
  EXPECT_EQ(core.text(), "  7");
  core.SetSelection(0, -1);
  // The whole text is selected and then 300 is typed. 300 is above BYTE's 255, so Accept answers
  // the value-refused code and the byte stays 7. 200 then fits and is stored.
  for (char c : std::string("300")) core.Char(c, false);
  EXPECT_EQ(core.Accept(), RejectCode::kValueRefused);
  EXPECT_EQ(byte, 7);
  core.SetSelection(0, -1);
  for (char c : std::string("200")) core.Char(c, false);
  EXPECT_EQ(core.Accept(), RejectCode::kNone);
  EXPECT_EQ(byte, 200);
}

}  // namespace
}  // namespace tsl::controls
