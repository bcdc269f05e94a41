// The file statements: strings from the value stack, answers pushed back, and errors in
// the thread's error record.
#include "runtime/files/file_statements.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"
#include "runtime/files/ascii_driver.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/file_call.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/tests/memory_file_system.h"

namespace tsl::files {
namespace {

// The layout bytes are handed to the block unchanged; the test relies only on their matching the
// 10-byte record set up below.
const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                           0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};

TEST(FileStatements, StringsTravelOnTheValueStack) {
  MemoryFileSystem fs;
  // Routes the ASCII driver to fs for as long as memory_files lives, so S.TXT is read from memory
  // rather than from disk.
  core::ScopedHook<&SetAsciiFileSystem> memory_files(&fs);
  SetApplicationDataFolder(std::string("C:\\APPDATA"));
  ResetSettingsCache();
  // C:\DATA is the memory file system's default current directory, so the relative name S.TXT in
  // the block resolves to this file.
  fs.SetContents("C:\\DATA\\S.TXT", "line\r\n");
  std::vector<uint8_t> record(10, ' ');
  FileBlock block;
  block.driver = &AsciiDriverEntry;
  block.name = DeclText{"S.TXT", -1};
  block.record = record.data();
  block.record_length = 10;
  block.layout = kLayout;
  // Taken before the first statement, so the last check proves that every argument pushed was
  // consumed and every answer pushed was popped.
  const int depth = core::StringStackDepth();

  FileStatement(Opcode::kOPEN, block, 0x42);
  EXPECT_EQ(core::GetErrorCode(), 0);
  // SEND pops its argument from the string stack and pushes one answer, which must be popped
  // before the next statement.
  core::PushZText("TAB=3");
  FileStatement(Opcode::kSEND, block);
  EXPECT_EQ(core::PopString(), "8");
  core::PushZText("TAB");
  FileStatement(Opcode::kSEND, block);
  EXPECT_EQ(core::PopString(), "3");
  // SET_PROPERTY pops the value first (pushed last), then the number.
  core::PushZText("29462");
  core::PushZText("ignored while open");
  FileStatement(Opcode::kSET_PROPERTY, block);
  core::PushZText("29458");
  FileStatement(Opcode::kGET_PROPERTY, block);
  EXPECT_EQ(core::PopString(), "1");
  // A failing statement records the code, its text and the block that failed; the CLOSE after it
  // answers 0 again.
  FileStatement(Opcode::kNEXT, block);
  EXPECT_EQ(core::GetErrorCode(), 33);
  EXPECT_EQ(core::ErrorText(), "Record Not Available");
  EXPECT_EQ(core::GetErrorFile(), &block);
  FileStatement(Opcode::kCLOSE, block);
  EXPECT_EQ(core::GetErrorCode(), 0);
  FileStatement(Opcode::kNAME, block);
  EXPECT_EQ(core::PopString(), "ignored while open") << "the name set through the property";
  Commit();
  EXPECT_EQ(core::GetErrorCode(), 91);
  // Comes last so the string-stack depth is compared only after the block has been disposed of.
  DestroyFile(block, 1);
  EXPECT_EQ(core::StringStackDepth(), depth) << "every argument was taken, every answer read";
}

}  // namespace
}  // namespace tsl::files
