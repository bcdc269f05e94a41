// A file system kept in memory, a test double of the file-system seam (portable). Built
// into the test-support library, never into the product.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/os_file.h"

namespace tsl::files {

// A file system kept in memory, for tests: sharing modes and byte locks between handles
// behave as on Windows (a conflicting open answers 32, a held byte 33). Paths are compared
// without regard to case; '\\' and '/' both separate. Directories exist when named by
// AddDirectory or when a file lies below them.
class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  uint32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<OsFile>* file) override;
  uint32_t Create(const std::string& path) override;
  uint32_t Remove(const std::string& path) override;
  uint32_t Copy(const std::string& from, const std::string& to) override;
  uint32_t Rename(const std::string& from, const std::string& to) override;
  bool IsDirectory(const std::string& path) override;
  uint32_t FullPath(const std::string& path, std::string* full) override;
  char Separator() const override { return '\\'; }
  void Sleep(uint32_t milliseconds) override;
  uint64_t NowMilliseconds() override;

  // Test helpers.
  void SetCurrentDirectory(std::string directory);  // "C:\DATA"
  void AddDirectory(const std::string& path);
  void SetContents(const std::string& path, std::string_view bytes);
  bool Exists(const std::string& path);
  std::string Contents(const std::string& path);  // empty when missing
  // Makes the next n writes of any handle fail (answer 29, write fault) after writing
  // `partial` bytes, to test that failures never lose data silently.
  void FailWrites(int n, uint32_t partial = 0);
  // Makes the next n byte-lock requests of any handle answer `code` without locking (n < 0:
  // every request until called again), to test callers against lasting lock answers.
  void FailLocks(int n, uint32_t code);
  // Caps the bytes a single read returns, to test readers across short reads.
  void LimitReads(uint32_t max_bytes);
  uint64_t slept_ms() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace tsl::files
