// drivers.ini parsing, the settings cache and the trace log through the ASCII driver.
#include "runtime/files/trace_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/scoped_hook.h"
#include "runtime/files/ascii_driver.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"
#include "runtime/files/tests/memory_file_system.h"
#include "runtime/core/layout_builder.h"

namespace tsl::files {
namespace {

// Layout bytes given to every block that TraceTest declares, so that the ASCII driver and the
// record dump have a layout to read.
const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                           0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};

// Section and key names match whatever their case, and keys and values lose surrounding blanks; a
// repeated key keeps its first value, a line without "=" gives no value, and a header missing its
// "]" still opens that section.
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
  // IniNumber reads the digits after leading blanks and an optional sign, gives 0 when no digit
  // starts the text, and holds a value too large for 32 bits at 0x7FFFFFFF.
  EXPECT_EQ(IniNumber(" 12abc"), 12);
  EXPECT_EQ(IniNumber("-3"), -3);
  EXPECT_EQ(IniNumber("x"), 0);
  EXPECT_EQ(IniNumber("99999999999999999999"), 0x7FFFFFFF);
}

class TraceTest : public ::testing::Test {
 protected:
  // Every test starts with no settings file and an empty settings cache, so settings read by an
  // earlier test cannot leak in; X.TXT holds two CRLF lines and the record buffer is ten blanks.
  void SetUp() override {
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
    ResetSettingsCache();
  }
  // Points a block at the ASCII driver, the fixture's record buffer and kLayout; every block
  // declared here therefore reads and writes the same ten bytes.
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
      // Lines are split on CRLF and a final CRLF ends the loop without an empty last line; a line
      // whose prefix does not match is kept whole, so an exact comparison on it fails.
      if (std::regex_search(line, m, prefix)) line = line.substr(m.length());
      lines.push_back(line);
      i = end + 2;
    }
    return lines;
  }

  MemoryFileSystem fs;
  // Sends the ASCII driver's file operations to fs for the test's life; declared after fs, so the
  // hook is undone before fs is destroyed.
  core::ScopedHook<&SetAsciiFileSystem> memory_files{&fs};
  FileBlock block;
  std::vector<uint8_t> record;
};

// With no LOGFILE item and no drivers.ini, Profile stays 0 and nothing is written under the
// default name, the driver name plus ".LOG".
TEST_F(TraceTest, NoSettingsNoLog) {
  CallArgs args;
  args.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, args);
  EXPECT_FALSE(fs.Exists("C:\\DATA\\ASCII.LOG"));
}

TEST_F(TraceTest, DriverStringLogFileWritesOperations) {
  // The "[start]" suffix becomes the first line after the version line, and the rest of the value
  // names the log.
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
  // Two blanks come before "Time Taken": the key part ends with ") " and the timing text starts
  // with a blank of its own.
  const std::regex op("^OPEN\\(C:\\\\DATA\\\\X\\.TXT:0[0-9A-F]+H\\)  Time Taken:[0-9]+\\.[0-9]{2} secs$");
  EXPECT_TRUE(std::regex_match(lines[2], op)) << lines[2];
  EXPECT_EQ(lines[3].rfind("SETfile(", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("NEXT(", 0), 0u) << lines[4];
}

// Another program writing to the same log holds byte 0 while it appends: a line waits for
// it (a bounded time, then is written all the same) and leaves the byte free afterwards.
TEST_F(TraceTest, LinesWaitForAnotherProgramsWriteToTheLog) {
  block.driver_string = DeclText{"/LOGFILE=C:\\TEMP\\T.LOG", -1};
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  ASSERT_EQ(errors::Code(), 0);
  std::unique_ptr<OsFile> other;
  ASSERT_EQ(fs.Open("C:\\TEMP\\T.LOG", OpenMode{0x42}, &other), 0u);
  // The second handle holds byte 0 as another program's append would, so the next line's Append
  // has to retry.
  ASSERT_EQ(other->LockByte(0), 0u);
  const uint64_t slept = fs.slept_ms();
  FileCall(Opcode::kSETfile, block);
  // slept_ms totals the sleeps asked of the memory file system; Append retries every 10 ms and
  // stops once 1000 ms have passed, so the wait falls between 1000 and 1100 ms.
  EXPECT_GE(fs.slept_ms() - slept, 1000u) << "waited for the other writer";
  EXPECT_LT(fs.slept_ms() - slept, 1100u) << "but not for ever";
  ASSERT_EQ(other->UnlockByte(0), 0u);
  FileCall(Opcode::kNEXT, block);
  EXPECT_LT(fs.slept_ms() - slept, 1100u) << "a free log is written at once";
  EXPECT_EQ(other->LockByte(0), 0u) << "the byte is free after each line";
  other->UnlockByte(0);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  // The version line, OPEN, SETfile and NEXT: the wait delayed SETfile's line but did not drop it.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].rfind("SETfile(", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("NEXT(", 0), 0u) << lines[3];
}

// A file system on which another program creates the log and writes its first line just
// after this program looked for it: an open that does not create a missing file finds the
// log missing, and the other program's line is there a moment later.
class RacingFileSystem final : public FileSystem {
 public:
  RacingFileSystem(MemoryFileSystem& fs, std::string log) : m_fs(fs), m_log(std::move(log)) {}
  // On the first Open of the log path only, the other program's line is appended first, creating
  // the file if missing; an open that may not create then reports kFileNotFound as if it had
  // looked before the other program.
  uint32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<OsFile>* file) override {
    if (!m_raced && path == m_log) {
      m_raced = true;
      const bool existed = m_fs.Exists(path);
      m_fs.SetContents(m_log, m_fs.Contents(m_log) + "the other program's line\r\n");
      if (!existed && !mode.create_if_missing) return os_error::kFileNotFound;
    }
    return m_fs.Open(path, mode, file);
  }
  uint32_t Create(const std::string& path) override { return m_fs.Create(path); }
  uint32_t Remove(const std::string& path) override { return m_fs.Remove(path); }
  uint32_t Copy(const std::string& from, const std::string& to) override {
    return m_fs.Copy(from, to);
  }
  uint32_t Rename(const std::string& from, const std::string& to) override {
    return m_fs.Rename(from, to);
  }
  bool IsDirectory(const std::string& path) override { return m_fs.IsDirectory(path); }
  uint32_t FullPath(const std::string& path, std::string* full) override {
    return m_fs.FullPath(path, full);
  }
  char Separator() const override { return m_fs.Separator(); }
  void Sleep(uint32_t milliseconds) override { m_fs.Sleep(milliseconds); }
  uint64_t NowMilliseconds() override { return m_fs.NowMilliseconds(); }

 private:
  MemoryFileSystem& m_fs;
  const std::string m_log;
  // Lets the race happen once, so later opens see the file as it is.
  bool m_raced = false;
};

// Two programs starting at once on a log that does not exist yet: the one that opens second
// appends to the log the first created, it never replaces it.
TEST_F(TraceTest, AProgramStartingTogetherWithAnotherKeepsItsLines) {
  RacingFileSystem racing(fs, "C:\\TEMP\\NEW.LOG");
  // Replaces the hook's file system for this test; DESTROY runs while it is still installed, and
  // fs is put back before the log is read.
  SetAsciiFileSystem(&racing);
  block.driver_string = DeclText{"/LOGFILE=C:\\TEMP\\NEW.LOG", -1};
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  ASSERT_EQ(errors::Code(), 0);
  FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kDESTROY, block);
  SetAsciiFileSystem(&fs);
  const auto lines = LogLines("C:\\TEMP\\NEW.LOG");
  // The other program's line stays first because the log is opened with create-if-missing instead
  // of being created anew; this program's version line follows it.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "the other program's line");
  EXPECT_EQ(lines[1], "Version: 10.0.12567");
  EXPECT_EQ(lines[2].rfind("OPEN(", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("SETfile(", 0), 0u) << lines[3];
}

TEST_F(TraceTest, FailedOperationShowsTheError) {
  block.name = DeclText{"MISSING.TXT", -1};
  // A lower-case item name and a quoted value are both accepted.
  block.driver_string = DeclText{"/logfile='C:\\TEMP\\T.LOG'", -1};
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  EXPECT_EQ(errors::Code(), 2);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  // The version line and the failed OPEN's line, whose error text sits between ") " and the
  // timing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(") Error: File Not Found  Time Taken:"), std::string::npos) << lines[1];
}

TEST_F(TraceTest, SettingsFromDriversIniAndSharedLogs) {
  // The drivers.ini in the application data folder supplies Profile, Details and TraceFile from
  // the [QXASCII] section that the ASCII driver reads.
  fs.AddDirectory("C:\\APPDATA\\Orvane\\Tessel");
  fs.SetContents("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini",
                 "[QXASCII]\r\nProfile=1\r\nDetails=1\r\nTraceFile=C:\\TEMP\\ASCII.LOG\r\n");
  FileBlock second;
  Declare(second, "X.TXT");
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  // Both blocks name the same log, so it is opened once with one version line, and the second
  // block's lines still go there after the first block's DESTROY.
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
  // With the block encrypted and no ALLOWDETAILS item in the driver string, the record's text must
  // not reach the log.
  block.attributes = attr::kEncrypt;
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kNEXT, block);
  EXPECT_EQ(fs.Contents("C:\\TEMP\\E.LOG").find("'ab'"), std::string::npos);
}

TEST_F(TraceTest, OldDriversIniMovesOnlyAfterACopy) {
  // A drivers.ini found only in the subfolder is copied up to the main folder on the first read
  // and removed from the subfolder.
  fs.AddDirectory("C:\\APPDATA\\Orvane\\Tessel\\10.0");
  fs.SetContents("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini", "[QXASCII]\r\nFlush=1\r\n");
  EXPECT_EQ(ReadNumberSetting(fs, "ASCII", "Flush", 0), 1);
  EXPECT_TRUE(fs.Exists("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini"));
  EXPECT_FALSE(fs.Exists("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini"));

  ResetSettingsCache();
  MemoryFileSystem bare;  // a directory in the way of the new name: the copy fails
  bare.SetContents("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini", "[QXASCII]\r\nFlush=1\r\n");
  // A directory at the new path makes the copy fail, so the old file stays where it is.
  bare.AddDirectory("C:\\APPDATA\\Orvane\\Tessel\\drivers.ini");
  DefaultDriversIni(bare);
  EXPECT_TRUE(bare.Exists("C:\\APPDATA\\Orvane\\Tessel\\10.0\\drivers.ini"));
}

// An instance of a driver with memos, for the dumps.
class MemoInstance : public DriverInstance {
 public:
  // Only memo 1 has contents; any other number reads as empty.
  std::string MemoContents(int32_t n) const override { return n == 1 ? memo : std::string(); }
  std::string memo;
};

TEST_F(TraceTest, DeclarationAndRecordDumps) {
  core::LayoutBuilder builder;
  // CODE, STAMP and AMOUNT follow one another at offsets 0, 6 and 14; PARTS is moved back 8 bytes
  // onto STAMP, so D and T lie over its two halves and the record needs 18 bytes.
  builder.Add(core::TypeCode::kString, "CODE", core::FieldShape().Size(6).Picture("@S4"))
      .Add(core::TypeCode::kString, "STAMP", core::FieldShape().Size(8))
      .BeginGroup("PARTS", core::FieldShape().Displacement(-8))
      .Add(core::TypeCode::kDate, "D")
      .Add(core::TypeCode::kTime, "T")
      .EndGroup()
      .Add(core::TypeCode::kLong, "AMOUNT", core::FieldShape().Name("Amt"));
  const std::vector<uint8_t> layout = builder.Build();
  std::vector<uint8_t> rec(18, ' ');
  std::memcpy(rec.data(), "ABCDEF", 6);
  // Dates pack the year into the high 16 bits, then month and day; times pack hours, minutes,
  // seconds and hundredths from the top byte down, giving 05 Mar 2024 and 14:05:09.07.
  const int32_t date = 2024 << 16 | 3 << 8 | 5, time = 14 << 24 | 5 << 16 | 9 << 8 | 7;
  const int32_t amount = -12;
  std::memcpy(rec.data() + 6, &date, 4);
  std::memcpy(rec.data() + 10, &time, 4);
  std::memcpy(rec.data() + 14, &amount, 4);
  // Entry 1 is CODE, ascending, and entry 6, after STAMP, PARTS, D and T, is AMOUNT, descending,
  // giving "+CODE,-AMOUNT".
  const int32_t components[] = {1, -6};  // fields count the group and its members
  KeyBlock key;
  key.label = DeclText{"KEYA", -1};
  key.name = DeclText{"KA", -1};
  // Attribute bits 0x0001 and 0x0004 are printed as DUP and NOCASE.
  key.attributes = 0x0001 | 0x0004;
  key.component_count = 2;
  key.components = components;
  KeyBlock* keys[] = {&key};
  BlobBlock memo;
  memo.label = DeclText{"NOTES", -1};
  memo.memo_size = 100;
  BlobBlock* blobs[] = {&memo};
  FileBlock file;
  file.layout = layout.data();
  file.record = rec.data();
  file.record_length = 18;
  file.keys = keys;
  file.key_count = 1;
  file.blobs = blobs;
  file.blob_count = 1;
  MemoInstance instance;
  instance.file = &file;
  instance.name = "C:\\DATA\\D.DAT";
  instance.driver_name = "TEST";
  instance.driver_string = "/LOGFILE=C:\\TEMP\\D.LOG";
  // The ten trailing blanks are trimmed before the hex dump, leaving 18 bytes: one full row of 16
  // and a row holding the last two.
  instance.memo = std::string("hello, memo line 2") + std::string(10, ' ');
  // Replaces the layout's name "Amt" for entry 6, just as "Remarks" replaces memo 1's declared
  // name.
  instance.field_names[6] = "Total";
  instance.blob_names[1] = "Remarks";
  std::unique_ptr<TraceLog> log = TraceLog::Open(instance, fs);
  // Details default to 0 here, so they are turned on by hand; Operation then dumps the declaration
  // on first sight of the block and, NEXT having the record trace form, the record.
  log->set_details(true);
  log->Operation(instance, nullptr, Opcode::kNEXT, 0, fs.NowMilliseconds());
  const auto lines = LogLines("C:\\TEMP\\D.LOG");
  auto has = [&](const std::string& wanted) {
    for (const std::string& l : lines)
      if (l == wanted) return true;
    return false;
  };
  // Pads like FillTo: to the column, or by one blank when the text already reaches it.
  auto cols = [](std::string text, size_t column) {
    text.resize(std::max(column, text.size() + 1), ' ');
    return text;
  };
  EXPECT_TRUE(has(cols("KEYA", 38) + "KEY(+CODE,-AMOUNT),DUP,NOCASE,NAME('KA')"));
  EXPECT_TRUE(has(cols("NOTES", 38) + "MEMO(100),NAME('Remarks')"));
  EXPECT_TRUE(has(cols(cols("", 40) + "CODE", 60) + "STRING(@S4)"));
  EXPECT_TRUE(has(cols(cols("", 40) + "PARTS", 60) + "GROUP, OVER(STAMP)"));
  EXPECT_TRUE(has(cols(cols("", 40) + "AMOUNT", 60) + "LONG, NAME('Total')"));
  // The record: memos first, then the fields.
  EXPECT_TRUE(has("  NOTES"));
  EXPECT_TRUE(has("  68 65 6C 6C 6F 2C 20 6D 65 6D 6F 20 6C 69 6E 65  | hello, memo line"));
  EXPECT_TRUE(has("  20 32 " + std::string(14 * 3, ' ') + " |  2"));
  EXPECT_TRUE(has(cols(" CODE", 36) + ": 'ABCD'")) << "through the picture";
  EXPECT_TRUE(has(cols(" STAMP", 36) + ": 05 Mar 2024 (" + std::to_string(date) +
                  ") 14:05:09.07 (" + std::to_string(time) + ")"));
  EXPECT_TRUE(has(cols(" AMOUNT", 36) + ": -12"));
  log.reset();
}

// Two prefixes made on this thread share the process and thread part up to ")"; the other thread's
// prefix only has to have the same form.
TEST(TracePrefix, CarriesProcessThreadAndTime) {
  const std::string mine = TraceLog::Prefix();
  std::string other;
  std::thread([&] { other = TraceLog::Prefix(); }).join();
  const std::regex form(R"(^0[0-9A-F]+H\((\d+)\) \d\d:\d\d:\d\d\.\d\d\d $)");
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_match(mine, m1, form)) << mine;
  ASSERT_TRUE(std::regex_match(other, m2, form)) << other;
  EXPECT_EQ(TraceLog::Prefix().substr(0, mine.find(')')), mine.substr(0, mine.find(')')));
}

TEST_F(TraceTest, TextEscapesUnprintableBytes) {
  block.driver_string = DeclText{"/LOGFILE=C:\\TEMP\\T.LOG", -1};
  CallArgs prop;
  prop.strings = {std::string("a\rb\xff\xc0", 5), "29442"};
  FileCall(Opcode::kSET_PROPERTY, block, prop);
  const auto lines = LogLines("C:\\TEMP\\T.LOG");
  // The version line, then the escaped text, then the operation line.
  ASSERT_EQ(lines.size(), 3u);
  // The carriage return and 0FFH fall outside the kept ranges and are shown in hex, while 0C0H is
  // kept as it is.
  EXPECT_EQ(lines[1], "a<0DH>b<0FFH>\xc0");
  EXPECT_EQ(lines[2].rfind("SET_PROPERTY(", 0), 0u);
}

}  // namespace
}  // namespace tsl::files
