// The buffered window: reads across the buffer, collected writes, and no silent loss when
// a write back fails.
#include "runtime/files/buffered_file.h"
#include "runtime/files/tests/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tsl::files {
namespace {

class BufferedFileTest : public ::testing::Test {
 protected:
  // Seeds the fixed path with `contents`, opens it in `mode`, wraps the handle in a BufferedFile,
  // sizes its buffer to `capacity` and sets caching. Setup failures are recorded as non-fatal
  // expectations, so the test still receives whatever object was built.
  std::unique_ptr<BufferedFile> OpenFile(const std::string& contents, uint32_t capacity,
                                         bool caching, uint32_t mode = 0x22) {
    fs.SetContents("C:\\DATA\\F.TXT", contents);
    std::unique_ptr<OsFile> f;
    EXPECT_EQ(fs.Open("C:\\DATA\\F.TXT", OpenMode{mode}, &f), 0u);
    auto bf = std::make_unique<BufferedFile>(std::move(f), mode);
    EXPECT_EQ(bf->SetBuffer(capacity), 0u);
    bf->SetCaching(caching);
    return bf;
  }
  MemoryFileSystem fs;
};

TEST_F(BufferedFileTest, WindowMarksTheEndOfTheData) {
  auto bf = OpenFile("hello", 16, true);
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  // Over "hello", four bytes from offset 1 are present, so `valid` is 4. The byte just after them
  // in the window is kCtrlZ, which marks where the data ends.
  ASSERT_EQ(bf->Window(1, 4, &d, &valid), 0u);
  EXPECT_EQ(valid, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 4), "ello");
  EXPECT_EQ(d[4], kCtrlZ);
  // Offset 5 equals the file length, so no bytes are valid. A request for 17 bytes is larger than
  // the 16-byte buffer and returns 8 instead of 0.
  ASSERT_EQ(bf->Window(5, 4, &d, &valid), 0u);
  EXPECT_EQ(valid, 0u);
  EXPECT_EQ(bf->Window(0, 17, &d, &valid), 8u) << "more than the buffer holds";
}

TEST_F(BufferedFileTest, CachedWritesReachTheFileAtFlush) {
  auto bf = OpenFile("", 16, true);
  ASSERT_EQ(bf->Seek(0), 0u);
  ASSERT_EQ(bf->Write("abc", 3), 0u);
  ASSERT_EQ(bf->Write("def", 3), 0u);
  EXPECT_EQ(fs.Contents("C:\\DATA\\F.TXT"), "") << "still in the window";
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  ASSERT_EQ(bf->Window(2, 3, &d, &valid), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 3), "cde") << "reads see the window";
  // More than the rest of the window: the window goes out and restarts.
  ASSERT_EQ(bf->Seek(6), 0u);
  // Seek(6) plus 12 bytes reaches offset 18, which is past the 16-byte window. So "abcdef" is
  // written to the file first, and the twelve new bytes wait in the fresh window until Flush.
  ASSERT_EQ(bf->Write("0123456789AB", 12), 0u);
  EXPECT_EQ(fs.Contents("C:\\DATA\\F.TXT"), "abcdef");
  ASSERT_EQ(bf->Flush(), 0u);
  EXPECT_EQ(fs.Contents("C:\\DATA\\F.TXT"), "abcdef0123456789AB");
}

TEST_F(BufferedFileTest, FailedWriteBackKeepsTheChanges) {
  auto bf = OpenFile("", 16, true);
  ASSERT_EQ(bf->Write("line", 4), 0u);
  fs.FailWrites(3, 2);  // Flush, SetBuffer and Truncate each meet a failing write
  // The failed write-back returns 5 and leaves has_changes set, so "line" is still held in the
  // buffer rather than dropped.
  EXPECT_EQ(bf->Flush(), 5u);
  EXPECT_TRUE(bf->has_changes());
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  EXPECT_EQ(bf->Window(0, 4, &d, &valid), 0u) << "the covering window still serves reads";
  EXPECT_EQ(bf->SetBuffer(32), 5u) << "no new buffer while changes are pending";
  EXPECT_EQ(bf->Truncate(0), 5u);
  EXPECT_EQ(bf->Close(), 0u) << "the second try succeeds";
  // The buffered bytes reach the file only through Close, after Flush, SetBuffer and Truncate have
  // each returned 5.
  EXPECT_EQ(fs.Contents("C:\\DATA\\F.TXT"), "line");
}

TEST_F(BufferedFileTest, UncachedReadsSeeOtherWriters) {
  // With caching off, each Window call reads the file again instead of reusing what the buffer
  // already holds.
  auto bf = OpenFile("one", 16, false, 0x42);
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  ASSERT_EQ(bf->Window(0, 3, &d, &valid), 0u);
  EXPECT_EQ(valid, 3u);
  std::unique_ptr<OsFile> other;
  ASSERT_EQ(fs.Open("C:\\DATA\\F.TXT", OpenMode{0x42}, &other), 0u);
  uint32_t written = 0;
  ASSERT_EQ(other->Write(3, "two", 3, &written), 0u);
  ASSERT_EQ(bf->Window(0, 3, &d, &valid), 0u);
  // After the second handle writes "two" at offset 3, the file is six bytes long. The uncached
  // window reports all six bytes even though only three were asked for.
  EXPECT_EQ(valid, 6u);
}

}  // namespace
}  // namespace tsl::files
