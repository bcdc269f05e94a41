// Declaration error details, file-name qualification, and the file properties of keys and
// renamed fields.
#include "runtime/files/driver_services.h"

#include <gtest/gtest.h>

#include "runtime/core/error_record.h"
#include "runtime/files/ascii_driver.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_properties.h"
#include "runtime/core/layout_builder.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/tests/memory_file_system.h"

namespace tsl::files {
namespace {

TEST(DeclarationError, CodesAndTexts) {
  struct Case {
    DeclKind kind;
    int32_t number, item;
    const char* item_name;
    DeclSide side;
    const char* code;
    const char* text;
  } cases[] = {
      {DeclKind::kField, 4, 3, "SIZE", DeclSide::kDriver, "FIELD : 3 : SIZE : D00005",
       "Field is larger than the maximum supported by the file driver"},
      {DeclKind::kKey, 2, 1, "KEY", DeclSide::kDriver, "KEY : 1 : KEY : D00003",
       "Too Many Keys defined"},
      {DeclKind::kField, 5, 1, "DIM", DeclSide::kDriver, "FIELD : 1 : DIM : D00006",
       "Component does not match physical file structure"},  // past its row: the next row
      {DeclKind::kFile, 5, 1, "X", DeclSide::kDeclaration, "FILE : 1 : X : S00006",
       "Not a Valid Tessel Label"},
      {DeclKind::kField, 6, 1, "X", DeclSide::kDriver, "FIELD : 1 : X : D00007", "Unknown Error"},
      {DeclKind::kSystem, 1, 0, "Driver", DeclSide::kDeclaration, "SYSTEM : 0 : Driver : S00002",
       "Dynamic File Support Not Found"},
      {DeclKind::kUnknown, 0, 2, "X", DeclSide::kDeclaration, "UNKNOWN : 2 : X : S00001",
       "Internal Error:  Property cannot be set"},
      {static_cast<DeclKind>(9), 0, 1, "X", DeclSide::kDeclaration, "SYSTEM : 1 : X : S00001",
       "Unknown Error"},
      {DeclKind::kKey, 2, 1, "K", DeclSide::kDeclaration, "KEY : 1 : K : S00003",
       "Type set to \x91KEY\x92, but no fields specified"},
      {DeclKind::kComponent, -1, 1, "C", DeclSide::kDriver, "COMPONENT : 1 : C : D00000",
       "Unknown Error"},
  };
  // Every row returns 47. The code string reads kind, item and name, then D for the driver side or
  // S for the declaration side, then the number plus one in five digits: 4 gives D00005 and -1
  // gives D00000. The kind value 9 is written as SYSTEM, and a number with no text for its kind
  // and side answers "Unknown Error".
  for (const Case& c : cases) {
    EXPECT_EQ(DeclarationError(c.kind, c.number, c.item, c.item_name, c.side), 47);
    EXPECT_EQ(errors::FileErrorCode(), c.code);
    EXPECT_EQ(errors::FileErrorText(), c.text) << c.code;
  }
}

TEST(DeclarationError, MessageOverrideReplacesTheText) {
  // The override registered for 220005 replaces the text of the field error with number 4 on the
  // driver side. After the overrides are cleared, the same call posts the built-in text again.
  core::SetMessageOverride(220005, "Too big for this driver");
  EXPECT_EQ(DeclarationError(DeclKind::kField, 4, 3, "SIZE", DeclSide::kDriver), 47);
  EXPECT_EQ(errors::FileErrorText(), "Too big for this driver");
  core::ClearMessageOverrides();
  DeclarationError(DeclKind::kField, 4, 3, "SIZE", DeclSide::kDriver);
  EXPECT_EQ(errors::FileErrorText(), "Field is larger than the maximum supported by the file driver");
}

TEST(QualifyFileName, Cases) {
  MemoryFileSystem fs;
  // Names are resolved against C:\DATA. A name without an extension gets the default one, and a
  // trailing dot or an extension of "." leaves only the dot. `replace` swaps an extension that is
  // already there. "..", a leading backslash and the drive-relative "C:SUB" all resolve against
  // the current directory. "COM1:" gets only the extension appended, and a server path keeps its
  // own extension.
  fs.SetCurrentDirectory("C:\\DATA");
  struct Case {
    const char* name;
    const char* extension;
    bool replace;
    int32_t error;
    const char* full;
  } cases[] = {
      {"LOG", "TXT", false, 0, "C:\\DATA\\LOG.TXT"},
      {"LOG.", "TXT", false, 0, "C:\\DATA\\LOG."},
      {"D:\\X\\LOG.DAT", "TXT", true, 0, "D:\\X\\LOG.TXT"},
      {"D:\\X\\LOG.DAT", "TXT", false, 0, "D:\\X\\LOG.DAT"},
      {"LOG", ".", false, 0, "C:\\DATA\\LOG."},
      {"..\\OTHER\\A.B", "TXT", false, 0, "C:\\OTHER\\A.B"},
      {"\\ROOT.TXT", "X", false, 0, "C:\\ROOT.TXT"},
      {"C:SUB\\F", "TXT", false, 0, "C:\\DATA\\SUB\\F.TXT"},
      {"COM1:", "TXT", false, 0, "COM1:.TXT"},
      {"\\\\SERVER\\SHARE\\F.TXT", "DAT", false, 0, "\\\\SERVER\\SHARE\\F.TXT"},
  };
  for (const Case& c : cases) {
    std::string full;
    EXPECT_EQ(QualifyFileName(fs, c.name, c.extension, c.replace, &full), c.error) << c.name;
    EXPECT_EQ(full, c.full) << c.name;
  }
  std::string full;
  EXPECT_EQ(QualifyFileName(fs, std::string(260, 'a'), "TXT", false, &full), 45);
  EXPECT_EQ(QualifyFileName(fs, std::string(250, 'a'), "TXT", false, &full), 45)
      << "the completed path passes 260 characters";
  // A qualified path holds at most 259 characters, as given or once completed.
  const struct {
    std::string name;
    const char* extension;
    int32_t error;
  } lengths[] = {
      {"C:\\" + std::string(252, 'a') + ".TXT", "", 0},   // 259
      {"C:\\" + std::string(253, 'a') + ".TXT", "", 45},  // 260
      {"C:\\" + std::string(254, 'a') + ".TXT", "", 45},  // 261
      {"C:\\" + std::string(252, 'a'), "TXT", 0},         // 259 with ".TXT" added
      {"C:\\" + std::string(253, 'a'), "TXT", 45},        // 260 with ".TXT" added
  };
  // "C:\" is three characters, so 252 letters plus ".TXT" make 3 + 252 + 4 = 259. An empty
  // extension keeps the name as given; with "TXT", the four added characters count toward the
  // limit.
  for (const auto& c : lengths) {
    full.clear();
    EXPECT_EQ(QualifyFileName(fs, c.name, c.extension, false, &full), c.error) << c.name.size();
    if (c.error == 0) {
      EXPECT_EQ(full.size(), 259u);
    }
  }
  SetDataPath("C:\\APP");
  // With a data path set, a relative name resolves against C:\APP instead of the current
  // directory. A name that carries its own drive ignores the data path.
  EXPECT_EQ(QualifyFileName(fs, "LOG", "TXT", false, &full), 0);
  EXPECT_EQ(full, "C:\\APP\\LOG.TXT");
  EXPECT_EQ(QualifyFileName(fs, "E:\\LOG", "TXT", false, &full), 0);
  EXPECT_EQ(full, "E:\\LOG.TXT");
  SetDataPath("");
}

// Property calls without a driver behind them: the shared property code only asks the
// driver for its name and the file's size.
class NoDriver : public DriverOps {
 public:
  std::string_view Name() const override { return "TEST"; }
  std::mutex& DriverLock() override { return m_lock; }
  FileSystem& Files() override { return m_fs; }
  // Each instance is default-built. Prepare does nothing and succeeds, and Work answers 80 for any
  // opcode without touching its arguments.
  std::unique_ptr<DriverInstance> NewInstance() override {
    return std::make_unique<DriverInstance>();
  }
  int32_t Prepare(DriverInstance&, FileBlock&) override { return 0; }
  int32_t Work(DriverInstance&, FileBlock&, Opcode, DriverKeyData*, CallArgs&,
               int32_t*) override {
    return 80;
  }

 private:
  std::mutex m_lock;
  MemoryFileSystem m_fs;
};

class PropertyTest : public ::testing::Test {
 protected:
  // Puts the index in the first word slot and the property number as the only string. It then
  // returns whatever FileProperty leaves in `args.answer`.
  std::string Get(int64_t index, const char* property) {
    CallArgs args;
    args.words[0] = index;
    args.strings = {property};
    FileProperty(ops, instance, block, Opcode::kGET_PROPERTY, args, AsciiDescriptor());
    return args.answer;
  }
  void Set(int64_t index, const char* property, const char* value) {
    CallArgs args;
    args.words[0] = index;
    // The value is placed ahead of the property number, the same order kSET_PROPERTY arguments
    // take in FileCall's tests.
    args.strings = {value, property};
    FileProperty(ops, instance, block, Opcode::kSET_PROPERTY, args, AsciiDescriptor());
  }
  NoDriver ops;
  DriverInstance instance;
  FileBlock block;
};

// Asking for a key's property 31851 replaces the block's keys array with newly made KeyBlocks and
// answers the address of one as a decimal string. Each copy has its own components array, and its
// file points back at this block. Asking again returns the same address, and index 3, past
// key_count, answers empty.
TEST_F(PropertyTest, KeyReferencesAreNewBlocksUntilReleased) {
  const int32_t components_a[] = {1, -2};
  const int32_t components_b[] = {2};
  KeyBlock a, b;
  a.label = DeclText{"KEYA", -1};
  a.attributes = 0x0001;
  a.component_count = 2;
  a.components = components_a;
  b.label = DeclText{"KEYB", -1};
  b.component_count = 1;
  b.components = components_b;
  KeyBlock* declared[] = {&a, &b};
  block.keys = declared;
  block.key_count = 2;

  const std::string first = Get(1, "31851");
  const std::string second = Get(2, "31851");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, std::to_string(reinterpret_cast<uintptr_t>(&a))) << "a new block";
  EXPECT_NE(block.keys, declared) << "the block's array is replaced";
  const KeyBlock* made = block.keys[0];
  EXPECT_EQ(first, std::to_string(reinterpret_cast<uintptr_t>(made)));
  EXPECT_EQ(second, std::to_string(reinterpret_cast<uintptr_t>(block.keys[1])));
  EXPECT_EQ(Get(1, "31851"), first) << "made once";
  EXPECT_EQ(PlainText(made->label), "KEYA");
  EXPECT_EQ(made->attributes, 0x0001u);
  EXPECT_EQ(made->file, &block);
  ASSERT_EQ(made->component_count, 2);
  EXPECT_EQ(made->components[1], -2);
  EXPECT_NE(made->components, components_a);
  EXPECT_EQ(Get(3, "31851"), "") << "no key 3";

  // Releasing restores the declared array and clears key_references.
  ReleaseKeyReferences(block);
  EXPECT_EQ(block.keys, declared) << "the declared array is back";
  EXPECT_EQ(block.key_references, nullptr);
  EXPECT_NE(Get(1, "31851"), "") << "and a later use makes blocks again";
  // Releases the blocks made by the later Get, so the block ends the test pointing at its declared
  // array.
  ReleaseKeyReferences(block);
}

TEST_F(PropertyTest, RenamedFieldsAndMemosAnswerTheirNewNames) {
  core::LayoutBuilder builder;
  builder.Add(core::TypeCode::kString, "CODE", core::FieldShape().Size(4))
      .Add(core::TypeCode::kLong, "AMOUNT", core::FieldShape().Name("Amt"));
  // block.layout points into this vector, so the vector must outlive every Get and Set below.
  const std::vector<uint8_t> layout = builder.Build();
  block.layout = layout.data();
  BlobBlock memo;
  memo.label = DeclText{"NOTES", -1};
  memo.name = DeclText{"Notes", -1};
  BlobBlock* blobs[] = {&memo};
  block.blobs = blobs;
  block.blob_count = 1;

  // Fields are numbered from 1 in layout order, and memos use negative indexes, with -1 for the
  // first blob. A field that was built without a name answers empty for 29462.
  EXPECT_EQ(Get(1, "29462"), "");
  EXPECT_EQ(Get(2, "29462"), "Amt");
  Set(1, "29462", "Cd");
  Set(2, "29462", "AMOUNT");
  EXPECT_EQ(Get(1, "29462"), "Cd");
  EXPECT_EQ(Get(2, "29462"), "") << "a name equal to the label answers empty";
  EXPECT_EQ(Get(1, "29463"), "CODE") << "the label stays";
  // Index 3 is past the two fields, so the Set changes nothing and the Get answers empty.
  Set(3, "29462", "none");
  EXPECT_EQ(Get(3, "29462"), "") << "no field 3";
  EXPECT_EQ(Get(-1, "29462"), "Notes");
  Set(-1, "29462", "Remarks");
  EXPECT_EQ(Get(-1, "29462"), "Remarks");
  EXPECT_EQ(Get(-1, "29463"), "NOTES");
}

}  // namespace
}  // namespace tsl::files
