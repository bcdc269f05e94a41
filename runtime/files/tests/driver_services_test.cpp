// Declaration error details and file-name qualification.
#include "runtime/files/driver_services.h"

#include <gtest/gtest.h>

#include "runtime/core/error_record.h"
#include "runtime/files/error_port.h"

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
  for (const Case& c : cases) {
    EXPECT_EQ(DeclarationError(c.kind, c.number, c.item, c.item_name, c.side), 47);
    EXPECT_EQ(errors::FileErrorCode(), c.code);
    EXPECT_EQ(errors::FileErrorText(), c.text) << c.code;
  }
}

TEST(DeclarationError, MessageOverrideReplacesTheText) {
  core::SetMessageOverride(220005, "Too big for this driver");
  EXPECT_EQ(DeclarationError(DeclKind::kField, 4, 3, "SIZE", DeclSide::kDriver), 47);
  EXPECT_EQ(errors::FileErrorText(), "Too big for this driver");
  core::ClearMessageOverrides();
  DeclarationError(DeclKind::kField, 4, 3, "SIZE", DeclSide::kDriver);
  EXPECT_EQ(errors::FileErrorText(), "Field is larger than the maximum supported by the file driver");
}

TEST(QualifyFileName, Cases) {
  MemoryFileSystem fs;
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
  SetDataPath("C:\\APP");
  EXPECT_EQ(QualifyFileName(fs, "LOG", "TXT", false, &full), 0);
  EXPECT_EQ(full, "C:\\APP\\LOG.TXT");
  EXPECT_EQ(QualifyFileName(fs, "E:\\LOG", "TXT", false, &full), 0);
  EXPECT_EQ(full, "E:\\LOG.TXT");
  SetDataPath("");
}

}  // namespace
}  // namespace tsl::files
