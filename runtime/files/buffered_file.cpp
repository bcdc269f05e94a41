// The ASCII driver's buffered window onto a file (portable).
#include "runtime/files/buffered_file.h"

#include "runtime/core/error_codes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;


BufferedFile::BufferedFile(std::unique_ptr<OsFile> file, uint32_t open_mode)
    : m_file(std::move(file)), m_open_mode(open_mode) {}

BufferedFile::~BufferedFile() = default;

uint32_t BufferedFile::Fail(uint32_t os_code, uint32_t answer) {
  m_os_error = os_code;
  return answer;
}

uint32_t BufferedFile::SetBuffer(uint32_t capacity) {
  if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
  // One byte more than the capacity holds the end-of-data mark.
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size_t(capacity) + 1]());
  if (!fresh) return ErrorNumber(kInsufficientMemory);
  m_data = std::move(fresh);
  m_capacity = capacity;
  m_window_start = cursor();
  m_window_length = 0;
  m_window_offset = 0;
  m_flags |= kStale;
  return 0;
}

void BufferedFile::SetCaching(bool on) {
  if (on)
    m_flags |= kCaching;
  else
    m_flags &= ~kCaching;
}

uint32_t BufferedFile::Window(uint64_t o, uint32_t k, const uint8_t** data, uint32_t* valid) {
  const bool covered = caching() && !(m_flags & kStale) && o >= m_window_start &&
                       o + k <= m_window_start + m_window_length;
  if (!covered) {
    if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
    if (!m_data || k > m_capacity) return ErrorNumber(kInsufficientMemory);
    // A read may come back short before the end of the file (pipes, network files);
    // only a read of nothing marks the end.
    uint32_t got = 0;
    while (got < capacity()) {
      uint32_t part = 0;
      const uint32_t e = m_file->Read(o + got, m_data.get() + got, capacity() - got, &part);
      if (e != 0) {
        m_flags |= kStale;
        return Fail(e, e);
      }
      if (part == 0) break;
      got += part;
    }
    m_window_start = o;
    m_window_length = got;
    m_window_offset = 0;
    m_flags &= ~kStale;
  }
  const uint32_t at = static_cast<uint32_t>(o - m_window_start);
  // The end of the data is marked with a Ctrl-Z in the spare byte past the capacity, or in
  // the buffer itself when the read came up short.
  m_data.get()[m_window_length] = kCtrlZ;
  *data = m_data.get() + at;
  *valid = m_window_length - at;
  m_window_offset = at;
  return 0;
}

uint32_t BufferedFile::Seek(uint64_t o) {
  if (caching() && !(m_flags & kStale) && o >= m_window_start &&
      o <= m_window_start + m_window_length) {
    m_window_offset = static_cast<uint32_t>(o - m_window_start);
    return 0;
  }
  if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
  m_window_start = o;
  m_window_length = 0;
  m_window_offset = 0;
  m_flags |= kStale;
  return 0;
}

uint32_t BufferedFile::Write(const void* bytes, uint32_t k) {
  if (k == 0) return 0;
  if (!caching() || !m_data || k > capacity()) {
    const uint64_t at = cursor();
    if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
    uint32_t written = 0;
    const uint32_t e = m_file->Write(at, bytes, k, &written);
    // The window no longer matches the file; it restarts after the bytes written.
    m_window_start = at + written;
    m_window_length = 0;
    m_window_offset = 0;
    m_flags |= kStale;
    if (e != 0 || written != k) return Fail(e ? e : 29, 5);
    return 0;
  }
  if (m_flags & kStale) {
    // An empty stale window restarts at the cursor and becomes the write window.
    m_window_start = cursor();
    m_window_length = 0;
    m_window_offset = 0;
    m_flags &= ~kStale;
  }
  if (size_t(m_window_offset) + k > m_capacity) {
    const uint64_t at = cursor();
    if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
    m_window_start = at;
    m_window_length = 0;
    m_window_offset = 0;
  }
  std::memcpy(m_data.get() + m_window_offset, bytes, k);
  m_window_offset += k;
  m_window_length = std::max(m_window_length, m_window_offset);
  m_flags |= kChanged;
  return 0;
}

uint32_t BufferedFile::WriteBack() {
  if (!(m_flags & kChanged)) return 0;
  uint32_t written = 0;
  const uint32_t e = m_file->Write(m_window_start, m_data.get(), m_window_length, &written);
  if (e != 0 || written != m_window_length) return Fail(e ? e : 29, 5);
  // The window now matches the file and may keep serving reads.
  m_flags &= ~kChanged;
  return 0;
}

uint32_t BufferedFile::Truncate(uint64_t o) {
  if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
  const uint32_t e = m_file->Truncate(o);
  m_window_start = 0;
  m_window_length = 0;
  m_window_offset = 0;
  m_flags |= kStale;
  m_flags &= ~kChanged;
  if (e != 0) return Fail(e, 5);
  // The cursor stays where the file now ends.
  return Seek(o);
}

uint32_t BufferedFile::Size(uint64_t* size) {
  const uint32_t e = m_file->Size(size);
  if (e != 0) return Fail(e, 5);
  // Unwritten bytes past the system's end count as part of the file.
  if (m_flags & kChanged) *size = std::max<uint64_t>(*size, m_window_start + m_window_length);
  return 0;
}

uint32_t BufferedFile::Flush() {
  if (WriteBack() != 0) return ErrorNumber(kAccessDenied);
  const uint32_t e = m_file->Flush();
  if (e != 0) return Fail(e, 5);
  return 0;
}

uint32_t BufferedFile::Close() {
  uint32_t result = WriteBack();
  if (m_file) {
    const uint32_t e = m_file->Flush();
    if (e != 0 && result == 0) result = Fail(e, 5);
    m_file.reset();
  }
  return result;
}

}  // namespace tsl::files
