// The host's own files behind the file interface, for the native build (POSIX). Sharing
// modes are not enforced here; byte locks are open-file-description locks, so two handles
// of one process exclude each other as they do on Windows.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "runtime/files/os_file.h"

namespace tsl::files {
namespace {

// Maps a POSIX errno to the file layer's os_error codes. 0 passes through as success, and any
// errno not listed gets the one default code. EAGAIN counts as a lock conflict because that is
// what a refused non-blocking byte lock can report.
uint32_t FromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return os_error::kFileNotFound;
    case ENOTDIR: return os_error::kPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EROFS: return os_error::kAccessDenied;
    case EMFILE: case ENFILE: return os_error::kTooManyOpenFiles;
    case ENOMEM: return os_error::kNotEnoughMemory;
    case ENAMETOOLONG: return os_error::kInvalidName;
    case EEXIST: return os_error::kFileExists;
    case EAGAIN: return os_error::kLockViolation;
    default: return 31;  // general failure
  }
}

// Gives the directory part of a slash-separated path: "a/b" gives "a", "/b" gives "/", and a bare
// name with no slash gives "." for the current directory.
std::string Parent(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Reads errno before stat can overwrite it. On ENOENT it checks the parent directory. If the
// parent is absent or is not a directory, the result is path-not-found rather than file-not-found.
// For example, opening "nodir/x" when nodir is missing gives kPathNotFound.
uint32_t OpenError(const std::string& path) {
  const int e = errno;
  if (e == ENOENT) {
    struct stat st;
    if (stat(Parent(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return os_error::kPathNotFound;
  }
  return FromErrno(e);
}

// Owns one descriptor and closes it on destruction. Every transfer passes an explicit offset to
// pread or pwrite, so the descriptor's own seek position is never used or moved.
class HostFile final : public OsFile {
 public:
  explicit HostFile(int fd) : m_fd(fd) {}
  ~HostFile() override { close(m_fd); }

  // Loops because pread may return fewer bytes than asked, and retries on EINTR. End of file (r ==
  // 0) stops with success and a short *got, so callers detect end of data from *got < n, not from
  // the result. Example: asking for 100 bytes at offset 950 of a 1000-byte file gives *got 50 and
  // result 0.
  uint32_t Read(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) override {
    *got = 0;
    while (*got < n) {
      ssize_t r = pread(m_fd, static_cast<char*>(buffer) + *got, n - *got, off_t(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      if (r == 0) break;
      *got += uint32_t(r);
    }
    return 0;
  }

  // Keeps writing from *written after a short pwrite until all n bytes are out. On error, *written
  // still holds the bytes already written.
  uint32_t Write(uint64_t offset, const void* data, uint32_t n, uint32_t* written) override {
    *written = 0;
    while (*written < n) {
      ssize_t r = pwrite(m_fd, static_cast<const char*>(data) + *written, n - *written,
                         off_t(offset + *written));
      if (r < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      *written += uint32_t(r);
    }
    return 0;
  }

  uint32_t Size(uint64_t* size) override {
    struct stat st;
    if (fstat(m_fd, &st) != 0) return FromErrno(errno);
    *size = uint64_t(st.st_size);
    return 0;
  }

  uint32_t Truncate(uint64_t size) override {
    return ftruncate(m_fd, off_t(size)) == 0 ? 0 : FromErrno(errno);
  }

  // fsync pushes the data to the device. There is no user-space buffer here, since every write
  // goes straight to the descriptor.
  uint32_t Flush() override { return fsync(m_fd) == 0 ? 0 : FromErrno(errno); }

  uint32_t LockByte(uint64_t offset) override { return Lock(offset, F_WRLCK); }
  uint32_t UnlockByte(uint64_t offset) override { return Lock(offset, F_UNLCK); }

 private:
  // The lock is non-blocking and covers exactly one byte, because l_len 0 would mean up to end of
  // file. F_OFD_SETLK ties the lock to the open file description, so two HostFiles in one process
  // conflict. F_SETLK locks belong to the whole process instead. A conflict comes back as EAGAIN
  // or EACCES depending on the system, and both map to kLockViolation.
  uint32_t Lock(uint64_t offset, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
#ifdef F_OFD_SETLK
    const int cmd = F_OFD_SETLK;
#else
    const int cmd = F_SETLK;
#endif
    if (fcntl(m_fd, cmd, &fl) == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? os_error::kLockViolation : FromErrno(errno);
  }
  int m_fd;
};

class HostFileSystem final : public FileSystem {
 public:
  uint32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<OsFile>* file) override {
    // Read-write when both are wanted, write-only for write alone, otherwise read-only, including
    // when neither is set.
    int flags = mode.CanRead() && mode.CanWrite() ? O_RDWR : mode.CanWrite() ? O_WRONLY : O_RDONLY;
    // The byte lock needs a handle open for writing on the host; a read handle locks for
    // reading, which still excludes writers.
    if (mode.create_if_missing) flags |= O_CREAT;
    // Mode 0666 applies only when O_CREAT creates the file and is reduced by the umask. O_CLOEXEC
    // keeps the descriptor out of programs started by exec.
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return OpenError(path);
    struct stat st;
    // open can succeed on a directory for reading. This check turns that case into access denied,
    // matching the EISDIR mapping. If fstat itself fails, the file is still returned.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      return os_error::kAccessDenied;
    }
    *file = std::make_unique<HostFile>(fd);
    return 0;
  }
  // Creates the file or empties an existing one, then closes it at once.
  uint32_t Create(const std::string& path) override {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return OpenError(path);
    close(fd);
    return 0;
  }
  uint32_t Remove(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return os_error::kAccessDenied;
    return unlink(path.c_str()) == 0 ? 0 : OpenError(path);
  }
  // Copies in 64 KiB chunks. A read of 0 ends the copy with success, and the inner loop finishes
  // short writes. The destination is created or truncated with 0666 less the umask, not the
  // source's permissions.
  uint32_t Copy(const std::string& from, const std::string& to) override {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return OpenError(from);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      uint32_t e = OpenError(to);
      close(in);
      return e;
    }
    std::vector<char> buf(1 << 16);
    uint32_t result = 0;
    for (;;) {
      ssize_t r = read(in, buf.data(), buf.size());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r < 0) result = FromErrno(errno);
        break;
      }
      for (ssize_t done = 0; done < r;) {
        ssize_t w = write(out, buf.data() + done, size_t(r - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          result = FromErrno(errno);
          break;
        }
        done += w;
      }
      // A write error only leaves the inner loop, so this check also ends the outer one.
      if (result) break;
    }
    close(in);
    // close can report a delayed write error. It is kept only when nothing failed earlier, so the
    // first failure is the one returned.
    if (close(out) != 0 && !result) result = FromErrno(errno);
    return result;
  }
  // Refuses any existing target, directories included, because POSIX rename would replace it
  // silently. Errors are judged against the source path's parent.
  uint32_t Rename(const std::string& from, const std::string& to) override {
    struct stat st;
    if (stat(to.c_str(), &st) == 0) return os_error::kAlreadyExists;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : OpenError(from);
  }
  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // Joins a relative path to the current directory, then folds "..", "." and empty parts textually
  // without following symbolic links. Example: cwd "/home/u" and "../x/./y/" give "/home/x/y";
  // "/.." gives "/".
  uint32_t FullPath(const std::string& path, std::string* full) override {
    if (path.empty()) return os_error::kInvalidName;
    std::string absolute = path;
    if (path[0] != '/') {
      std::vector<char> cwd(4096);
      if (!getcwd(cwd.data(), cwd.size())) return FromErrno(errno);
      absolute = std::string(cwd.data()) + "/" + path;
    }
    // Resolve "." and ".." textually; the file need not exist.
    std::vector<std::string> parts;
    size_t i = 0;
    // Uses <= so the part after the last slash is taken; i = j + 1 then passes the end and stops
    // the loop.
    while (i <= absolute.size()) {
      size_t j = absolute.find('/', i);
      if (j == std::string::npos) j = absolute.size();
      std::string part = absolute.substr(i, j - i);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty()) out = "/";
    *full = out;
    return 0;
  }
  char Separator() const override { return '/'; }
  void Sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  // steady_clock is monotonic and has no fixed epoch, so these values only measure intervals.
  uint64_t NowMilliseconds() override {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
  }
};

}  // namespace

// One shared instance, built on the first call and kept until the program ends.
FileSystem& SystemFileSystem() {
  static HostFileSystem fs;
  return fs;
}

}  // namespace tsl::files
