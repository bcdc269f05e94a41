// FORMAT and DEFORMAT through the value stack, and the locale's tables as the string
// stack's Compare, Upper and Lower see them.
#include "runtime/format/format_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/decimal.h"
#include "runtime/core/decimal_stack.h"
#include "runtime/core/error_record.h"
#include "runtime/core/string_stack.h"
#include "runtime/format/calendar.h"
#include "runtime/format/env_file.h"
#include "runtime/format/locale.h"
#include "runtime/format/locale_source.h"

namespace tsl::format {
namespace {

// SetUp fixes today's date at 1 June 2024 and installs the default locale. TearDown checks that
// both stacks are empty, then restores the default locale and clears the fixed date with zeros.
class FormatStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDateForTesting(2024, 6, 1);
    InstallLocaleForTesting(LocaleData());
  }
  void TearDown() override {
    EXPECT_EQ(core::StringStackDepth(), 0);
    EXPECT_EQ(core::DecimalStackDepth(), 0);
    InstallLocaleForTesting(LocaleData());
    SetCurrentDateForTesting(0, 0, 0);
  }
  // The settings text, NAME=value lines ended by CRLF, is applied over the default source to a
  // fresh LocaleData, which then replaces the locale in use.
  void InstallSettings(const std::string& file) {
    LocaleData data;
    ApplySettingsFile(file, DefaultLocaleSource(), &data);
    InstallLocaleForTesting(data);
  }
};

TEST_F(FormatStackTest, FormatTopReplacesTheEntry) {
  struct Row {
    const char* value;
    const char* picture;
    const char* expected;
  };
  static const Row kRows[] = {
      {"-1234.565", "@N-10.2", " -1,234.57"}, {"81512", "@D3", "FEB 29,2024"},
      {"4500001", "@T1", "12:30"},            {"abc", "@S5", "abc  "},
      {"1234.5", "@E12.2", " 12.345E+002"},   {"7", "@Q", ""},
      {"1e40", "@N6", "######"},
  };
  for (const Row& r : kRows) {
    core::PushZText(r.value);
    FormatTop(r.picture);
    EXPECT_EQ(core::PopString(), r.expected) << r.value << " " << r.picture;
  }
}

// Given a picture on the stack, the built-ins pop it first and the value second, then push one
// result; DeformatBuiltin(false) pops only the value. The "below" entry is popped last to show
// that deeper entries stay as they were.
TEST_F(FormatStackTest, BuiltinsPopThePictureFirst) {
  core::PushZText("below");  // untouched
  core::PushZText("7");
  core::PushZText("@N$10.2");
  FormatBuiltin();
  EXPECT_EQ(core::PopString(), "     $7.00");
  core::PushZText("(1,234.56)");
  core::PushZText("@N(10.2)");
  DeformatBuiltin(true);
  EXPECT_EQ(core::PopString(), "-1234.56");
  core::PushZText("Total: -1,234.50 EUR");
  DeformatBuiltin(false);
  EXPECT_EQ(core::PopString(), "1234.50E");
  core::PushZText("");
  core::PushZText("@N10.2");
  DeformatBuiltin(true);
  EXPECT_EQ(core::PopString(), "");
  // Only the first 255 characters of a picture are used.
  core::PushZText("abc");
  core::PushTextCopy("@S3" + std::string(300, ' '));
  FormatBuiltin();
  EXPECT_EQ(core::PopString(), "abc");
  EXPECT_EQ(core::PopString(), "below");
}

TEST_F(FormatStackTest, DeformatTopReadsDatesAndTimes) {
  core::PushZText("JUL 4,2024");
  DeformatTop("@D3");
  // 81638 is 126 days after 81512 (29 February 2024), which is 4 July 2024.
  EXPECT_EQ(core::PopString(), "81638");
  core::PushZText("1:30 PM");
  DeformatTop("@T3");
  // Times count hundredths of a second plus one: 13:30 is 48600 seconds, or 4860000 hundredths,
  // stored as 4860001.
  EXPECT_EQ(core::PopString(), "4860001");
}

// FormatTopDecimal pops the decimal, writes p.width characters to out and returns that count. With
// no decimals, 0.5 and -0.5 round away from zero to 1 and -1, and a decimal zero under @E shows
// E-001.
TEST_F(FormatStackTest, FormatTopDecimal) {
  struct Row {
    const char* value;
    const char* picture;
    const char* expected;
  };
  static const Row kRows[] = {
      {"0", "@N10.2", "      0.00"},       {"0.5", "@N-8", "       1"},
      {"-0.5", "@N-8", "      -1"},        {"1200", "@N10.2", "  1,200.00"},
      {"0.05", "@S6", "0.05  "},           {"-12.5", "@S6", "-12.5 "},
      {"0", "@E12.2", "  0.000E-001"},     {"0.5", "@E12.2", "  5.000E-001"},
      {"81512", "@D2", " 2/29/2024"},      {"99999999999999999999999999999999", "@N10", "##########"},
  };
  for (const Row& r : kRows) {
    core::PushDecimal(core::DecimalFromText(r.value, std::strlen(r.value)));
    const CompiledPicture p = CompilePicture(r.picture);
    char out[32];
    ASSERT_EQ(FormatTopDecimal(p, out, p.width), p.width);
    EXPECT_EQ(std::string(out, p.width), r.expected) << r.value << " " << r.picture;
  }
  // The overflow value of a product that cannot be held shows as "#".
  core::PushDecimal(core::DecimalOverflow());
  const CompiledPicture p = CompilePicture("@N6");
  char out[6];
  FormatTopDecimal(p, out, 6);
  EXPECT_EQ(std::string(out, 6), "######");
  EXPECT_EQ(FormatTopDecimal(p, out, 6), 0u);  // empty stack: nothing popped
}

// The settings add case pairs for more characters, put b before a in the collating order, make a
// digraph sort as ss and replace the text of message 5. Upper, Lower and Compare read these
// tables, and Compare still ignores trailing blanks.
TEST_F(FormatStackTest, StringStackUsesTheLocaleTables) {
  InstallSettings("TSLCASE=\xC4\xD6,\xE4\xF6\r\nTSLCOLSEQ=ba\r\nTSLDIGRAPH=\xDFss\r\nTSLMSG5=Eigener Text\r\n");
  core::PushZText("stra\xE4" "e");
  core::Upper();
  EXPECT_EQ(core::PopString(), "STRA\xC4" "E");
  core::PushZText("\xD6L");
  core::Lower();
  EXPECT_EQ(core::PopString(), "\xF6l");
  core::PushZText("a");
  core::PushZText("b");
  EXPECT_GT(core::Compare(), 0);  // "b" sorts before "a" now
  core::PushZText("\xDF");
  core::PushZText("st");
  EXPECT_LT(core::Compare(), 0);  // "ß" sorts as "ss"
  core::PushZText("abc");
  core::PushZText("abc   ");
  EXPECT_EQ(core::Compare(), 0);
  EXPECT_EQ(core::ErrorTextFor(5), "Eigener Text");
}

}  // namespace
}  // namespace tsl::format
