// The ASCII driver's text-file engine: lines as records, read forward and backward,
// appended and overwritten, the one-byte advisory lock and the driver options (portable).
// The driver entry (ascii_driver.cpp) wraps it with the shared state rules and dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/buffered_file.h"
#include "runtime/files/os_file.h"

namespace tsl::files {

inline constexpr size_t kMaxEndOfRecord = 16;
// The answer to a rewrite whose text is longer than the line it replaces ("Access Denied",
// as for any write the driver cannot complete).
inline constexpr int32_t kRecordDoesNotFit = 5;
// The largest read buffer FILEBUFFERS may ask for. Larger requests are cut to this size:
// a window beyond it gains nothing and would only exhaust memory.
inline constexpr uint32_t kMaxFileBuffer = 64u << 20;

class AsciiFile {
 public:
  // ascii_flags
  static constexpr uint8_t kHasRecord = 0x01;
  static constexpr uint8_t kShared = 0x02;
  static constexpr uint8_t kReadOnly = 0x04;
  static constexpr uint8_t kQuickScan = 0x08;
  static constexpr uint8_t kCtrlZIsData = 0x20;

  // Where the last positioning happened, which PREVIOUS starts from.
  enum class LastMove { kOther, kSetFile, kSequential };

  explicit AsciiFile(FileSystem& fs) : m_fs(&fs) {}
  ~AsciiFile();

  // The record the driver reads into and writes from; it must outlive the calls.
  void SetRecord(uint8_t* record, uint32_t length) {
    m_record = record;
    m_record_length = length;
  }

  // Opens an existing file with access mode m and resets clip, TAB, the buffer and quick
  // scan from the mode. Answers 0 or a file error code (5, 3, 45 or the system's code).
  int32_t Open(const std::string& path, uint32_t mode);
  // Writes back, flushes and closes. Answers 5 when pending changes could not be written
  // (the file is closed all the same).
  int32_t Close();
  bool is_open() const { return m_file != nullptr; }
  int32_t Flush();

  // Reads the record at 1-based position p (0 clears the current record and succeeds).
  int32_t ReadAt(uint64_t p);
  int32_t Next();
  int32_t Previous(LastMove last_move);
  void SetFile() { m_next = 1; }
  void SetPointer(uint64_t p) { m_next = p == 0 ? 1 : p; }

  // Appends the first n bytes of `bytes` (the record or a converted copy of it).
  int32_t Append(const uint8_t* bytes, uint32_t n);
  // Writes at 0-based offset o (PUT: the current record's offset). A line that starts
  // there is rewritten in place and never changes another line: a shorter text is padded
  // with blanks to the old line's length, a longer one is refused with kRecordDoesNotFit
  // and the file is left as it was. The old line's end (its end-of-record sequence, the
  // Ctrl-Z that ends the file, or nothing at the end of the data) stays. At or past the
  // end of the file the text and an end-of-record sequence are written as by an append;
  // n = 0 truncates the file at o.
  int32_t WriteAt(uint64_t o, const uint8_t* bytes, uint32_t n);

  // LOCKfile: waits while the system answers 32, for at most a few seconds (then 32 is the
  // answer); any other code is the answer at once.
  int32_t Lock();
  // LOCKfilesec: tries for up to `seconds`, one try a second; `on_failure` sees each code.
  int32_t LockSeconds(int32_t seconds, const std::function<void(uint32_t)>& on_failure);
  int32_t Unlock();

  // EOF: true when the byte at next cannot be read or is a Ctrl-Z that ends the file.
  bool AtEnd();
  // BYTES: the current line's bytes while a current record exists, otherwise the size.
  uint64_t Bytes() const { return (m_flags & kHasRecord) ? m_line_bytes : m_file_size; }
  // POINTERfile: current + 1 with a current record, otherwise 0.
  uint64_t Pointer() const { return (m_flags & kHasRecord) ? m_current + 1 : 0; }
  int32_t Empty();
  // Re-reads the size from the system (property 29511).
  int32_t ReadSize(uint64_t* size);

  // An option request ("TAB", "CLIP=OFF", "ENDOFRECORD=1,10", ...): blanks are removed and
  // the text upper-cased; answers the option's value before any change, or the empty
  // string for an unknown option. Never fails.
  std::string OptionRequest(std::string_view request);
  // Applies every "/"-separated item of a driver string as an option request.
  void ApplyDriverString(std::string_view driver_string);

  uint8_t flags() const { return m_flags; }
  bool has_record() const { return (m_flags & kHasRecord) != 0; }
  uint64_t current() const { return m_current; }
  uint64_t next() const { return m_next; }
  uint64_t file_size() const { return m_file_size; }
  uint32_t line_bytes() const { return m_line_bytes; }
  uint32_t buffer_size() const { return m_buffer_size; }
  uint8_t lock_count() const { return m_lock_count; }
  int32_t tab() const { return m_tab; }
  bool clip() const { return m_clip; }
  std::string_view end_of_record() const {
    return {reinterpret_cast<const char*>(m_eor), m_eor_length};
  }
  uint32_t open_mode() const { return m_mode; }
  BufferedFile* buffered() { return m_file.get(); }
  uint32_t os_error() const { return m_os_error; }

 private:
  int32_t ReadLine(uint64_t o);
  int32_t SkipRest(uint64_t o, uint32_t* skipped);
  int32_t MeasureLine(uint64_t o, uint32_t* text, uint32_t* end_bytes);
  int32_t Rewrite(uint64_t o, const uint8_t* bytes, uint32_t n);
  uint32_t Clipped(const uint8_t* bytes, uint32_t n) const;
  int32_t RefreshSize();
  int32_t Write(uint64_t o, bool append, const uint8_t* bytes, uint32_t n);
  int32_t TakeWriteLock();
  void DropWriteLock();
  int32_t ConfigureBuffer(uint32_t bytes);
  bool CtrlZEnds() const { return (m_flags & kCtrlZIsData) == 0; }
  bool QuickScan() const { return (m_flags & kQuickScan) != 0; }

  FileSystem* m_fs;
  std::unique_ptr<BufferedFile> m_file;
  uint8_t* m_record = nullptr;
  uint32_t m_record_length = 0;
  uint8_t m_flags = 0;
  uint8_t m_lock_count = 0;
  uint32_t m_mode = 0;
  uint64_t m_current = 0;
  uint64_t m_next = 1;
  uint32_t m_line_bytes = 0;
  uint64_t m_file_size = 0;
  uint32_t m_buffer_size = 0;
  uint8_t m_eor[kMaxEndOfRecord] = {13, 10};
  uint32_t m_eor_length = 2;
  int32_t m_tab = 8;
  bool m_tab_set = false;
  bool m_clip = true;
  bool m_ctrlz_probed = false;
  uint32_t m_os_error = 0;
  std::vector<uint8_t> m_line_out;  // a line and its end-of-record sequence, to write at once
};

// Maps an operating-system error of opening an existing file to the file error code.
int32_t MapOpenError(uint32_t os_code);

}  // namespace tsl::files
