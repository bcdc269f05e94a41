// The ASCII driver's window onto an open file: one buffer that serves reads and collects
// writes (portable). With caching on the window is reused while it covers a request and
// writes reach the system when the window moves, at Flush and at Close.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/files/os_file.h"

namespace tsl::files {

inline constexpr uint8_t kCtrlZ = 26;

class BufferedFile {
 public:
  // Buffer flags.
  static constexpr uint8_t kChanged = 0x01;
  static constexpr uint8_t kCaching = 0x02;
  static constexpr uint8_t kOwnsData = 0x04;
  static constexpr uint8_t kStale = 0x08;

  BufferedFile(std::unique_ptr<OsFile> file, uint32_t open_mode);
  // Closing does not write back: call Close() first, which reports a failure.
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Replaces the buffer by a zero-filled one of `capacity` bytes. Pending changes are
  // written back first; when that fails the old buffer stays and the answer is 5. Answers 8
  // when the memory cannot be had (the old buffer stays).
  uint32_t SetBuffer(uint32_t capacity);
  void SetCaching(bool on);
  bool caching() const { return (m_flags & kCaching) != 0; }
  uint32_t capacity() const { return m_capacity; }

  // A view of the file at offset o for k bytes. On success *data points at the byte at o
  // and *valid is how many bytes of the file follow in the buffer (fewer than k only at the
  // end of the file; the byte after them is a Ctrl-Z so the end of the file ends a line).
  // Answers 5 when pending changes cannot be written back, 8 when k exceeds the buffer,
  // or the system's error of the read.
  uint32_t Window(uint64_t o, uint32_t k, const uint8_t** data, uint32_t* valid);

  // Moves the cursor; with caching on inside the window only the cursor moves.
  uint32_t Seek(uint64_t o);
  uint64_t cursor() const { return m_window_start + m_window_offset; }
  // Writes k bytes at the cursor and advances it. Answers 5 on a failed or short write.
  uint32_t Write(const void* bytes, uint32_t k);
  // Writes a changed window at its start offset. On failure the window stays changed (no
  // data is dropped) and the answer is 5.
  uint32_t WriteBack();
  // Writes back, then sets the end of the file at o. The window restarts at 0, stale.
  uint32_t Truncate(uint64_t o);
  // The system's file size.
  uint32_t Size(uint64_t* size);
  // Writes back and flushes the system's buffers.
  uint32_t Flush();
  // Writes back, flushes and closes the handle; the handle is closed even when the write
  // back fails, and that failure is the answer.
  uint32_t Close();

  OsFile* os_file() { return m_file.get(); }
  uint32_t os_error() const { return m_os_error; }
  uint32_t open_mode() const { return m_open_mode; }
  bool has_changes() const { return (m_flags & kChanged) != 0; }

 private:
  uint32_t Fail(uint32_t os_code, uint32_t answer);

  std::unique_ptr<OsFile> m_file;
  uint32_t m_os_error = 0;
  uint32_t m_open_mode;
  uint64_t m_window_start = 0;
  uint32_t m_window_length = 0;
  uint32_t m_window_offset = 0;
  std::unique_ptr<uint8_t[]> m_data;  // capacity bytes, plus one for the end-of-data mark
  uint32_t m_capacity = 0;
  uint8_t m_flags = kOwnsData | kStale;
};

}  // namespace tsl::files
