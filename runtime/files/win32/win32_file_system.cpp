// The file interface on Win32 handles: CreateFileA, ReadFile/WriteFile at explicit offsets,
// LockFile for the one-byte advisory lock. Win32-bound.
#include <string>

#include "runtime/files/os_file.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::files {
namespace {

// Implements the runtime's file interface on Win32 handles. SystemFileSystem hands out one
// Win32FileSystem, whose Open wraps each CreateFileA handle in a Win32File that owns the handle
// and closes it on destruction. Each read and write names its own byte offset through an
// OVERLAPPED built by At, which splits the 64-bit offset into low and high 32-bit halves, so no
// call depends on the handle's file position. Methods return 0 on success and otherwise the Win32
// error code.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED ov = {};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

class Win32File final : public OsFile {
 public:
  explicit Win32File(HANDLE handle) : m_handle(handle) {}
  ~Win32File() override { CloseHandle(m_handle); }

  // Loops until n bytes arrive, each pass reading at offset plus the bytes already got.
  // ERROR_HANDLE_EOF or a zero-byte read ends the loop with 0, so a short *got means end of file.
  // Example: 100 bytes asked at 950 in a 1000-byte file give *got 50 and 0.
  uint32_t Read(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) override {
    *got = 0;
    while (*got < n) {
      OVERLAPPED ov = At(offset + *got);
      DWORD read = 0;
      if (!ReadFile(m_handle, static_cast<char*>(buffer) + *got, n - *got, &read, &ov)) {
        const DWORD e = GetLastError();
        if (e == ERROR_HANDLE_EOF) break;
        return e;
      }
      if (read == 0) break;
      *got += read;
    }
    return 0;
  }

  // A call that reports success but writes nothing returns ERROR_WRITE_FAULT, so the loop cannot
  // spin forever; on any error *written keeps the bytes already written.
  uint32_t Write(uint64_t offset, const void* data, uint32_t n, uint32_t* written) override {
    *written = 0;
    while (*written < n) {
      OVERLAPPED ov = At(offset + *written);
      DWORD wrote = 0;
      if (!WriteFile(m_handle, static_cast<const char*>(data) + *written, n - *written, &wrote,
                     &ov))
        return GetLastError();
      if (wrote == 0) return ERROR_WRITE_FAULT;
      *written += wrote;
    }
    return 0;
  }

  uint32_t Size(uint64_t* size) override {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(m_handle, &li)) return GetLastError();
    *size = static_cast<uint64_t>(li.QuadPart);
    return 0;
  }

  // SetEndOfFile cuts or extends at the current file pointer, so the pointer is moved to size
  // first; only this method moves the handle's position.
  uint32_t Truncate(uint64_t size) override {
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(m_handle, li, nullptr, FILE_BEGIN)) return GetLastError();
    if (!SetEndOfFile(m_handle)) return GetLastError();
    return 0;
  }

  uint32_t Flush() override { return FlushFileBuffers(m_handle) ? 0 : GetLastError(); }

  // LockFile does not wait, so a byte already locked elsewhere fails at once; UnlockByte must name
  // the same offset to release it.
  uint32_t LockByte(uint64_t offset) override {
    if (LockFile(m_handle, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), 1, 0))
      return 0;
    return GetLastError();
  }

  uint32_t UnlockByte(uint64_t offset) override {
    if (UnlockFile(m_handle, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), 1, 0))
      return 0;
    return GetLastError();
  }

 private:
  HANDLE m_handle;
};

DWORD ShareFlags(OpenMode mode) {
  DWORD share = 0;
  if (mode.OthersMayRead()) share |= FILE_SHARE_READ;
  if (mode.OthersMayWrite()) share |= FILE_SHARE_WRITE;
  return share;
}

DWORD AccessFlags(OpenMode mode) {
  DWORD access = 0;
  if (mode.CanRead()) access |= GENERIC_READ;
  if (mode.CanWrite()) access |= GENERIC_WRITE;
  return access;
}

class Win32FileSystem final : public FileSystem {
 public:
  // Without create_if_missing a missing file fails; the share flags decide whether other opens for
  // reading or writing succeed while this handle stays open.
  uint32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<OsFile>* file) override {
    HANDLE h = CreateFileA(path.c_str(), AccessFlags(mode), ShareFlags(mode), nullptr,
                           mode.create_if_missing ? OPEN_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    *file = std::make_unique<Win32File>(h);
    return 0;
  }
  // CREATE_ALWAYS truncates an existing file, so this leaves an empty file and no open handle.
  uint32_t Create(const std::string& path) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return 0;
  }
  uint32_t Remove(const std::string& path) override {
    return DeleteFileA(path.c_str()) ? 0 : GetLastError();
  }
  uint32_t Copy(const std::string& from, const std::string& to) override {
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : GetLastError();
  }
  uint32_t Rename(const std::string& from, const std::string& to) override {
    return MoveFileA(from.c_str(), to.c_str()) ? 0 : GetLastError();
  }
  bool IsDirectory(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  // When the buffer is too small GetFullPathNameA returns the size it needs including the
  // terminator, so any n of sizeof buffer or more means the name is too long.
  uint32_t FullPath(const std::string& path, std::string* full) override {
    char buffer[MAX_PATH * 2];
    char* file_part = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &file_part);
    if (n == 0) return GetLastError();
    if (n >= sizeof buffer) return ERROR_FILENAME_EXCED_RANGE;
    full->assign(buffer, n);
    return 0;
  }
  char Separator() const override { return '\\'; }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
  // Milliseconds since system start: for intervals, not calendar time.
  uint64_t NowMilliseconds() override { return GetTickCount64(); }
};

}  // namespace

// Built on first call, once even under concurrent first calls, and kept until process exit.
FileSystem& SystemFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace tsl::files
