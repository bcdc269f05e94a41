// An in-memory file system with Windows-like sharing and byte locks, for tests (portable).
#include "runtime/files/tests/memory_file_system.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace tsl::files {

// Held through shared_ptr by the file system and by every handle, so an open handle keeps its node
// and the mutex alive even after Remove erases the entry or the file system is destroyed.
struct MemoryFileSystem::State {
  struct Node {
    std::vector<uint8_t> bytes;
    int open_handles = 0;
    // Counted up in Open and down in ~MemoryFile; Open compares them to detect sharing conflicts.
    int readers = 0, writers = 0;            // handles by access
    int deny_read = 0, deny_write = 0;       // handles by what they deny others
    // Only the owning handle may unlock a byte, and its destructor drops every entry it owns.
    std::map<uint64_t, const void*> locks;   // locked byte -> owning handle
  };
  // Every public method and every handle operation takes this one mutex, so all state changes are
  // serialised.
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Node>> files;  // key: normalised upper-case path
  // Only explicitly added folders; DirectoryExists also treats any folder with a file below it as
  // existing.
  std::set<std::string> directories;
  std::string current = "C:\\DATA";
  int fail_writes = 0;
  // Bytes each injected failing write still stores before it answers the fault.
  uint32_t fail_partial = 0;
  // Zero means reads are not capped.
  uint32_t read_limit = 0;
  // Positive counts down one per lock request, negative fails every request, and zero turns
  // injection off.
  int fail_locks = 0;
  uint32_t fail_lock_code = 0;
  uint64_t slept = 0;
  // Advanced only by Sleep, so time moves only when code under test waits.
  uint64_t clock_ms = 0;
};

namespace {

using State = MemoryFileSystem::State;

// For example "c:/data/s.txt\" becomes "C:\DATA\S.TXT"; trailing separators are trimmed but never
// below three characters, so "C:\" stays a root.
std::string UpperKey(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

// Resolves "." and ".." in an absolute path of the form "X:\a\b".
std::string Normalise(const std::string& path) {
  std::string head = path.substr(0, 2);
  std::vector<std::string> parts;
  size_t i = 2;
  // The bound includes size() so the part after the last separator is taken; j + 1 then passes the
  // end and the loop stops.
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = head + "\\";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  return out;
}

// "C:\DATA\S.TXT" gives "C:\DATA", "C:\S.TXT" gives "C:\" (cut at 2 keeps the root's separator),
// and a key without a separator gives an empty string.
std::string ParentKey(const std::string& key) {
  size_t cut = key.rfind('\\');
  if (cut == std::string::npos) return {};
  if (cut == 2) return key.substr(0, 3);
  return key.substr(0, cut);
}

// The trailing separator in the prefix keeps "C:\DAT" from matching a file under "C:\DATA"; the
// scan is linear over all files.
bool DirectoryExists(State& s, const std::string& key) {
  if (key.size() == 3 && key[1] == ':') return true;  // a drive's root
  if (s.directories.count(key)) return true;
  const std::string prefix = key + "\\";
  for (const auto& [name, node] : s.files)
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// What opening a missing file answers: not found, or path not found without its folder.
uint32_t MissingFile(State& s, const std::string& key) {
  return DirectoryExists(s, ParentKey(key)) ? os_error::kFileNotFound : os_error::kPathNotFound;
}

// The checks COPY and RENAME share (under the lock): the source must exist and the target's
// folder must, and the target must not be a folder. Sets *source on success.
uint32_t SourceAndTarget(State& s, const std::string& src, const std::string& dst,
                         std::shared_ptr<State::Node>* source) {
  auto it = s.files.find(src);
  // A missing source is reported before any problem with the target.
  if (it == s.files.end()) return MissingFile(s, src);
  if (!DirectoryExists(s, ParentKey(dst)) || s.directories.count(dst))
    return os_error::kPathNotFound;
  *source = it->second;
  return 0;
}

// Drive colons and separators are allowed; only these wildcard and redirection characters and the
// empty name are rejected.
bool BadName(std::string_view path) {
  for (char c : path)
    if (c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"') return true;
  return path.empty();
}

class MemoryFile final : public OsFile {
 public:
  MemoryFile(std::shared_ptr<State> state, std::shared_ptr<State::Node> node, OpenMode mode)
      : m_state(std::move(state)), m_node(std::move(node)), m_mode(mode) {}
  // Undoes exactly what Open counted for this mode and releases every byte this handle still
  // holds.
  ~MemoryFile() override {
    std::lock_guard lock(m_state->mutex);
    m_node->open_handles--;
    if (m_mode.CanRead()) m_node->readers--;
    if (m_mode.CanWrite()) m_node->writers--;
    if (!m_mode.OthersMayRead()) m_node->deny_read--;
    if (!m_mode.OthersMayWrite()) m_node->deny_write--;
    for (auto it = m_node->locks.begin(); it != m_node->locks.end();)
      it = it->second == this ? m_node->locks.erase(it) : std::next(it);
  }

  // Reading at or past the end answers 0 with *got 0; for example, 6 bytes, offset 4 and n 10 give
  // 2 bytes.
  uint32_t Read(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) override {
    std::lock_guard lock(m_state->mutex);
    *got = 0;
    if (!m_mode.CanRead()) return os_error::kAccessDenied;
    if (m_state->read_limit) n = std::min(n, m_state->read_limit);
    const auto& bytes = m_node->bytes;
    if (offset >= bytes.size()) return 0;
    const uint64_t avail = bytes.size() - offset;
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, avail));
    if (take) std::memcpy(buffer, bytes.data() + offset, take);
    *got = take;
    return 0;
  }

  // Writing past the end grows the file with zero bytes; an injected failure still stores min(n,
  // fail_partial) bytes and reports that count through *written.
  uint32_t Write(uint64_t offset, const void* data, uint32_t n, uint32_t* written) override {
    std::lock_guard lock(m_state->mutex);
    *written = 0;
    if (!m_mode.CanWrite()) return os_error::kAccessDenied;
    uint32_t count = n;
    bool fail = false;
    if (m_state->fail_writes > 0) {
      m_state->fail_writes--;
      count = std::min(n, m_state->fail_partial);
      fail = true;
    }
    auto& bytes = m_node->bytes;
    if (offset + count > bytes.size()) bytes.resize(offset + count);
    if (count) std::memcpy(bytes.data() + offset, data, count);
    *written = count;
    return fail ? 29u : 0u;  // write fault
  }

  uint32_t Size(uint64_t* size) override {
    std::lock_guard lock(m_state->mutex);
    *size = m_node->bytes.size();
    return 0;
  }

  // Can grow the file as well as shrink it; new bytes are zero.
  uint32_t Truncate(uint64_t size) override {
    std::lock_guard lock(m_state->mutex);
    if (!m_mode.CanWrite()) return os_error::kAccessDenied;
    m_node->bytes.resize(size);
    return 0;
  }

  uint32_t Flush() override { return 0; }

  // Injected failures take precedence over real locks; a byte held by any handle, this one
  // included, answers kLockViolation.
  uint32_t LockByte(uint64_t offset) override {
    std::lock_guard lock(m_state->mutex);
    if (m_state->fail_locks != 0) {
      if (m_state->fail_locks > 0) m_state->fail_locks--;
      return m_state->fail_lock_code;
    }
    auto it = m_node->locks.find(offset);
    if (it != m_node->locks.end()) return os_error::kLockViolation;
    m_node->locks[offset] = this;
    return 0;
  }

  uint32_t UnlockByte(uint64_t offset) override {
    std::lock_guard lock(m_state->mutex);
    auto it = m_node->locks.find(offset);
    // Also refused when another handle holds the byte, so one handle cannot release another's
    // lock.
    if (it == m_node->locks.end() || it->second != this) return 158;  // not locked
    m_node->locks.erase(it);
    return 0;
  }

 private:
  std::shared_ptr<State> m_state;
  std::shared_ptr<State::Node> m_node;
  OpenMode m_mode;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() : m_state(std::make_shared<State>()) {
  // Registers the default current directory so files can be created in it before any exists.
  m_state->directories.insert(UpperKey(m_state->current));
}
MemoryFileSystem::~MemoryFileSystem() = default;

// Does not check the file exists or change case. For example, with current "C:\DATA", "..\B.TXT"
// gives "C:\B.TXT", "\X" gives "C:\X", "C:X" gives "C:\DATA\X" and "D:X" gives "D:\X".
uint32_t MemoryFileSystem::FullPath(const std::string& path, std::string* full) {
  std::lock_guard lock(m_state->mutex);
  if (path.empty()) return os_error::kInvalidName;
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {  // UNC names stay as they are
    *full = p;
    return 0;
  }
  const std::string& cur = m_state->current;
  std::string absolute;
  if (p.size() >= 2 && p[1] == ':') {
    if (p.size() >= 3 && p[2] == '\\')
      absolute = p;
    else if (std::toupper(static_cast<unsigned char>(p[0])) ==
             std::toupper(static_cast<unsigned char>(cur[0])))
      absolute = cur + "\\" + p.substr(2);
    else
      absolute = p.substr(0, 2) + "\\" + p.substr(2);
  } else if (p[0] == '\\') {
    absolute = cur.substr(0, 2) + p;
  } else {
    absolute = cur + "\\" + p;
  }
  *full = Normalise(absolute);
  return 0;
}

uint32_t MemoryFileSystem::Open(const std::string& path, OpenMode mode,
                                std::unique_ptr<OsFile>* file) {
  if (BadName(path)) return os_error::kInvalidName;
  std::string key = UpperKey(path);
  // The file system ignores a final "." (an empty extension).
  if (key.size() > 1 && key.back() == '.') key.pop_back();
  std::lock_guard lock(m_state->mutex);
  auto it = m_state->files.find(key);
  if (it == m_state->files.end()) {
    // Without create_if_missing, a missing file answers kFileNotFound or kPathNotFound depending
    // on whether its folder exists.
    if (!mode.create_if_missing) return MissingFile(*m_state, key);
    if (!DirectoryExists(*m_state, ParentKey(key))) return os_error::kPathNotFound;
    if (m_state->directories.count(key)) return os_error::kAccessDenied;
    it = m_state->files.emplace(key, std::make_shared<State::Node>()).first;
  }
  State::Node& node = *it->second;
  // A new handle must allow what the existing ones do, and they must allow it.
  if (node.open_handles > 0) {
    // For example, a handle that writes while denying others write makes a new writer fail, and a
    // new handle denying read fails while any reader is open.
    if ((mode.CanRead() && node.deny_read) || (mode.CanWrite() && node.deny_write) ||
        (!mode.OthersMayRead() && node.readers) || (!mode.OthersMayWrite() && node.writers))
      return os_error::kSharingViolation;
  }
  node.open_handles++;
  if (mode.CanRead()) node.readers++;
  if (mode.CanWrite()) node.writers++;
  if (!mode.OthersMayRead()) node.deny_read++;
  if (!mode.OthersMayWrite()) node.deny_write++;
  *file = std::make_unique<MemoryFile>(m_state, it->second, mode);
  return 0;
}

// Creates an empty file or empties an existing one; emptying is refused only while an open handle
// denies read or write, and such handles then see zero bytes.
uint32_t MemoryFileSystem::Create(const std::string& path) {
  if (BadName(path)) return os_error::kInvalidName;
  std::string key = UpperKey(path);
  if (key.size() > 1 && key.back() == '.') key.pop_back();
  std::lock_guard lock(m_state->mutex);
  if (!DirectoryExists(*m_state, ParentKey(key))) return os_error::kPathNotFound;
  if (m_state->directories.count(key)) return os_error::kAccessDenied;
  auto& slot = m_state->files[key];
  if (!slot) {
    slot = std::make_shared<State::Node>();
    return 0;
  }
  if (slot->open_handles > 0 && (slot->deny_write || slot->deny_read))
    return os_error::kSharingViolation;
  slot->bytes.clear();
  return 0;
}

uint32_t MemoryFileSystem::Remove(const std::string& path) {
  if (BadName(path)) return os_error::kInvalidName;
  const std::string key = UpperKey(path);
  std::lock_guard lock(m_state->mutex);
  auto it = m_state->files.find(key);
  if (it == m_state->files.end()) {
    if (m_state->directories.count(key)) return os_error::kAccessDenied;
    return MissingFile(*m_state, key);
  }
  // Refused while any handle is open, whatever its sharing mode.
  if (it->second->open_handles > 0) return os_error::kSharingViolation;
  m_state->files.erase(it);
  return 0;
}

uint32_t MemoryFileSystem::Copy(const std::string& from, const std::string& to) {
  if (BadName(from) || BadName(to)) return os_error::kInvalidName;
  const std::string src = UpperKey(from), dst = UpperKey(to);
  std::lock_guard lock(m_state->mutex);
  std::shared_ptr<State::Node> source;
  if (const uint32_t r = SourceAndTarget(*m_state, src, dst, &source); r != 0) return r;
  // Copies the bytes into a new node, so later writes to source or target never reach the other.
  auto copy = std::make_shared<State::Node>();
  copy->bytes = source->bytes;
  auto& slot = m_state->files[dst];
  // An existing target with open handles is left untouched.
  if (slot && slot->open_handles > 0) return os_error::kSharingViolation;
  slot = copy;
  return 0;
}

uint32_t MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  if (BadName(from) || BadName(to)) return os_error::kInvalidName;
  const std::string src = UpperKey(from), dst = UpperKey(to);
  std::lock_guard lock(m_state->mutex);
  std::shared_ptr<State::Node> source;
  if (const uint32_t r = SourceAndTarget(*m_state, src, dst, &source); r != 0) return r;
  // Renaming a file to its own name succeeds only after the existence checks above.
  if (src == dst) return 0;
  if (m_state->files.count(dst)) return os_error::kAlreadyExists;
  if (source->open_handles > 0) return os_error::kSharingViolation;
  // The same node moves to the new key, so the bytes are kept without copying.
  m_state->files[dst] = source;
  m_state->files.erase(src);
  return 0;
}

bool MemoryFileSystem::IsDirectory(const std::string& path) {
  std::lock_guard lock(m_state->mutex);
  return DirectoryExists(*m_state, UpperKey(path));
}

// Returns at once; both the total slept and the simulated clock advance by the same amount.
void MemoryFileSystem::Sleep(uint32_t milliseconds) {
  std::lock_guard lock(m_state->mutex);
  m_state->slept += milliseconds;
  m_state->clock_ms += milliseconds;  // simulated time: tests never wait
}

uint64_t MemoryFileSystem::NowMilliseconds() {
  std::lock_guard lock(m_state->mutex);
  return m_state->clock_ms;
}

// Stored with its case unchanged because FullPath builds paths from it, and registered as a
// directory so it exists.
void MemoryFileSystem::SetCurrentDirectory(std::string directory) {
  std::lock_guard lock(m_state->mutex);
  m_state->current = std::move(directory);
  m_state->directories.insert(UpperKey(m_state->current));
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
  std::lock_guard lock(m_state->mutex);
  m_state->directories.insert(UpperKey(path));
}

// Skips folder and sharing checks; an existing node is reused, so handles already open see the new
// bytes.
void MemoryFileSystem::SetContents(const std::string& path, std::string_view bytes) {
  std::lock_guard lock(m_state->mutex);
  auto& slot = m_state->files[UpperKey(path)];
  if (!slot) slot = std::make_shared<State::Node>();
  slot->bytes.assign(bytes.begin(), bytes.end());
}

// Only files count; a directory answers false.
bool MemoryFileSystem::Exists(const std::string& path) {
  std::lock_guard lock(m_state->mutex);
  return m_state->files.count(UpperKey(path)) != 0;
}

std::string MemoryFileSystem::Contents(const std::string& path) {
  std::lock_guard lock(m_state->mutex);
  auto it = m_state->files.find(UpperKey(path));
  if (it == m_state->files.end()) return {};
  return std::string(it->second->bytes.begin(), it->second->bytes.end());
}

void MemoryFileSystem::FailWrites(int n, uint32_t partial) {
  std::lock_guard lock(m_state->mutex);
  m_state->fail_writes = n;
  m_state->fail_partial = partial;
}

// For example FailLocks(-1, code) answers code to every lock request until FailLocks is called
// again with 0.
void MemoryFileSystem::FailLocks(int n, uint32_t code) {
  std::lock_guard lock(m_state->mutex);
  m_state->fail_locks = n;
  m_state->fail_lock_code = code;
}

void MemoryFileSystem::LimitReads(uint32_t max_bytes) {
  std::lock_guard lock(m_state->mutex);
  m_state->read_limit = max_bytes;
}

// Total of all Sleep calls, so a test can check how long code waited without real waiting.
uint64_t MemoryFileSystem::slept_ms() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->slept;
}

}  // namespace tsl::files
