// The ASCII driver through FileCall: the error log's declaration, the state rules in
// front of the work, declaration errors, names, copies, SEND and properties.
#include "runtime/files/ascii_driver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/scoped_hook.h"
#include "runtime/files/driver_services.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/tests/memory_file_system.h"
#include "runtime/core/layout_builder.h"

namespace tsl::files {
namespace {

// The error log's record: one STRING(1024) labelled TXT.
const uint8_t kErrorLogLayout[] = {0x16, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00,
                                   0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x12, 0x02,
                                   0x24, 0x00, 0x54, 0x58, 0x54, 0x00};

// Each test gets a fresh in-memory file system and a FileBlock declared as the error log. The
// driver reaches the memory files only through the hook, so every path below refers to fs, not to
// a disk.
class AsciiDriverTest : public ::testing::Test {
 protected:
  // Settings and the error state are reset before the declaration, so cached settings or a code
  // posted by an earlier test cannot leak in. Error() reads 0 until a call posts a code.
  void SetUp() override {
    SetApplicationDataFolder(std::string("C:\\APPDATA"));
    ResetSettingsCache();
    errors::Clear();
    Declare("NimbusError.Log", kErrorLogLayout, 1024);
    // kCreate in the attributes is what lets CREATE run on this block;
    // FailedCreateRebuildsTheInstance clears it and CREATE then posts 54.
    block.attributes = attr::kCreate;
  }
  // DESTROY releases the instance and any file a test left open, so each test starts on a block
  // that was never used.
  void TearDown() override { FileCall(Opcode::kDESTROY, block); }
  // Redeclares the block for another name or layout. The DESTROY comes first to drop any instance
  // built from the previous declaration, since the instance carries the settings, the property
  // names and the open file.
  void Declare(const char* name, const uint8_t* layout, uint32_t length) {
    FileCall(Opcode::kDESTROY, block);
    // name_text owns the characters, because block.name only points at them; the string must stay
    // unchanged while the block uses that name.
    name_text = name;
    block.driver = &AsciiDriverEntry;
    block.name = DeclText{name_text.c_str(), -1};
    // The record is blank-filled to the declared length. block.record points into this vector, so
    // it is reset here after every reassign.
    record.assign(length, ' ');
    block.record = record.data();
    block.record_length = length;
    block.layout = layout;
  }
  // words[0] carries the numeric argument (an open mode, a pointer, a CLEAR direction, a property
  // index) and strings carries the text ones. The driver's text answer is copied out because args
  // goes away on return.
  int32_t Call(Opcode op, int64_t word = 0, std::vector<std::string> strings = {}) {
    CallArgs args;
    args.words[0] = word;
    args.strings = std::move(strings);
    const int32_t r = FileCall(op, block, args);
    answer = args.answer;
    return r;
  }
  int32_t Error() { return errors::Code(); }
  // Blanks the whole record before copying, so a shorter text leaves no tail of the previous one;
  // the text must fit in the record.
  void Put(const std::string& text) {
    std::fill(record.begin(), record.end(), ' ');
    std::memcpy(record.data(), text.data(), text.size());
  }
  // Trailing blanks are dropped because the driver hands lines back blank-padded to the record
  // length, so a line that really ends in blanks reads the same as one that does not.
  std::string Line() const {
    std::string s(record.begin(), record.end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // fs is declared before the hook; members are destroyed in reverse order, so the hook is removed
  // before the file system it points to goes away.
  MemoryFileSystem fs;
  core::ScopedHook<&SetAsciiFileSystem> memory_files{&fs};
  FileBlock block;
  std::string name_text;
  std::vector<uint8_t> record;
  std::string answer;
};

// A CLOSE or DESTROY on a block that was never used succeeds and does not create a driver
// instance.
TEST_F(AsciiDriverTest, NeverUsedBlockClosesWithoutAnInstance) {
  Call(Opcode::kCLOSE);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(block.instance.get(), nullptr);
  Call(Opcode::kDESTROY);
  EXPECT_EQ(Error(), 0);
}

// Pointers are 1-based byte offsets. "first\r\n" is 7 bytes and "second\r\n" is 8, so "third"
// starts at offset 15 and POINTER answers 16; POSITION encodes that as the four bytes 10 00 00 00.
TEST_F(AsciiDriverTest, ErrorLogCreateAddAndRead) {
  // The log does not exist yet, so OPEN posts 2 instead of creating it.
  Call(Opcode::kOPEN, 0x42);
  EXPECT_EQ(Error(), 2);
  EXPECT_EQ(errors::Text(), "File Not Found");
  Call(Opcode::kCREATE);
  ASSERT_EQ(Error(), 0);
  EXPECT_TRUE(fs.Exists("C:\\DATA\\NimbusError.Log"));
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  for (const char* text : {"first", "second", "third"}) {
    Put(text);
    Call(Opcode::kADD);
    ASSERT_EQ(Error(), 0);
  }
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "first\r\nsecond\r\nthird\r\n");
  Call(Opcode::kNEXT);
  EXPECT_EQ(Error(), 33) << "NEXT needs a SET first";
  Call(Opcode::kSETfile);
  std::vector<std::string> lines;
  // NEXT past the last line posts 33, which ends the loop and leaves EOF answering 1.
  for (;;) {
    Call(Opcode::kNEXT);
    if (Error()) break;
    lines.push_back(Line());
  }
  EXPECT_EQ(Error(), 33);
  EXPECT_EQ(Call(Opcode::kEOF), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
  // SET followed by PREVIOUS starts from the end, so the first record read backward is the last
  // line.
  Call(Opcode::kSETfile);
  Call(Opcode::kPREVIOUS);
  EXPECT_EQ(Line(), "third");
  EXPECT_EQ(Call(Opcode::kPOINTERfile), 16);
  Call(Opcode::kPOSITIONfile);
  const std::string position = answer;
  ASSERT_EQ(position, std::string("\x10\0\0\0", 4));
  Call(Opcode::kPREVIOUS);
  EXPECT_EQ(Line(), "second");
  // REGET takes the saved position string and rereads that record, undoing the PREVIOUS that moved
  // to "second".
  Call(Opcode::kREGETfile, 0, {position});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Line(), "third");
  Call(Opcode::kCREATE);
  EXPECT_EQ(Error(), 52) << "CREATE on an open file";
  Call(Opcode::kCLOSE);
  EXPECT_EQ(Error(), 0);
  Call(Opcode::kCREATE);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "") << "CREATE empties the log";
}

// Codes come from the state rules before the driver is asked: 37 when the file is not open, 52 for
// a second OPEN, 5 for a write on a read-only open and 33 when no record is current. Only after
// all of these does the driver's own 80 for DELETE appear.
TEST_F(AsciiDriverTest, StateRulesComeFirst) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "a\r\n");
  Put("x");
  Call(Opcode::kADD);
  EXPECT_EQ(Error(), 37);
  Call(Opcode::kOPEN, 0x40);  // read-only
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kOPEN, 0x40);
  EXPECT_EQ(Error(), 52);
  Call(Opcode::kADD);
  EXPECT_EQ(Error(), 5);
  Call(Opcode::kLOCKfile);
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kADD);  // posts 5
  Call(Opcode::kLOCKfile);
  EXPECT_EQ(Error(), 5) << "a second LOCK is refused without a code";
  Call(Opcode::kUNLOCK);
  EXPECT_EQ(Error(), 0);
  Call(Opcode::kDELETE);
  EXPECT_EQ(Error(), 33) << "the rules refuse (no current record) before the driver says 80";
  Call(Opcode::kCLOSE);
  // Reopened and positioned on a record, DELETE gets past the rules, and the driver itself refuses
  // it with 80.
  Call(Opcode::kOPEN, 0x42);
  Call(Opcode::kSETfile);
  Call(Opcode::kNEXT);
  Call(Opcode::kDELETE);
  EXPECT_EQ(Error(), 80);
  EXPECT_EQ(Call(Opcode::kBOF), 1) << "BOF fails and answers 1";
  EXPECT_EQ(Error(), 80);
}

// GETfileptr 7 reads the record at offset 6, which is the start of "bbbb" after the 6 bytes of
// "aaaa\r\n".
TEST_F(AsciiDriverTest, PutNeedsACurrentRecord) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "aaaa\r\nbbbb\r\n");
  Call(Opcode::kOPEN, 0x42);
  Call(Opcode::kGETfileptr, 7);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Line(), "bbbb");
  Put("cc");
  // PUT rewrites the current line in place. "cc" is padded with blanks to the old line's 4
  // characters, so every later byte stays where it was.
  Call(Opcode::kPUT);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "aaaa\r\ncc  \r\n");
  Put("longer");
  Call(Opcode::kPUT);
  EXPECT_EQ(Error(), kRecordDoesNotFit) << "a longer line would overwrite the next one";
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "aaaa\r\ncc  \r\n");
  Call(Opcode::kGETfileptr, 0);
  EXPECT_EQ(Error(), 0);
  Call(Opcode::kPUT);
  EXPECT_EQ(Error(), 33) << "no current record after a position-0 GET";
  // PUTfileptr writes at the pointer in words[0]. Pointer 0 names no record and is refused with
  // 33, just as PUT is.
  CallArgs args;
  args.words[0] = 0;
  FileCall(Opcode::kPUTfileptr, block, args);
  EXPECT_EQ(Error(), 33);
  args.words[0] = 1;
  args.words[1] = 2;
  FileCall(Opcode::kPUTfileptrlen, block, args);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "lo  \r\ncc  \r\n");
}

// Layout and key problems are found when the instance is built, on the first call after Declare.
// They are reported as 47 with a code that names the item and its 1-based number.
TEST_F(AsciiDriverTest, DeclarationErrors) {
  core::LayoutBuilder with_long;
  with_long.Add(core::TypeCode::kLong, "ID");
  const std::vector<uint8_t> long_layout = with_long.Build();
  // A LONG field on its own is refused, because the driver accepts only the STRING and GROUP types
  // its descriptor lists.
  Declare("x.txt", long_layout.data(), 4);
  Call(Opcode::kOPEN, 0x42);
  EXPECT_EQ(Error(), 47);
  EXPECT_EQ(errors::FileErrorCode(), "FIELD : 1 : TYPE : D00003");
  EXPECT_EQ(errors::FileErrorText(), "Data type not supported");
  EXPECT_EQ(block.instance.get(), nullptr) << "the half-built instance is discarded";

  core::LayoutBuilder over;
  // A LONG placed over the STRING by a negative displacement passes the declaration checks, so
  // SETfile gets as far as the state rule and posts 37 for a file that is not open.
  over.Add(core::TypeCode::kString, "S", core::FieldShape().Size(4))
      .Add(core::TypeCode::kLong, "L", core::FieldShape().Displacement(-4));
  const std::vector<uint8_t> over_layout = over.Build();
  Declare("x.txt", over_layout.data(), 4);
  Call(Opcode::kSETfile);
  EXPECT_EQ(Error(), 37) << "a LONG over a STRING is accepted";

  // This hand-written three-byte layout is refused with 75, not with the 47 used for a field or
  // key error.
  const uint8_t not_group[] = {0x12, 0x00, 0x04};
  Declare("x.txt", not_group, 4);
  Call(Opcode::kSETfile);
  EXPECT_EQ(Error(), 75);

  Declare("x.txt", kErrorLogLayout, 1024);
  // For this driver, even one default KeyBlock is too many keys.
  KeyBlock key;
  KeyBlock* keys[] = {&key};
  block.keys = keys;
  block.key_count = 1;
  Call(Opcode::kSETfile);
  EXPECT_EQ(Error(), 47);
  EXPECT_EQ(errors::FileErrorCode(), "KEY : 1 : KEY : D00003");
  EXPECT_EQ(errors::FileErrorText(), "Too Many Keys defined");
  // The key pointers are cleared so the block does not keep pointing at the local array once the
  // test body returns.
  block.keys = nullptr;
  block.key_count = 0;
}

TEST_F(AsciiDriverTest, NameIsTheDeclaredTextUntilOpened) {
  // The declared name is a fixed 20-character field given with an explicit length, so its trailing
  // blanks are part of the declared text.
  char name[21] = "DATA.TXT            ";
  block.name = DeclText{name, 20};
  fs.SetContents("C:\\DATA\\DATA.TXT", "");
  Call(Opcode::kNAME);
  EXPECT_EQ(answer, "DATA.TXT            ");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kNAME);
  EXPECT_EQ(answer, "C:\\DATA\\DATA.TXT");
  Call(Opcode::kCLOSE);
  // A name set through the property is kept even when the NAME variable changes.
  fs.SetContents("C:\\DATA\\OTHER.TXT", "o\r\n");
  Call(Opcode::kSET_PROPERTY, 0, {"OTHER.TXT", "29462"});
  // The NAME variable now holds a missing file, so the OPEN succeeding shows that the name set
  // through the property is the one used.
  std::memcpy(name, "MISSING.TXT         ", 20);
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kNAME);
  EXPECT_EQ(answer, "C:\\DATA\\OTHER.TXT");
}

TEST_F(AsciiDriverTest, FailedCreateRebuildsTheInstance) {
  Call(Opcode::kSETfile);  // builds the instance (37, not open)
  ASSERT_NE(block.instance.get(), nullptr);
  // A mark only this instance carries: a name set for field 1 through the name property.
  // A rebuilt instance starts without it (comparing addresses would not tell, since the
  // allocator may hand the same address out again).
  block.instance->field_names[1] = "MARKED";
  // holder keeps the log open with mode 0x12, so the CREATE below fails with 5 while the instance
  // survives, marked for reset.
  std::unique_ptr<OsFile> holder;
  fs.SetContents("C:\\DATA\\NimbusError.Log", "x");
  ASSERT_EQ(fs.Open("C:\\DATA\\NimbusError.Log", OpenMode{0x12}, &holder), 0u);
  Call(Opcode::kCREATE);
  EXPECT_EQ(Error(), 5);
  ASSERT_NE(block.instance.get(), nullptr);
  EXPECT_TRUE(block.instance->needs_reset);
  EXPECT_EQ(block.instance->field_names.count(1), 1u) << "the failed CREATE keeps the instance";
  holder.reset();
  // The first call after the failed CREATE sees needs_reset and replaces the instance, so the mark
  // is gone and the flag is clear.
  Call(Opcode::kSETfile);
  ASSERT_NE(block.instance.get(), nullptr);
  EXPECT_FALSE(block.instance->needs_reset);
  EXPECT_TRUE(block.instance->field_names.empty()) << "the next call runs on a new instance";
  // With kCreate removed from the attributes, CREATE is refused with 54.
  block.attributes = 0;
  Call(Opcode::kCREATE);
  EXPECT_EQ(Error(), 54);
}

// A COPY target may be a directory, with or without a trailing backslash, and the copy keeps the
// file's name. A bare name is placed in the file's own directory and takes the file's extension.
TEST_F(AsciiDriverTest, CopyRenameRemove) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "log\r\n");
  fs.AddDirectory("C:\\BACKUP");
  Call(Opcode::kCOPY, 0, {"C:\\BACKUP"});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\BACKUP\\NimbusError.Log"), "log\r\n");
  Call(Opcode::kCOPY, 0, {"C:\\BACKUP\\"});
  EXPECT_EQ(Error(), 0);
  Call(Opcode::kCOPY, 0, {"copy"});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\DATA\\copy.Log"), "log\r\n") << "a file name takes the extension";
  // The target names the source in different letter case, so the comparison of names ignores case.
  Call(Opcode::kCOPY, 0, {"C:\\DATA\\NIMBUSERROR.LOG"});
  EXPECT_EQ(Error(), 0) << "a copy onto itself succeeds";
  // A 300-character target is past the name limit and posts 45, the invalid-name code.
  Call(Opcode::kCOPY, 0, {std::string(300, 'x')});
  EXPECT_EQ(Error(), 45);
  Call(Opcode::kRENAME, 0, {"renamed.txt"});
  EXPECT_EQ(Error(), 0);
  EXPECT_TRUE(fs.Exists("C:\\DATA\\renamed.txt"));
  EXPECT_FALSE(fs.Exists("C:\\DATA\\NimbusError.Log"));
  // After RENAME the declared name no longer exists, so REMOVE posts 2; the block has to be
  // redeclared with the new name.
  Call(Opcode::kREMOVE);
  EXPECT_EQ(Error(), 2);
  Declare("C:\\DATA\\renamed.txt", kErrorLogLayout, 1024);
  Call(Opcode::kREMOVE);
  EXPECT_EQ(Error(), 0);
  EXPECT_FALSE(fs.Exists("C:\\DATA\\renamed.txt"));
  // A missing directory posts 3, which is distinct from the 2 for a missing file.
  Declare("C:\\NOWHERE\\x.txt", kErrorLogLayout, 1024);
  Call(Opcode::kREMOVE);
  EXPECT_EQ(Error(), 3);
  Declare("*.txt", kErrorLogLayout, 1024);
  Call(Opcode::kREMOVE);
  EXPECT_EQ(Error(), 45) << "no wildcards";
}

// The warning hook's lambda captures nothing, so it records the text in this global.
const char* g_warning = nullptr;

// SEND passes option requests through. A query answers the current value, a setting answers the
// previous value, and an unknown option answers empty without posting an error.
TEST_F(AsciiDriverTest, SendCommandsAndOptions) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "");
  block.driver_string = DeclText{"/TAB=4 /CLIP=OFF", -1};
  // Before OPEN the driver string has not been applied, so TAB still answers its default of 8.
  Call(Opcode::kSEND, 0, {"TAB"});
  EXPECT_EQ(answer, "8") << "the driver string applies at OPEN";
  Call(Opcode::kOPEN, 0x42);
  Call(Opcode::kSEND, 0, {"TAB"});
  EXPECT_EQ(answer, "4");
  // Lower case and blanks around the '=' are accepted.
  Call(Opcode::kSEND, 0, {"quickscan = on"});
  EXPECT_EQ(answer, "OFF");
  Call(Opcode::kSEND, 0, {"QUICKSCAN"});
  EXPECT_EQ(answer, "ON");
  Call(Opcode::kSEND, 0, {"NOSUCH"});
  EXPECT_EQ(answer, "");
  EXPECT_EQ(Error(), 0);
  // REGISTER answers the descriptor's address twice: as the return value, cut to 32 bits, and as
  // decimal text.
  const int32_t registered = Call(Opcode::kSEND, 0, {"REGISTER"});
  EXPECT_EQ(answer, std::to_string(reinterpret_cast<uintptr_t>(&AsciiDescriptor())));
  EXPECT_EQ(registered, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&AsciiDescriptor())));
  EXPECT_FALSE(block.instance->needs_reset) << "open: no reset";
  {
    // The hook is scoped to this block, so later calls go back to the default warning handling.
    core::ScopedHook<&SetDriverWarningHook> warnings([](const char* text, const char*) { g_warning = text; });
    Call(Opcode::kSEND, 0, {"IMPORTFILE"});
    EXPECT_EQ(Error(), 37);
    EXPECT_EQ(g_warning, nullptr) << "no box while open";
    Call(Opcode::kCLOSE);
    Call(Opcode::kSEND, 0, {"IMPORTFILE"});
    EXPECT_EQ(Error(), 37);
    EXPECT_STREQ(g_warning, "File Driver does not support File Import");
  }
  // CLEANUP on a closed file marks the instance for reset instead of dropping it at once.
  Call(Opcode::kSEND, 0, {"CLEANUP"});
  EXPECT_TRUE(block.instance->needs_reset);
}

TEST_F(AsciiDriverTest, CleanupOnAnOpenFileRebuildsOnlyAfterTheClose) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "one\r\ntwo\r\n");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  // TAB=4 lets the test tell the open instance, which keeps the setting, from a fresh one, which
  // answers 8.
  Call(Opcode::kSEND, 0, {"TAB=4"});
  const DriverInstance* before = block.instance.get();
  Call(Opcode::kSEND, 0, {"CLEANUP"});
  ASSERT_EQ(Error(), 0);
  // The file stays open and usable, with its instance and settings.
  Call(Opcode::kSETfile);
  Call(Opcode::kNEXT);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Line(), "one");
  Put("ONE");
  Call(Opcode::kPUT);
  EXPECT_EQ(Error(), 0);
  Call(Opcode::kSEND, 0, {"TAB"});
  EXPECT_EQ(answer, "4");
  EXPECT_EQ(block.instance.get(), before);
  Call(Opcode::kCLOSE);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(fs.Contents("C:\\DATA\\NimbusError.Log"), "ONE\r\ntwo\r\n");
  // Closed, the next operation works on a fresh instance.
  Call(Opcode::kSEND, 0, {"TAB"});
  EXPECT_EQ(answer, "8");
  EXPECT_FALSE(block.instance->needs_reset);
}

// The descriptor's lists are a published record: the operations in the driver's own order,
// then the two type codes (STRING, GROUP), each list counted.
TEST(AsciiDescriptor, ListsTheSupportedOperationsAndTypes) {
  const uint8_t expected[] = {
      38, 1,  51, 4,  59, 52, 14, 7,  9,  10, 13, 29, 53, 16, 72, 20, 21, 23, 24, 25, 27, 61,
      31, 30, 54, 55, 66, 37, 38, 63, 60, 41, 43, 71, 48, 50, 98, 99, 102, 2,  18, 22,
  };
  const DriverDescriptor& d = AsciiDescriptor();
  EXPECT_EQ(std::vector<uint8_t>(d.lists, d.lists + sizeof expected),
            std::vector<uint8_t>(expected, expected + sizeof expected));
  // The descriptor's entry is the same function the fixture stores in block.driver.
  EXPECT_EQ(d.entry, &AsciiDriverEntry);
  struct Case {
    Opcode op;
    bool supported;
  } cases[] = {
      {Opcode::kADD, true},       {Opcode::kFREESTATE, true}, {Opcode::kNEXT, true},
      {Opcode::kBOF, false},      {Opcode::kSKIP, false},     {Opcode::kNone, false},
      {Opcode{18}, false},        {Opcode{22}, false},        {Opcode{2}, false},
      {Opcode{256 + 24}, false},
  };
  // Opcode 280 is refused although 24 is listed, so the lookup compares the whole value and not
  // its low byte. kNone and the type codes 18 and 22 are not operations either.
  for (const Case& c : cases)
    EXPECT_EQ(DriverSupportsOpcode(d, c.op), c.supported) << static_cast<int32_t>(c.op);
  EXPECT_TRUE(DriverSupportsType(d, 18));
  EXPECT_TRUE(DriverSupportsType(d, 22));
  EXPECT_FALSE(DriverSupportsType(d, 102)) << "an operation is no type";
  EXPECT_FALSE(DriverSupportsType(d, 2));
}

// Each case sends a property number as text, with an index in words[0]. Index 2 asks past the
// log's single field and answers empty, and the unknown number 99999 also answers empty instead of
// failing.
TEST_F(AsciiDriverTest, Properties) {
  struct Case {
    int64_t index;
    const char* property;
    const char* expected;
  } cases[] = {
      {0, "29458", "1"},   {1, "31745", "STRING"}, {1, "31929", "1024"}, {1, "29463", "TXT"},
      {0, "29453", "ASCII"}, {0, "31942", "1"},    {0, "29454", ""},     {2, "31745", ""},
      {24, "29512", "1"},  {11, "29512", ""},      {18, "29513", "1"},   {6, "29513", ""},
      {0, "99999", ""},
  };
  for (const Case& c : cases) {
    Call(Opcode::kGET_PROPERTY, c.index, {c.property});
    EXPECT_EQ(answer, c.expected) << c.property << " " << c.index;
  }
  // Changing the driver: refused while open; otherwise the instance goes (the name set
  // through a property with it) and the missing dynamic file support is reported.
  fs.SetContents("C:\\DATA\\NimbusError.Log", "");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kSET_PROPERTY, 0, {"X", "29453"});
  EXPECT_EQ(Error(), 52);
  Call(Opcode::kCLOSE);
  // On a closed file, each of these properties is taken as a driver change. It discards the
  // instance and reports the missing dynamic file support, so the name set through 29462 just
  // before is lost.
  for (const char* property : {"29453", "29519"}) {
    Call(Opcode::kSET_PROPERTY, 0, {"OTHER.LOG", "29462"});
    Call(Opcode::kNAME);
    ASSERT_EQ(answer, "OTHER.LOG");
    // The errors are cleared so the checks below see only what the property change posts.
    errors::Clear();
    Call(Opcode::kSET_PROPERTY, 0, {"X", property});
    EXPECT_EQ(errors::FileErrorCode(), "SYSTEM : 0 : Driver : S00002") << property;
    EXPECT_EQ(errors::FileErrorText(), "Dynamic File Support Not Found") << property;
    Call(Opcode::kNAME);
    EXPECT_EQ(answer, "NimbusError.Log") << property << ": a fresh instance, the declared name";
  }
}

// CLEAR clears field by field through the layout: a LONG declared OVER the start of a
// STRING holds the highest, lowest or zero value, the rest of the text its fill.
TEST_F(AsciiDriverTest, ClearFollowsTheLayout) {
  // The record is 12 bytes. S covers bytes 0 to 7, L overlaps S's first 4 bytes and T covers 8 to
  // 11, so bytes 0 to 3 hold the LONG and bytes 4 to 11 hold text.
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "S", core::FieldShape().Size(8))
      .Add(core::TypeCode::kLong, "L", core::FieldShape().Displacement(-8))
      .Add(core::TypeCode::kString, "T", core::FieldShape().Size(4).Displacement(4));  // after S
  const std::vector<uint8_t> layout = b.Build();
  Declare("clear.txt", layout.data(), 12);
  struct Case {
    int64_t how;
    int32_t number;
    uint8_t text;
  } cases[] = {{1, INT32_MAX, 0xFF}, {-1, INT32_MIN, 0x00}, {0, 0, ' '}, {7, INT32_MAX, 0xFF}};
  for (const Case& c : cases) {
    // The record starts as 'x' throughout, so any byte CLEAR did not write would show in the
    // checks.
    std::fill(record.begin(), record.end(), uint8_t('x'));
    Call(Opcode::kCLEAR, c.how);
    EXPECT_EQ(Error(), 0);
    int32_t number = 0;
    std::memcpy(&number, record.data(), 4);
    EXPECT_EQ(number, c.number) << c.how;
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 4, record.end()), std::vector<uint8_t>(8, c.text))
        << c.how;
  }
  FileCall(Opcode::kDESTROY, block);
}

// A text file in a transaction has nothing to commit or roll back, but a LOCK taken in it
// is released when the transaction ends, either way.
TEST_F(AsciiDriverTest, TransactionsEndByUnlocking) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "one\r\n");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  // OPEN builds open_state with the flags the transaction code reads: nothing to commit or roll
  // back, but an unlock to run when the transaction ends.
  ASSERT_NE(block.open_state, nullptr);
  EXPECT_FALSE(block.open_state->commit);
  EXPECT_FALSE(block.open_state->rollback);
  EXPECT_TRUE(block.open_state->unlock);
  std::unique_ptr<OsFile> other;
  // A second handle on the same file observes the lock. Its LockByte answers 33 while the driver
  // holds the lock and 0 once it is free, and it then unlocks again for the next round.
  ASSERT_EQ(fs.Open("C:\\DATA\\NimbusError.Log", OpenMode{0x42}, &other), 0u);
  for (Opcode verb : {Opcode::kCOMMIT, Opcode::kROLLBACK}) {
    // BeginTransaction enlists this file's open_state; EndTransaction with either verb runs its
    // unlock step.
    BeginTransaction({block.open_state.get()});
    Call(Opcode::kLOCKfile);
    ASSERT_EQ(Error(), 0);
    EXPECT_EQ(other->LockByte(0), 33u) << "locked inside the transaction";
    EndTransaction(verb);
    EXPECT_EQ(Error(), 0) << OpcodeName(verb);
    EXPECT_EQ(other->LockByte(0), 0u) << OpcodeName(verb) << ": the end unlocked it";
    other->UnlockByte(0);
  }
}

TEST_F(AsciiDriverTest, SavedStates) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "one\r\ntwo\r\nthree\r\n");
  Call(Opcode::kOPEN, 0x42);
  Call(Opcode::kSETfile);
  Call(Opcode::kNEXT);
  Call(Opcode::kNEXT);
  ASSERT_EQ(Line(), "two");
  CallArgs get;
  // GETSTATE answers a nonzero handle for the open file and its current record, here "two".
  const int32_t handle = FileCall(Opcode::kGETSTATE, block, get);
  ASSERT_NE(handle, 0);
  Call(Opcode::kCLOSE);
  CallArgs restore;
  restore.words[0] = handle;
  restore.words[1] = 1;
  // Restoring after CLOSE reopens the file and rereads the saved record.
  FileCall(Opcode::kRESTORESTATE, block, restore);
  EXPECT_EQ(Error(), 0) << errors::FileErrorCode();
  EXPECT_EQ(Line(), "two");
  Call(Opcode::kNEXT);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Line(), "three") << "the sequence goes on after the restored record";

  // A second block declared on another name checks that a handle stays bound to the file that
  // saved it.
  FileBlock other;
  other.driver = &AsciiDriverEntry;
  other.layout = kErrorLogLayout;
  std::vector<uint8_t> other_record(1024, ' ');
  other.record = other_record.data();
  other.record_length = 1024;
  other.name = DeclText{"other.txt", -1};
  FileCall(Opcode::kRESTORESTATE, other, restore);
  EXPECT_EQ(Error(), 47) << "a state of another file";
  CallArgs free_args;
  free_args.words[0] = handle;
  errors::Clear();
  FileCall(Opcode::kFREESTATE, other, free_args);
  EXPECT_EQ(Error(), 78) << "another file's state is not this file's to free";
  errors::Clear();
  FileCall(Opcode::kRESTORESTATE, block, restore);
  EXPECT_EQ(Error(), 0) << "so it still restores for its own file";
  errors::Clear();
  FileCall(Opcode::kFREESTATE, block, free_args);
  EXPECT_EQ(Error(), 0);
  FileCall(Opcode::kRESTORESTATE, block, restore);
  EXPECT_EQ(Error(), 78) << "a freed state is no state";
  // other is a local block, so it is destroyed here, not by TearDown.
  FileCall(Opcode::kDESTROY, other);
}

// RESTORESTATE runs all its steps and answers the first failure: a reopen that fails, a lock
// that cannot be taken again although the record is restored after it.
TEST_F(AsciiDriverTest, RestoreStateAnswersTheFirstFailedStep) {
  const std::string path = "C:\\DATA\\NimbusError.Log";
  fs.SetContents(path, "one\r\ntwo\r\n");
  Call(Opcode::kOPEN, 0x42);
  Call(Opcode::kLOCKfile);
  Call(Opcode::kGETfileptr, 6);
  ASSERT_EQ(Error(), 0);
  CallArgs get;
  const int32_t handle = FileCall(Opcode::kGETSTATE, block, get);
  ASSERT_NE(handle, 0);
  CallArgs restore;
  restore.words[0] = handle;
  restore.words[1] = 1;

  // The lock is taken again, after the UNLOCK below, and another program holds it.
  Call(Opcode::kUNLOCK);
  Call(Opcode::kGETfileptr, 1);
  // FailLocks(1, 33) makes the next lock attempt fail with 33, the code a lock held elsewhere
  // gives.
  fs.FailLocks(1, 33);
  FileCall(Opcode::kRESTORESTATE, block, restore);
  EXPECT_EQ(Error(), 33) << "the lock could not be taken";
  // Pointer 6 is the "two" record saved by GETSTATE, not the pointer 1 read just before the
  // restore.
  EXPECT_EQ(Call(Opcode::kPOINTERfile), 6) << "the record was restored all the same";

  // The file is reopened, and it has gone meanwhile.
  Call(Opcode::kCLOSE);
  ASSERT_EQ(fs.Remove(path), 0u);
  FileCall(Opcode::kRESTORESTATE, block, restore);
  EXPECT_EQ(Error(), 2) << "a failed reopen";
  CallArgs free_args;
  free_args.words[0] = handle;
  // The handle is freed so the saved state does not outlive the test.
  FileCall(Opcode::kFREESTATE, block, free_args);
}

// Positions are the 4 bytes of an offset: any 4 bytes are a position (blanks too, which is
// offset 0x20202020), fewer are none.
TEST_F(AsciiDriverTest, PositionsAreFourBinaryBytes) {
  // "\x06\0\0\0" is pointer 6, the start of "two" after the 5 bytes of "one\r\n". Four blanks make
  // 0x20202020, far past the end of this 10-byte file.
  fs.SetContents("C:\\DATA\\NimbusError.Log", "one\r\ntwo\r\n");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  const struct {
    Opcode op;
    std::string position;
    int32_t error;
  } cases[] = {
      {Opcode::kRESETfile, "    ", 0},
      {Opcode::kREGETfile, "    ", 33},  // a position past the end
      {Opcode::kREGETfile, std::string("\x06\0\0\0", 4), 0},
      {Opcode::kRESETfile, std::string("\x06\0\0\0", 4), 0},
      {Opcode::kRESETfile, "", 35},
      {Opcode::kRESETfile, std::string("\x06\0\0", 3), 35},
      {Opcode::kREGETfile, "ab", 35},
  };
  for (const auto& c : cases) {
    // The errors are cleared for each case, so each expectation sees only that call's code.
    errors::Clear();
    Call(c.op, 0, {c.position});
    EXPECT_EQ(Error(), c.error) << static_cast<int>(c.op) << " '" << c.position << "'";
  }
  // RESET to the blank position, then NEXT: the read is past the end.
  Call(Opcode::kRESETfile, 0, {"    "});
  Call(Opcode::kNEXT);
  EXPECT_EQ(Error(), 33);
  Call(Opcode::kRESETfile, 0, {std::string("\x06\0\0\0", 4)});
  Call(Opcode::kNEXT);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Line(), "two");
}

// A composed COPY or RENAME target (a directory and the file's name) over 259 characters is
// an invalid name, even when the directory exists.
TEST_F(AsciiDriverTest, ComposedTargetsOver259CharactersAreInvalid) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "log\r\n");
  const std::string file_name = "NimbusError.Log";
  for (const Opcode op : {Opcode::kCOPY, Opcode::kRENAME}) {
    for (const size_t length : {size_t{259}, size_t{260}, size_t{261}}) {
      // "C:\" + the directory's name + "\" + the file name is `length` characters.
      const std::string directory =
          "C:\\" + std::string(length - 3 - 1 - file_name.size(), 'd');
      // For 259 the directory is "C:\" plus 240 letters, since 3 + 240 + 1 + 15 = 259.
      fs.AddDirectory(directory);
      errors::Clear();
      Call(op, 0, {directory + "\\"});
      const std::string target = directory + "\\" + file_name;
      ASSERT_EQ(target.size(), length);
      SCOPED_TRACE(std::string(op == Opcode::kCOPY ? "COPY " : "RENAME ") +
                   std::to_string(length));
      // At 259 characters the target is written. At 260 and 261 the call posts 45 and writes
      // nothing, even though the directory exists.
      if (length <= 259) {
        EXPECT_EQ(Error(), 0);
        EXPECT_TRUE(fs.Exists(target));
        // COPY leaves the source in place, so only the copy is removed. RENAME moves the file, so
        // the block is redeclared at the new path for the next round.
        if (op == Opcode::kCOPY)
          fs.Remove(target);
        else
          Declare(target.c_str(), kErrorLogLayout, 1024);  // the file has moved
      } else {
        EXPECT_EQ(Error(), 45);
        EXPECT_FALSE(fs.Exists(target));
      }
    }
  }
}

// The length counts as the name is written: a directory spelled with "." steps makes a
// composed name over 259 characters, although the file it names, once resolved, is short.
TEST_F(AsciiDriverTest, ComposedTargetsAreMeasuredAsWritten) {
  fs.SetContents("C:\\DATA\\NimbusError.Log", "log\r\n");
  const std::string file_name = "NimbusError.Log";
  fs.AddDirectory("C:\\OUT");
  for (const Opcode op : {Opcode::kCOPY, Opcode::kRENAME}) {
    // 118 steps make 3 + 236 + 4 = 243 characters of directory, and adding the 15-character file
    // name gives 258, which is within the limit. 119 steps give 260, which is refused.
    for (const size_t steps : {size_t{118}, size_t{119}}) {
      std::string directory = "C:\\";
      for (size_t i = 0; i < steps; ++i) directory += ".\\";
      directory += "OUT\\";
      SCOPED_TRACE(std::string(op == Opcode::kCOPY ? "COPY " : "RENAME ") + "through " +
                   std::to_string(directory.size() + file_name.size()) + " characters");
      errors::Clear();
      Call(op, 0, {directory});
      if (directory.size() + file_name.size() <= 259) {
        EXPECT_EQ(Error(), 0);
        ASSERT_TRUE(fs.Exists("C:\\OUT\\" + file_name));
        // A successful RENAME is undone by moving the file back, so the declared name still finds
        // it in the next round.
        if (op == Opcode::kCOPY)
          fs.Remove("C:\\OUT\\" + file_name);
        else
          fs.Rename("C:\\OUT\\" + file_name, "C:\\DATA\\" + file_name);  // moved back
      } else {
        EXPECT_EQ(Error(), 45);
        EXPECT_FALSE(fs.Exists("C:\\OUT\\" + file_name));
      }
    }
  }
}

// ADDfilelen and PUTfileptrlen: a length below 0 or past the record is the whole record.
TEST_F(AsciiDriverTest, LengthsOutsideTheRecordMeanTheWholeRecord) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "TXT", core::FieldShape().Size(8));
  const std::vector<uint8_t> layout = b.Build();
  Declare("SMALL.TXT", layout.data(), 8);
  fs.SetContents("C:\\DATA\\SMALL.TXT", "");
  Call(Opcode::kOPEN, 0x42);
  ASSERT_EQ(Error(), 0);
  Call(Opcode::kSEND, 0, {"CLIP=OFF"});  // so that a length that is not clamped would show
  Put("abc");
  // -1, INT_MIN, 9 and INT_MAX all lie outside 0 to 8 and write the whole 8-byte record, keeping
  // the blanks because CLIP is off. Only 2 writes part of the record, "ab".
  for (const int64_t length : {int64_t{-1}, int64_t{INT_MIN}, int64_t{9}, int64_t{INT_MAX}, int64_t{2}}) {
    Call(Opcode::kADDfilelen, length);
    EXPECT_EQ(Error(), 0) << length;
  }
  EXPECT_EQ(fs.Contents("C:\\DATA\\SMALL.TXT"),
            "abc     \r\nabc     \r\nabc     \r\nabc     \r\nab\r\n");
  Put("xyz");
  // Pointer 1 in words[0] rewrites the first line. -5 and 100 both mean the whole record, so "xyz
  // " fits exactly over "abc     ".
  for (const int64_t length : {int64_t{-5}, int64_t{100}}) {
    CallArgs args;
    args.words[0] = 1;
    args.words[1] = length;
    errors::Clear();
    FileCall(Opcode::kPUTfileptrlen, block, args);
    EXPECT_EQ(Error(), 0) << length;
  }
  EXPECT_EQ(fs.Contents("C:\\DATA\\SMALL.TXT"),
            "xyz     \r\nabc     \r\nabc     \r\nabc     \r\nab\r\n");
  Call(Opcode::kCLOSE);
}

}  // namespace
}  // namespace tsl::files
