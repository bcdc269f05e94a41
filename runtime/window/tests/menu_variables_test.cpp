// Tests of a menu item's variable read and written as a truth value in its own type.
#include "runtime/window/menu_variables.h"

#include "runtime/core/type_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tsl::window {
namespace {

using core::TypeCode;

// StoreTruth and LoadTruth take the type code as a plain byte.
std::uint8_t T(TypeCode c) { return static_cast<std::uint8_t>(c); }

// Each numeric type stores true as its own value of one; the bytes are read back in memory order
// and compared as hex.
TEST(MenuVariables, StoreThenLoadInEachType) {
  struct Row {
    TypeCode type;
    std::uint32_t size;
    const char* stored_true;  // bytes after storing true, as hex, for strings as text
  };
  const Row rows[] = {
      {TypeCode::kByte, 1, "01"},       {TypeCode::kShort, 2, "0100"},
      {TypeCode::kUshort, 2, "0100"},   {TypeCode::kLong, 4, "01000000"},
      {TypeCode::kUlong, 4, "01000000"}, {TypeCode::kSreal, 4, "0000803f"},
      {TypeCode::kReal, 8, "000000000000f03f"},
  };
  for (const Row& r : rows) {
    unsigned char buf[16];
    // 0xAA filler makes any byte written past the variable's size show at buf[r.size].
    std::memset(buf, 0xAA, sizeof buf);
    ASSERT_TRUE(StoreTruth(buf, T(r.type), r.size, true));
    std::string hex;
    for (std::uint32_t i = 0; i < r.size; ++i) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", buf[i]);
      hex += b;
    }
    EXPECT_EQ(hex, r.stored_true) << int(T(r.type));
    EXPECT_EQ(buf[r.size], 0xAA) << "wrote past the variable";
    EXPECT_EQ(LoadTruth(buf, T(r.type), r.size), true);
    ASSERT_TRUE(StoreTruth(buf, T(r.type), r.size, false));
    EXPECT_EQ(LoadTruth(buf, T(r.type), r.size), false);
  }
}

TEST(MenuVariables, Strings) {
  char s[6];
  ASSERT_TRUE(StoreTruth(s, T(TypeCode::kString), 5, true));
  // A fixed string gets the digit and is padded with spaces to its full size.
  EXPECT_EQ(std::string(s, 5), "1    ");
  ASSERT_TRUE(StoreTruth(s, T(TypeCode::kString), 5, false));
  EXPECT_EQ(std::string(s, 5), "0    ");
  // All spaces read false, and text other than the digit, such as "yes", reads true.
  EXPECT_EQ(LoadTruth("     ", T(TypeCode::kString), 5), false);
  EXPECT_EQ(LoadTruth("yes  ", T(TypeCode::kString), 5), true);
  char c[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(StoreTruth(c, T(TypeCode::kCstring), 4, true));
  EXPECT_STREQ(c, "1");
  EXPECT_EQ(LoadTruth("0\0zz", T(TypeCode::kCstring), 4), false);
  unsigned char p[4] = {};
  // The first byte holds the length 1 and the digit follows it.
  ASSERT_TRUE(StoreTruth(p, T(TypeCode::kPstring), 4, true));
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], '1');
  EXPECT_EQ(LoadTruth(p, T(TypeCode::kPstring), 4), true);
  // Too small to hold a digit and its end: nothing is written.
  EXPECT_FALSE(StoreTruth(c, T(TypeCode::kCstring), 1, true));
  EXPECT_FALSE(StoreTruth(p, T(TypeCode::kPstring), 1, true));
}

// Types without a truth value, and a null buffer, fail with false or nullopt and leave the bytes
// untouched.
TEST(MenuVariables, TypesWithoutATruthAreLeftAlone) {
  unsigned char buf[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(StoreTruth(buf, T(TypeCode::kGroup), 8, true));
  EXPECT_FALSE(StoreTruth(buf, T(TypeCode::kDecimal), 8, true));
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(LoadTruth(buf, T(TypeCode::kQueue), 8), std::nullopt);
  EXPECT_EQ(LoadTruth(nullptr, T(TypeCode::kLong), 4), std::nullopt);
  EXPECT_FALSE(StoreTruth(nullptr, T(TypeCode::kLong), 4, true));
}

}  // namespace
}  // namespace tsl::window
