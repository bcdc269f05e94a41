// The small file interface the drivers stand on (portable). Implementations: Win32 handles
// (win32/), an in-memory file system for tests, and the host's own files for the native
// build. Every call answers an operating-system error number in the Win32 numbering
// (0 success, 2 file not found, 3 path not found, 5 access denied, 32 sharing violation,
// 33 lock violation, ...), whatever the implementation, so the driver maps one set of codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tsl::files {

namespace os_error {
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kLockViolation = 33;
inline constexpr uint32_t kHandleEof = 38;
inline constexpr uint32_t kBadNetPath = 53;
inline constexpr uint32_t kBadNetName = 67;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kBadPathName = 161;
inline constexpr uint32_t kAlreadyExists = 183;
}  // namespace os_error

// What an open asks for: access in the low two bits (0 read, 1 write, 2 read and write,
// 3 read), sharing in 0x70 (0x00 and 0x40 allow others everything, 0x10 nothing, 0x20 reading,
// 0x30 writing) - the file layer's access mode as it stands. With create_if_missing a
// missing file is created empty in the same call (an existing one is never truncated), so
// two programs opening a new file at once both get the same file.
struct OpenMode {
  uint32_t mode = 0;
  bool create_if_missing = false;
  bool CanRead() const { return (mode & 3) != 1; }
  bool CanWrite() const { return (mode & 3) == 1 || (mode & 3) == 2; }
  uint32_t Sharing() const { return mode & 0x70; }
  bool OthersMayRead() const { return Sharing() != 0x10 && Sharing() != 0x30; }
  bool OthersMayWrite() const { return Sharing() != 0x10 && Sharing() != 0x20; }
};

// An open file. Offsets are absolute (positioned reads and writes), so the caller keeps
// its own cursor. Not thread-safe; one owner at a time.
class OsFile {
 public:
  virtual ~OsFile() = default;
  // Reads up to n bytes at offset; got is set to the number read (short at the end).
  virtual uint32_t Read(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) = 0;
  // Writes n bytes at offset; written is set to the number written.
  virtual uint32_t Write(uint64_t offset, const void* data, uint32_t n, uint32_t* written) = 0;
  // The size of the file, read without moving anything.
  virtual uint32_t Size(uint64_t* size) = 0;
  // Sets the end of the file at size.
  virtual uint32_t Truncate(uint64_t size) = 0;
  // Flushes the operating system's buffers to the disk.
  virtual uint32_t Flush() = 0;
  // Takes or releases a byte-range lock of one byte. Taking a byte another handle holds
  // answers 33 (lock violation) at once; it does not wait.
  virtual uint32_t LockByte(uint64_t offset) = 0;
  virtual uint32_t UnlockByte(uint64_t offset) = 0;
};

// The file-system operations the drivers need. Thread-safe.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file (or, with mode.create_if_missing, a new empty one).
  virtual uint32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<OsFile>* file) = 0;
  // Creates a file (replacing an existing one) for reading and writing and closes it.
  virtual uint32_t Create(const std::string& path) = 0;
  // Deletes one file; no wildcards, no directories.
  virtual uint32_t Remove(const std::string& path) = 0;
  virtual uint32_t Copy(const std::string& from, const std::string& to) = 0;
  virtual uint32_t Rename(const std::string& from, const std::string& to) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // The absolute form of a path ("C:\DATA\LOG.TXT" style on Windows, "/dir/log.txt" on the
  // host); resolves relative names against the current directory without changing it.
  virtual uint32_t FullPath(const std::string& path, std::string* full) = 0;
  // The path separator this file system uses ('\\' on Windows, '/' on the host).
  virtual char Separator() const = 0;
  // Sleeps (lets other threads run) for the given milliseconds.
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Milliseconds of a monotonic clock.
  virtual uint64_t NowMilliseconds() = 0;
};

// The process's file system: Win32 handles in the Windows build, the host's files otherwise.
FileSystem& SystemFileSystem();

}  // namespace tsl::files
