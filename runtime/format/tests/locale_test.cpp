// Locale data: start-up from regional settings and the ".ENV" file, the file's format,
// the case table, collation with digraphs, and message overrides.
#include "runtime/format/locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "runtime/format/calendar.h"
#include "runtime/format/deformat.h"
#include "runtime/format/env_file.h"
#include "runtime/format/format.h"
#include "runtime/format/locale_source.h"

namespace tsl::format {
namespace {

// Regional settings, an executable path and files, all in memory. Its OEM code page
// swaps two characters so that conversions are visible.
class FakeSource : public DefaultLocaleSource {
 public:
  std::map<std::string, std::string> settings;
  std::map<std::string, std::string> files;
  std::string exe;

  std::string IntlSetting(const char* key, const char* fallback) const override {
    const auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
  }
  std::string ExecutablePath() const override { return exe; }
  bool ReadFile(const std::string& path, std::string* bytes) const override {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  }
  // The platform orders letters case-blind, lower case first within a letter.
  int PlatformCompare(uint8_t a, uint8_t b) const override {
    auto key = [](uint8_t c) {
      if (c >= 'a' && c <= 'z') return (c - 'a') * 2 + 1000;
      if (c >= 'A' && c <= 'Z') return (c - 'A') * 2 + 1001;
      return int(c);
    };
    return key(a) - key(b);
  }
  uint8_t OemToAnsiChar(uint8_t c) const override { return c == 0x84 ? 0xE4 : c == 0xE4 ? 0x84 : c; }
  uint8_t AnsiToOemChar(uint8_t c) const override { return c == 0xE4 ? 0x84 : c == 0x84 ? 0xE4 : c; }
};

class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDateForTesting(2024, 6, 1);
    InstallLocaleForTesting(LocaleData());
  }
  void TearDown() override {
    InstallLocaleForTesting(LocaleData());
    SetCurrentDateForTesting(0, 0, 0);
  }
  // Applies a settings file to fresh defaults and installs the result.
  LocaleData Apply(const std::string& file) {
    LocaleData data;
    ApplySettingsFile(file, source, &data);
    InstallLocaleForTesting(data);
    return data;
  }
  FakeSource source;
};

TEST_F(LocaleTest, SettingsFileName) {
  EXPECT_EQ(SettingsFilePath("C:\\Apps\\Glyphshow.exe"), "C:\\Apps\\Glyphshow.ENV");
  EXPECT_EQ(SettingsFilePath("C:\\my.apps\\Glyphshow"), "C:\\my.apps\\Glyphshow.ENV");
  EXPECT_EQ(SettingsFilePath("C:prog.x.exe"), "C:prog.x.ENV");
  EXPECT_EQ(SettingsFilePath("/opt/bin/tessel"), "/opt/bin/tessel.ENV");
}

TEST_F(LocaleTest, StartUpReadsRegionalSettingsAndTheFile) {
  source.settings = {{"iTime", "1"},          {"iTLzero", "0"},
                     {"sTime", "."},          {"s1159", "vorm"},
                     {"s2359", "nm"},         {"sShortDate", "dd.MM.yyyy"},
                     {"sLongDate", "dddd, d. MMMM yyyy"}};
  source.exe = "C:\\Apps\\Glyphshow.exe";
  source.files["C:\\Apps\\Glyphshow.ENV"] = "TSLMONTH=Januar,Februar,M\xE4rz\r\nTSLMSG5=Fehler\r\n";
  InstallLocaleForTesting(BuildLocale(source));
  EXPECT_STREQ(Locale().windows_am, "vo");  // cut to two characters
  EXPECT_EQ(FormatValue("81512", "@D17"), "29.02.2024");
  EXPECT_EQ(FormatValue("81512", "@D18"), "29. Februar 2024     ");
  EXPECT_EQ(FormatValue(std::to_string(TimeFromParts(9, 5, 7, 0)), "@T7"), " 9.05");
  EXPECT_EQ(FormatValue(std::to_string(TimeFromParts(19, 5, 7, 0)), "@T8"), "19.05.07");
  EXPECT_STREQ(MessageOverride(5), "Fehler");
  EXPECT_EQ(DeformatValue("29.02.2024", "@D17"), "81512");

  // Twelve-hour clock with the regional AM/PM texts.
  source.settings = {{"iTime", "0"}, {"s1159", "am"}, {"s2359", "pm"}};
  InstallLocaleForTesting(BuildLocale(source));
  EXPECT_EQ(FormatValue(std::to_string(TimeFromParts(13, 0, 0, 0)), "@T7"), "01:00 pm");
  EXPECT_EQ(FormatValue(std::to_string(TimeFromParts(13, 0, 0, 0)), "@T3"), " 1:00PM");

  // No file is no error; the defaults stand.
  source.files.clear();
  source.settings.clear();
  const LocaleData plain = BuildLocale(source);
  EXPECT_STREQ(plain.month_names[2], "March");
  EXPECT_TRUE(plain.messages.empty());
}

TEST_F(LocaleTest, FileLinesEscapesAndLimits) {
  const std::string long_value(2000, 'x');
  const std::string file =
      "\r\n\n"
      "TSLMSG1=<65><<B\r\n"          // escapes: A<B
      "TSL MSG2 = spaced key\r\n"     // blanks in a key are dropped
      "TSLMSG3=<x stays\r\n"
      "TSLMSG4=<300> a bad escape\r\n"  // ignored, the rest is still read
      "TSLMSG5=<0>\r\n"
      "TSLMSG99999=too large\r\n"
      "TSLMSGX=not a number\r\n"
      "TSL\x01MSG6=control character\r\n"
      "no equals sign here\r\n"
      "TSLMSG7=trailing blanks \t \r\n"
      "TSLMSG8=" + long_value + "\r\n"
      "TSLMSG9=\"quoted, \"\"kept\"\"\"\r\n"
      "TSLMSG10=a, b\r\n"             // commas are ordinary in messages
      "TSLMSG1=replaced <66>\r\n"
      "TSLBUTTON=&Yes,&No\r\n"
      "TSLMSG32513=No!\r\n"
      "TSLMSG11=last\x1aTSLMSG12=after the end\r\n";
  const LocaleData data = Apply(file);
  EXPECT_STREQ(MessageOverride(1), "replaced B");
  EXPECT_STREQ(MessageOverride(2), "spaced key");
  EXPECT_STREQ(MessageOverride(3), "<x stays");
  EXPECT_EQ(MessageOverride(4), nullptr);
  EXPECT_EQ(MessageOverride(5), nullptr);
  EXPECT_EQ(MessageOverride(6), nullptr);
  EXPECT_STREQ(MessageOverride(7), "trailing blanks");
  EXPECT_EQ(std::strlen(MessageOverride(8)), kMaxEnvValue);
  EXPECT_STREQ(MessageOverride(9), "quoted, \"kept\"");
  EXPECT_STREQ(MessageOverride(10), "a, b");
  EXPECT_STREQ(MessageOverride(32512), "&Yes");
  EXPECT_STREQ(MessageOverride(32513), "No!");
  EXPECT_STREQ(MessageOverride(11), "last");
  EXPECT_EQ(MessageOverride(12), nullptr);
  EXPECT_EQ(data.messages.size(), 10u);

  Apply("TSLMSG1=\"" + long_value + "\"\r\n");
  EXPECT_EQ(std::strlen(MessageOverride(1)), kMaxQuotedEnvValue - 1);  // the quote is cut off
  const std::string long_key = "TSLMSG1" + std::string(40, '0') + "=x\r\nTSLMSG2=y";
  Apply(long_key);  // the key is cut at 31 characters: TSLMSG1000... is too large
  EXPECT_EQ(MessageOverride(1), nullptr);
  EXPECT_STREQ(MessageOverride(2), "y");
}

TEST_F(LocaleTest, MonthNamesAndAmPm) {
  Apply("TSLMONTH=Januar,Februar,M\xE4rz,April,Mai,Juni,Juli,August,September,"
        "Oktober,November,Dezember,Extra\r\n"
        "TSLMON=Jan,Feb,M\xE4r,Apr,Mai,Jun,Jul,Aug,Sep,Okt,Nov,Dez\r\n"
        "TSLCASE=\xC4\xD6\xDC,\xE4\xF6\xFC\r\n"
        "TSLAMPM=vm,nachm\r\n");
  const std::string march = std::to_string(DateFromParts(3, 5, 2024));
  EXPECT_EQ(FormatValue(march, "@D4"), "M\xE4rz  5, 2024        ");
  EXPECT_EQ(FormatValue(march, "@D3"), "M\xC4R  5,2024");  // upper case by the case table
  EXPECT_EQ(DeformatValue("m\xE4r 5,2024", "@D3"), march);
  EXPECT_EQ(DeformatValue("Okt 5,2024", "@D3"), std::to_string(DateFromParts(10, 5, 2024)));
  EXPECT_EQ(DeformatValue("Dezember 5, 2024", "@D4"), std::to_string(DateFromParts(12, 5, 2024)));
  // English names are still read.
  EXPECT_EQ(DeformatValue("Oct 5,2024", "@D3"), std::to_string(DateFromParts(10, 5, 2024)));
  EXPECT_STREQ(Locale().pm, "na");
  const std::string one_pm = std::to_string(TimeFromParts(13, 0, 0, 0));
  EXPECT_EQ(FormatValue(one_pm, "@T3"), " 1:00na");  // as stored, cut to two
  EXPECT_EQ(DeformatValue(" 1:00NA", "@T3"), one_pm);
  EXPECT_EQ(DeformatValue(" 1:00vm", "@T3"), std::to_string(TimeFromParts(1, 0, 0, 0)));
  EXPECT_EQ(DeformatValue(" 1:00PM", "@T3"), one_pm);

  Apply("TSLAMPM=WINDOWS\r\n");
  EXPECT_STREQ(Locale().am, "AM");
}

TEST_F(LocaleTest, CaseTable) {
  EXPECT_EQ(ToUpper('a'), 'A');
  EXPECT_EQ(ToLower('Z'), 'z');
  EXPECT_EQ(ToUpper(0xE4), 0xE4);
  EXPECT_TRUE(IsAlphanumeric('7'));
  EXPECT_FALSE(IsLetter('7'));
  Apply("TSLCASE=\xC4\xD6,\xE4\xF6\r\n");
  EXPECT_EQ(ToUpper(0xE4), 0xC4);
  EXPECT_EQ(ToLower(0xD6), 0xF6);
  EXPECT_TRUE(IsUpper(0xC4));
  EXPECT_TRUE(IsLetter(0xF6));
  char text[] = "stra\xE4\xF6";
  UpperText(text, -1);
  EXPECT_STREQ(text, "STRA\xC4\xD6");
  LowerText(text, 3);
  EXPECT_STREQ(text, "strA\xC4\xD6");

  // WINDOWS (and strings of different lengths) take the platform's letters.
  Apply("TSLCASE=WINDOWS\r\n");
  EXPECT_EQ(ToUpper(0xE9), 0xC9);
  Apply("TSLCASE=\xC4\xD6,\xE4\r\n");
  EXPECT_EQ(ToUpper(0xFC), 0xDC);
  // Empty resets the table, then takes the platform's letters.
  Apply("TSLCASE=\xC4,\xF6\r\nTSLCASE=\r\n");
  EXPECT_EQ(ToUpper(0xF6), 0xD6);
  EXPECT_EQ(ToLower(0xC4), 0xE4);
}

TEST_F(LocaleTest, CollationOrders) {
  EXPECT_LT(CompareText("abc", 3, "abd", 3), 0);
  EXPECT_EQ(CompareText("abc", 3, "abc  ", 5), 0);
  EXPECT_GT(CompareText("abc", 3, "ab", 2), 0);
  EXPECT_GT(CompareZ("abc", "ab"), 0);
  EXPECT_EQ(CompareZ("abc", "abc"), 0);

  // A short order: the listed characters share their codes in the new order.
  Apply("TSLCOLSEQ=ba\r\n");
  EXPECT_GT(CompareText("a", 1, "b", 1), 0);
  EXPECT_LT(CompareText("a", 1, "c", 1), 0);
  EXPECT_EQ(Locale().collation_ansi['b'], 'a');

  // 222 characters: the printable codes 32-126 and 128-254 in a new order.
  std::string order;
  for (int c = 126; c >= 32; --c) order += char(c);
  for (int c = 128; c <= 254; ++c) order += char(c);
  Apply("TSLCOLSEQ=" + order + "\r\n");
  EXPECT_EQ(Locale().collation_ansi['~'], 32);
  EXPECT_EQ(Locale().collation_ansi[' '], 126);
  EXPECT_GT(CompareText("a", 1, "b", 1), 0);

  // WINDOWS: the platform's order (case-blind, lower first).
  Apply("TSLCHARSET=OEM\r\nTSLCOLSEQ=WINDOWS\r\n");
  EXPECT_FALSE(Locale().oem);
  EXPECT_LT(CompareText("a", 1, "B", 1), 0);
  EXPECT_LT(CompareText("a", 1, "A", 1), 0);
  EXPECT_LT(CompareText("A", 1, "b", 1), 0);

  // With the OEM flag the string is OEM text: the OEM table is built from it, the ANSI
  // table from its conversion.
  Apply("TSLCHARSET=oem\r\nTSLCOLSEQ=\x84" "a\r\n");
  EXPECT_EQ(Locale().collation_oem[0x84], 'a');
  EXPECT_EQ(Locale().collation_ansi[0xE4], 'a');

  Apply("TSLCOLSEQ=ba\r\nTSLCOLSEQ=\r\n");
  EXPECT_EQ(Locale().collation_ansi['b'], 'b');
}

TEST_F(LocaleTest, Digraphs) {
  const LocaleData data = Apply("TSLDIGRAPH=\xDFss,\xE6" "ae\xF8oe\r\n");
  ASSERT_EQ(data.digraph_count, 3);
  EXPECT_EQ(data.digraphs[2].ch, 0xF8);
  // "ß" sorts as "ss": after "ss" (the raw characters decide a tie) and before "st".
  EXPECT_GT(CompareText("\xDF", 1, "ss", 2), 0);
  EXPECT_LT(CompareText("\xDF", 1, "st", 2), 0);
  EXPECT_LT(CompareText("stra\xDF" "e", 6, "strasz", 6), 0);
  EXPECT_LT(CompareZ("\xE6", "af"), 0);
  EXPECT_EQ(ComparePrefixNoCase("Mar", "mA", 2), 0);
  EXPECT_EQ(ComparePrefixNoCase("Ma", "mar", 3), -1);

  // At most 16 entries.
  std::string many = "TSLDIGRAPH=";
  for (int i = 0; i < 20; ++i) many += std::string{char(0xC0 + i), 'x', 'y'};
  EXPECT_EQ(Apply(many).digraph_count, kMaxDigraphs);
}

TEST_F(LocaleTest, Switches) {
  const LocaleData data =
      Apply("TSLLFN=ON\r\nTSLLAYOUT=rtl\r\nTSLSYSTEMCHARSET=GREEK\r\nUNKNOWN=1\r\n");
  EXPECT_TRUE(data.long_file_names);
  EXPECT_TRUE(data.right_to_left);
  EXPECT_EQ(data.system_charset, "GREEK");
  // OEM values are converted to ANSI before use.
  const LocaleData oem = Apply("TSLCHARSET=OEM\r\nTSLMON=J\x84n\r\n");
  EXPECT_STREQ(oem.short_month_names[0], "J\xE4n");
}

// The platform's own source: whatever the regional settings are, the layouts it builds
// are usable and a date survives FORMAT and DEFORMAT through them.
TEST_F(LocaleTest, PlatformSettingsGiveUsableLayouts) {
  const LocaleData data = BuildLocale(PlatformLocaleSource());
  ASSERT_GT(data.short_date.width, 0);
  ASSERT_GT(data.long_date.width, 0);
  ASSERT_GT(data.short_time.width, 0);
  ASSERT_GT(data.long_time.width, 0);
  EXPECT_NE(data.windows_am[0], 0);
  InstallLocaleForTesting(data);
  const std::string serial = std::to_string(DateFromParts(2, 9, 2024));
  EXPECT_EQ(DeformatValue(FormatValue(serial, "@D17"), "@D17"), serial)
      << "«" << FormatValue(serial, "@D17") << "»";
  const std::string time = std::to_string(TimeFromParts(15, 4, 5, 0));
  EXPECT_EQ(DeformatValue(FormatValue(time, "@T8"), "@T8"), time)
      << "«" << FormatValue(time, "@T8") << "»";
}

// A real settings file next to an executable, larger than one read block.
TEST_F(LocaleTest, SettingsFileFromDisk) {
  class DiskSource : public DefaultLocaleSource {
   public:
    std::string exe;
    std::string ExecutablePath() const override { return exe; }
  };
  DiskSource disk;
  const std::string base = ::testing::TempDir() + "locale_test_prog";
  disk.exe = base + ".exe";
  std::string file;
  for (int i = 0; i < 300; ++i) file += "TSLMSG" + std::to_string(100 + i) + "=message " + std::to_string(i) + "\r\n";
  file += "TSLMON=Jan,Feb,Mrz\r\n";
  std::FILE* f = std::fopen((base + ".ENV").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  ASSERT_GT(file.size(), 2048u * 2);
  const LocaleData data = BuildLocale(disk);
  std::remove((base + ".ENV").c_str());
  EXPECT_EQ(data.messages.size(), 300u);
  EXPECT_EQ(data.messages.at(399), "message 299");
  EXPECT_STREQ(data.short_month_names[2], "Mrz");
  disk.exe = base + "_missing.exe";
  EXPECT_TRUE(BuildLocale(disk).messages.empty());
}

}  // namespace
}  // namespace tsl::format
