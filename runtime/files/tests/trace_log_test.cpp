// drivers.ini parsing, the settings cache and the trace log through the ASCII driver.
#include "runtime/files/trace_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/ascii_driver.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"

namespace tsl::files {
namespace {

const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                           0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};

TEST(IniText, ParsesSectionsBoundedAndCaseless) {
  const IniText ini = IniText::Parse(
      "; comment\r\n[QXASCII]\r\nProfile=1\r\n  details = 1 \r\nTraceFile=C:\\TEMP\\A.LOG\r\n"
      "Profile=0\r\n[other]\nx=y\nnovalue\n=empty\n[broken\nk=v\n");
  EXPECT_EQ(ini.Get("qxascii", "PROFILE"), "1");
  EXPECT_EQ(ini.Get("QXASCII", "Details"), "1");
  EXPECT_EQ(ini.Get("QXASCII", "TraceFile"), "C:\\TEMP\\A.LOG");
  EXPECT_EQ(ini.Get("OTHER", "X"), "y");
  EXPECT_EQ(ini.Get("OTHER", "novalue"), std::nullopt);
  EXPECT_EQ(ini.Get("BROKEN", "K"), "v");
  EXPECT_EQ(ini.Get("MISSING", "K"), std::nullopt);
  EXPECT_EQ(IniNumber(" 12abc"), 12);
  EXPECT_EQ(IniNumber("-3"), -3);
  EXPECT_EQ(IniNumber("x"), 0);
  EXPECT_EQ(IniNumber("99999999999999999999"), 0x7FFFFFFF);
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAsciiFileSystem(&fs);
    SetApplicationDataFolder(std::string("C:\\APPDATA"));
    SetSettingsIniFile("");
    SetReadSettings(true);
    ResetSettingsCache();
    fs.AddDirectory("C:\\TEMP");
    fs.SetContents("C:\\DATA\\X.TXT", "ab\r\ncd\r\n");
    record.assign(10, ' ');
    Declare(block, "X.TXT");
  }
  void TearDown() override {
    FileCall(Opcode::kDESTROY, block);
    SetAsciiFileSystem(nullptr);
    ResetSettingsCache();
  }
  void Declare(FileBlock& b, const char* name) {
    b.driver = &AsciiDriverEntry;
    b.name = DeclText{name, -1};
    b.record = record.data();
    b.record_length = 10;
    b.layout = kLayout;
  }
  // The log's lines without their prefixes; fails when a prefix is malformed.
  std::vector<std::string> LogLines(const std::string& path) {
    const std::string text = fs.Contents(path);
    std::vector<std::string> lines;
    const std::regex prefix("^0[0-9A-F]+H\\([0-9]+\\) [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ");
    size_t i = 0;
    while (i < text.size()) {
      size_t end = text.find("\r\n", i);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(i, end - i);
      std::smatch m;
      if (std::regex_search(line, m, prefix)) line = line.substr(m.length());
      lines.push_back(line);
      i = end + 2;
    }
    return lines;
  }

  MemoryFileSystem fs;
  FileBlock block;
  std::vector<uint8_t> record;
};

TEST_F(TraceTest, NoSettingsNoLog) {
  CallArgs args;
  args.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, args);
  EXPECT_FALSE(fs.Exists("C:\\DATA\\ASCII.LOG"));
}

TEST_F(TraceTest, DriverStringLogFileWritesOperations) {
  block.driver_string = DeclText{"/LOGFILE=C:\\TEMP\\T.LOG[start]", -1};
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  ASSERT_EQ(errors::Code(), 0);
  FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kNEXT, block);
  FileCall(Opcode::kCLOSE, block);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Version: 10.0.12567");
  EXPECT_EQ(lines[1], "start");
  const std::regex op("^OPEN\\(C:\\\\DATA\\\\X\\.TXT:0[0-9A-F]+H\\)  Time Taken:[0-9]+\\.[0-9]{2} secs$");
  EXPECT_TRUE(std::regex_match(lines[2], op)) << lines[2];
  EXPECT_EQ(lines[3].rfind("SETfile(", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("NEXT(", 0), 0u) << lines[4];
}

TEST_F(TraceTest, FailedOperationShowsTheError) {
  block.name = DeclText{"MISSING.TXT", -1};
  block.driver_string = DeclText{"/logfile='C:\\TEMP\\T.LOG'", -1};
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  EXPECT_EQ(errors::Code(), 2);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(") Error: File Not Found  Time Taken:"), std::string::npos) << lines[1];
}

TEST_F(TraceTest, SettingsFromDriversIniAndSharedLogs) {
  fs.AddDirectory("C:\\APPDATA\\Orvane\\Tessel");
  fs.SetContents("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini",
                 "[QXASCII]\r\nProfile=1\r\nDetails=1\r\nTraceFile=C:\\TEMP\\ASCII.LOG\r\n");
  FileBlock second;
  Declare(second, "X.TXT");
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  FileCall(Opcode::kOPEN, second, open);
  FileCall(Opcode::kDESTROY, block);
  FileCall(Opcode::kSETfile, second);
  FileCall(Opcode::kNEXT, second);
  FileCall(Opcode::kDESTROY, second);
  const std::string log = fs.Contents("C:\\TEMP\\ASCII.LOG");
  EXPECT_EQ(log.find("Version: 10.0.12567"), 0u);
  EXPECT_EQ(log.find("Version", 1), std::string::npos) << "one shared log, opened once";
  EXPECT_NE(log.find("FILE,DRIVER('ASCII')"), std::string::npos) << "declaration dump";
  EXPECT_NE(log.find(" TXT                                : 'ab'"), std::string::npos)
      << "record dump after NEXT:\n" << log;
}

TEST_F(TraceTest, EncryptedFilesNeedAllowDetails) {
  fs.AddDirectory("C:\\APPDATA\\Orvane\\Tessel");
  fs.SetContents("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini",
                 "[QXASCII]\r\nProfile=1\r\nDetails=1\r\nTraceFile=C:\\TEMP\\E.LOG\r\n");
  block.attributes = attr::kEncrypt;
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kNEXT, block);
  EXPECT_EQ(fs.Contents("C:\\TEMP\\E.LOG").find("'ab'"), std::string::npos);
}

TEST_F(TraceTest, OldDriversIniMovesOnlyAfterACopy) {
  fs.AddDirectory("C:\\APPDATA\\Orvane\\Tessel\\10.0");
  fs.SetContents("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini", "[QXASCII]\r\nFlush=1\r\n");
  EXPECT_EQ(ReadNumberSetting(fs, "ASCII", "Flush", 0), 1);
  EXPECT_TRUE(fs.Exists("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini"));
  EXPECT_FALSE(fs.Exists("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini"));

  ResetSettingsCache();
  MemoryFileSystem bare;  // a directory in the way of the new name: the copy fails
  bare.SetContents("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini", "[QXASCII]\r\nFlush=1\r\n");
  bare.AddDirectory("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini");
  DefaultDriversIni(bare);
  EXPECT_TRUE(bare.Exists("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini"));
}

TEST(TracePrefix, CarriesProcessThreadAndTime) {
  const std::string mine = TraceLog::Prefix();
  std::string other;
  std::thread([&] { other = TraceLog::Prefix(); }).join();
  const std::regex form(R"(^0[0-9A-F]+H\((\d+)\) \d\d:\d\d:\d\d\.\d\d\d $)");
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_match(mine, m1, form)) << mine;
  ASSERT_TRUE(std::regex_match(other, m2, form)) << other;
  EXPECT_NE(m1[1].str(), m2[1].str()) << "each thread has its own number";
  EXPECT_EQ(TraceLog::Prefix().substr(0, mine.find(')')), mine.substr(0, mine.find(')')));
}

TEST_F(TraceTest, TextEscapesUnprintableBytes) {
  block.driver_string = DeclText{"/LOGFILE=C:\\TEMP\\T.LOG", -1};
  CallArgs prop;
  prop.strings = {std::string("a\rb\xff\xc0", 5), "29442"};
  FileCall(Opcode::kSET_PROPERTY, block, prop);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "a<0DH>b<0FFH>\xc0");
  EXPECT_EQ(lines[2].rfind("SET_PROPERTY(", 0), 0u);
}

}  // namespace
}  // namespace tsl::files
