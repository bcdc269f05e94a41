// The ASCII driver's text-file engine (portable).
#include "runtime/files/ascii_file.h"

#include "runtime/core/error_codes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

constexpr uint8_t kTab = 9;
// How long a write on a shared file keeps trying for the advisory lock before it gives up.
constexpr uint64_t kWriteLockPatienceMs = 1000;
constexpr uint32_t kLockRetryMs = 10;
// How long LOCK keeps trying while the system answers "sharing violation". That answer is
// meant to be passing (another handle in the middle of opening or closing the file); one
// that never goes away would otherwise hang the program, so after this LOCK gives up with
// 32 ("File Is Already Locked").
constexpr uint64_t kLockPatienceMs = 5000;

// Reads a signed decimal number at the start of text; anything else reads as 0. Saturates.
int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  return negative ? -value : value;
}

// The index of the first byte below 0x20 in d[0, n), or n. Every line read goes through
// here, so it looks at 16 bytes at a time where the processor can.
uint32_t FirstControlByte(const uint8_t* d, uint32_t n) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i highest = _mm_set1_epi8(0x1F);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // min(v, 0x1F) == v exactly for the bytes up to 0x1F.
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highest), v));
    if (hits != 0) return i + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < n; ++i)
    if (d[i] < 0x20) return i;
  return n;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

int32_t MapOpenError(uint32_t os_code) {
  switch (os_code) {
    case 0: return 0;
    case os_error::kSharingViolation: return ErrorNumber(kAccessDenied);
    case os_error::kBadNetName:
    case os_error::kBadNetPath:
    case os_error::kBadPathName: return ErrorNumber(kPathNotFound);
    case os_error::kInvalidName: return ErrorNumber(kInvalidFilename);
    default: return static_cast<int32_t>(os_code);
  }
}

AsciiFile::~AsciiFile() {
  if (m_file) m_file->Close();
}

int32_t AsciiFile::Open(const std::string& path, uint32_t mode) {
  std::unique_ptr<OsFile> os_file;
  const uint32_t e = m_fs->Open(path, OpenMode{mode}, &os_file);
  if (e != 0) {
    m_os_error = e;
    return MapOpenError(e);
  }
  m_file = std::make_unique<BufferedFile>(std::move(os_file), mode);
  m_mode = mode;
  m_lock_count = 0;
  m_ctrlz_probed = false;
  m_flags &= kCtrlZIsData;  // the Ctrl-Z setting belongs to the instance, not the open
  m_current = 0;
  m_next = 1;
  m_line_bytes = 0;
  if (m_file->Size(&m_file_size) != 0) {
    m_file->Close();
    m_file.reset();
    return ErrorNumber(kAccessDenied);
  }
  m_clip = true;
  m_tab = 8;
  const uint32_t base = (mode & 0x30) ? 1024 : 512;
  const uint64_t wanted = std::max<uint64_t>(base, uint64_t(m_record_length) * 2);
  // Quick scan (and with it caching) is on by default only when nobody else may write:
  // otherwise a kept window would hide their lines.
  const uint32_t sharing = mode & 0x70;
  if (sharing == 0x10 || sharing == 0x20) m_flags |= kQuickScan;
  m_file->SetCaching(QuickScan());
  const int32_t r = ConfigureBuffer(static_cast<uint32_t>(std::min<uint64_t>(wanted, kMaxFileBuffer)));
  if (r != 0) {
    m_file->Close();
    m_file.reset();
    return r;
  }
  // Access 3 is not a write access on the system either; treat it as read-only.
  if ((mode & 3) == 0 || (mode & 3) == 3) m_flags |= kReadOnly;
  if ((mode & 0xF0) == 0x40) m_flags |= kShared;
  return 0;
}

int32_t AsciiFile::Close() {
  if (!m_file) return 0;
  const uint32_t r = m_file->Close();
  m_os_error = m_file->os_error();
  m_file.reset();
  m_lock_count = 0;
  m_flags &= ~kHasRecord;
  return r ? 5 : 0;
}

int32_t AsciiFile::Flush() {
  if (!m_file) return 0;
  return m_file->Flush() ? 5 : 0;
}

int32_t AsciiFile::RefreshSize() {
  if (m_file->Size(&m_file_size) != 0) return ErrorNumber(kAccessDenied);
  return 0;
}

int32_t AsciiFile::ReadSize(uint64_t* size) {
  if (!m_file) return ErrorNumber(kFileNotOpen);
  if (RefreshSize() != 0) return ErrorNumber(kAccessDenied);
  *size = m_file_size;
  return 0;
}

int32_t AsciiFile::ReadAt(uint64_t p) {
  m_flags &= ~kHasRecord;
  if (p == 0) return 0;
  if ((m_flags & kShared) && !QuickScan() && RefreshSize() != 0) return ErrorNumber(kAccessDenied);
  if (p - 1 >= m_file_size) return ErrorNumber(kRecordNotAvailable);
  const uint64_t previous_current = m_current;
  m_current = p - 1;
  const int32_t r = ReadLine(m_current);
  if (r != 0) {
    m_current = previous_current;
    return r;
  }
  m_flags |= kHasRecord;
  return 0;
}

// line -> bytes up to the end-of-record sequence, cut to the record length; the rest of an
// overlong line is skipped so the next read starts at the following line. The record is
// blank-padded, and left blank when no line can be read.
int32_t AsciiFile::ReadLine(uint64_t o) {
  const uint32_t L = m_record_length;
  const uint32_t e = m_eor_length;
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  const uint32_t window = m_file->Window(o, L + e, &d, &valid);
  if (window == 0 && valid > 0 && !(d[0] == kCtrlZ && CtrlZEnds())) {
    // Fast path: the line ends within the record and holds no tab or Ctrl-Z.
    const uint32_t scan = std::min(valid, L);
    uint32_t at = scan;
    // With a control character starting the end-of-record sequence (as the default CR LF
    // does) one pass finds the first control character: when that starts the sequence no
    // tab or Ctrl-Z comes before it.
    if (m_eor[0] < 0x20 && m_eor[0] != kTab && m_eor[0] != kCtrlZ) {
      const uint32_t first = FirstControlByte(d, scan);
      if (first < scan && d[first] == m_eor[0] && first + e <= valid &&
          (e == 1 || (e == 2 ? d[first + 1] == m_eor[1]
                             : std::memcmp(d + first + 1, m_eor + 1, e - 1) == 0)))
        at = first;
    }
    if (at == scan) {
      if (const void* hit = std::memchr(d, m_eor[0], scan)) {
        const uint32_t h = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - d);
        if (h + e <= valid && std::memcmp(d + h, m_eor, e) == 0 &&
            std::memchr(d, kTab, h) == nullptr &&
            (!CtrlZEnds() || std::memchr(d, kCtrlZ, h) == nullptr))
          at = h;
      }
    }
    if (at < scan) {
      std::memcpy(m_record, d, at);
      std::memset(m_record + at, ' ', L - at);
      m_line_bytes = at + e;
      return 0;
    }
  }
  std::memset(m_record, ' ', L);
  if (window != 0) {
    m_os_error = m_file->os_error();
    return static_cast<int32_t>(window);
  }
  if (valid == 0) return ErrorNumber(kRecordNotAvailable);
  if (d[0] == kCtrlZ && CtrlZEnds()) return ErrorNumber(kRecordNotAvailable);

  uint32_t consumed = 0, filled = 0;
  bool ended = false;
  while (consumed < L && filled < L) {
    if (consumed >= valid) {  // the end of the data ends the line
      ended = true;
      break;
    }
    if (consumed + e <= valid && std::memcmp(d + consumed, m_eor, e) == 0) {
      consumed += e;
      ended = true;
      break;
    }
    const uint8_t b = d[consumed];
    if (b == kCtrlZ && CtrlZEnds()) break;  // not counted; the skip below takes it
    ++consumed;
    if (b != kTab) {
      m_record[filled++] = b;
      continue;
    }
    const int64_t t = m_tab;
    int64_t blanks = 0;
    if (t == 0) continue;
    if (t == -100) {
      m_record[filled++] = kTab;
      continue;
    }
    blanks = t > 0 ? t - (filled % t) : -t;
    filled += static_cast<uint32_t>(std::min<int64_t>(blanks, L - filled));  // already blank
  }
  m_line_bytes = consumed;
  if (!ended && m_current + m_line_bytes < m_file_size) {
    uint32_t skipped = 0;
    if (const int32_t r = SkipRest(o + consumed, &skipped); r != 0) return r;
    m_line_bytes += skipped;
  }
  return 0;
}

int32_t AsciiFile::SkipRest(uint64_t pos, uint32_t* skipped) {
  const uint32_t e = m_eor_length;
  const uint32_t need = m_record_length + e;
  for (;;) {
    const uint8_t* d = nullptr;
    uint32_t valid = 0;
    if (const uint32_t r = m_file->Window(pos, need, &d, &valid); r != 0) {
      m_os_error = m_file->os_error();
      return static_cast<int32_t>(r);
    }
    if (valid == 0) return 0;
    const bool more = pos + valid < m_file_size;
    uint32_t i = 0;
    for (; i < valid; ++i) {
      if (i + e > valid && more) break;  // reload so that a sequence is seen whole
      if (i + e <= valid && std::memcmp(d + i, m_eor, e) == 0) {
        *skipped += i + e;
        return 0;
      }
      if (d[i] == kCtrlZ && CtrlZEnds()) {
        *skipped += i + 1;
        return 0;
      }
    }
    *skipped += i;
    pos += i;
    if (!more || i == 0) return 0;
  }
}

int32_t AsciiFile::Next() {
  const int32_t r = ReadAt(m_next);
  m_next = m_current + m_line_bytes + 1;
  return r;
}

int32_t AsciiFile::Previous(LastMove last_move) {
  uint64_t s = 0;
  switch (last_move) {
    case LastMove::kSetFile:
      if ((m_flags & kShared) && !QuickScan() && RefreshSize() != 0)
        return ErrorNumber(kAccessDenied);
      s = m_file_size;
      // A Ctrl-Z that ends the file is where its lines end.
      if (s > 0 && CtrlZEnds()) {
        const uint8_t* d = nullptr;
        uint32_t valid = 0;
        if (const uint32_t r = m_file->Window(s - 1, 1, &d, &valid); r != 0) {
          m_os_error = m_file->os_error();
          return static_cast<int32_t>(r);
        }
        if (valid >= 1 && d[0] == kCtrlZ) --s;
      }
      break;
    case LastMove::kSequential:
      s = m_current;
      break;
    case LastMove::kOther:
      return Next();
  }
  if (s == 0) {
    m_flags &= ~kHasRecord;
    return ErrorNumber(kRecordNotAvailable);  // no record before the first
  }
  const uint32_t L = m_record_length;
  const uint32_t e = m_eor_length;
  // The search starts before the sequence that ends the previous line.
  int64_t f = static_cast<int64_t>(s) - e - 1;
  for (;;) {
    if (f < 0) {
      // A file that begins with an empty line: the line before is that first line.
      m_next = 1;
      break;
    }
    const int64_t ws = f >= L ? f - L : 0;
    const uint32_t k = static_cast<uint32_t>(f - ws) + e;
    const uint8_t* d = nullptr;
    uint32_t valid = 0;
    if (const uint32_t r = m_file->Window(static_cast<uint64_t>(ws), k, &d, &valid); r != 0) {
      m_os_error = m_file->os_error();
      return static_cast<int32_t>(r);
    }
    bool found = false;
    for (int64_t g = f; g >= ws; --g) {
      const uint64_t at = static_cast<uint64_t>(g - ws);
      if (at + e <= valid && std::memcmp(d + at, m_eor, e) == 0) {
        m_next = static_cast<uint64_t>(g) + e + 1;
        found = true;
        break;
      }
    }
    if (found) break;
    if (ws == 0) {
      m_next = 1;
      break;
    }
    f = ws - 1;
  }
  return Next();
}

int32_t AsciiFile::TakeWriteLock() {
  if (m_lock_count > 0) {
    ++m_lock_count;
    return 0;
  }
  // Another program appending to the same file holds the byte only for one write, so
  // waiting a little keeps both programs' lines.
  const uint64_t start = m_fs->NowMilliseconds();
  for (;;) {
    const uint32_t r = m_file->os_file()->LockByte(0);
    if (r == 0) break;
    if ((r != os_error::kLockViolation && r != os_error::kSharingViolation) ||
        m_fs->NowMilliseconds() - start >= kWriteLockPatienceMs) {
      m_os_error = r;
      return ErrorNumber(kAccessDenied);
    }
    m_fs->Sleep(kLockRetryMs);
  }
  ++m_lock_count;
  return 0;
}

void AsciiFile::DropWriteLock() { Unlock(); }

int32_t AsciiFile::Write(uint64_t o, bool append, const uint8_t* bytes, uint32_t n) {
  if (m_flags & kReadOnly) return ErrorNumber(kAccessDenied);
  const bool shared = (m_flags & kShared) != 0;
  if (shared && TakeWriteLock() != 0) return ErrorNumber(kAccessDenied);
  int32_t result = 0;
  do {
    uint64_t pos = o;
    if (append) {
      if (shared && !QuickScan() && RefreshSize() != 0) {
        result = 5;
        break;
      }
      pos = m_file_size;
      if (!m_ctrlz_probed) {
        m_ctrlz_probed = true;
        if (m_file_size > 0 && CtrlZEnds()) {
          const uint8_t* d = nullptr;
          uint32_t valid = 0;
          if (m_file->Window(m_file_size - 1, 1, &d, &valid) == 0 && valid >= 1 &&
              d[0] == kCtrlZ)
            pos = m_file_size - 1;  // write over the Ctrl-Z that ends the file
        }
      }
    }
    if (!append && n > 0) {
      // A write inside the file rewrites the line that starts there; a Ctrl-Z that ends
      // the file is the end, where the line is added as by an append.
      if (shared && !QuickScan() && RefreshSize() != 0) {
        result = 5;
        break;
      }
      if (pos < m_file_size) {
        const uint8_t* d = nullptr;
        uint32_t valid = 0;
        if (const uint32_t r = m_file->Window(pos, 1, &d, &valid); r != 0) {
          m_os_error = m_file->os_error();
          result = 5;
          break;
        }
        if (valid > 0 && !(d[0] == kCtrlZ && CtrlZEnds())) {
          result = Rewrite(pos, bytes, n);
          break;
        }
      }
    }
    if (m_file->Seek(pos) != 0) {
      result = 5;
      break;
    }
    m_current = pos;
    if (n == 0) {
      if (m_file->Truncate(pos) != 0) {
        result = 5;
        break;
      }
      m_file_size = pos;
      break;
    }
    n = Clipped(bytes, n);
    // The line and its end go out in one write: one system call for an uncached file, and
    // a reader never sees a line without its end for longer than that call.
    m_line_out.assign(bytes, bytes + n);
    m_line_out.insert(m_line_out.end(), m_eor, m_eor + m_eor_length);
    if (m_file->Write(m_line_out.data(), static_cast<uint32_t>(m_line_out.size())) != 0) {
      m_os_error = m_file->os_error();
      result = 5;
      break;
    }
    const uint64_t end = pos + n + m_eor_length;
    if (append || end > m_file_size) m_file_size = std::max(m_file_size, end);
    m_line_bytes = n + m_eor_length;
    m_flags |= kHasRecord;
  } while (false);
  if (shared) DropWriteLock();
  return result;
}

uint32_t AsciiFile::Clipped(const uint8_t* bytes, uint32_t n) const {
  if (!m_clip) return n;
  uint32_t trimmed = m_record_length;
  while (trimmed > 0 && bytes[trimmed - 1] == ' ') --trimmed;
  return std::min(n, trimmed);
}

// The line that starts at offset o: *text bytes, then its end of *end_bytes bytes (the
// end-of-record sequence, a Ctrl-Z that ends the file, or 0 at the end of the data).
int32_t AsciiFile::MeasureLine(uint64_t o, uint32_t* text, uint32_t* end_bytes) {
  uint32_t skipped = 0;
  if (const int32_t r = SkipRest(o, &skipped); r != 0) return r;
  *text = skipped;
  *end_bytes = 0;
  const uint32_t e = m_eor_length;
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  if (skipped >= e) {
    if (const uint32_t r = m_file->Window(o + skipped - e, e, &d, &valid); r != 0) {
      m_os_error = m_file->os_error();
      return static_cast<int32_t>(r);
    }
    if (valid >= e && std::memcmp(d, m_eor, e) == 0) {
      *text = skipped - e;
      *end_bytes = e;
      return 0;
    }
  }
  if (skipped >= 1 && CtrlZEnds()) {
    if (const uint32_t r = m_file->Window(o + skipped - 1, 1, &d, &valid); r != 0) {
      m_os_error = m_file->os_error();
      return static_cast<int32_t>(r);
    }
    if (valid >= 1 && d[0] == kCtrlZ) {
      *text = skipped - 1;
      *end_bytes = 1;
    }
  }
  return 0;
}

// Rewrites the line at o in place. Its text becomes the first n bytes, padded with blanks
// to the old text's length; its end and every other byte of the file stay. Text beyond the
// old length is refused unless it is only blanks (which the padding would give anyway, so
// CLIP=OFF rewrites a short line as well).
int32_t AsciiFile::Rewrite(uint64_t o, const uint8_t* bytes, uint32_t n) {
  n = Clipped(bytes, n);
  uint32_t text = 0, end_bytes = 0;
  if (MeasureLine(o, &text, &end_bytes) != 0) return ErrorNumber(kAccessDenied);
  if (n > text) {
    for (uint32_t i = text; i < n; ++i)
      if (bytes[i] != ' ') return kRecordDoesNotFit;
    n = text;
  }
  m_line_out.assign(bytes, bytes + n);
  m_line_out.resize(text, ' ');
  if (m_file->Seek(o) != 0) return ErrorNumber(kAccessDenied);
  if (!m_line_out.empty() &&
      m_file->Write(m_line_out.data(), static_cast<uint32_t>(m_line_out.size())) != 0) {
    m_os_error = m_file->os_error();
    return ErrorNumber(kAccessDenied);
  }
  m_current = o;
  m_line_bytes = text + end_bytes;
  m_flags |= kHasRecord;
  return 0;
}

int32_t AsciiFile::Append(const uint8_t* bytes, uint32_t n) { return Write(0, true, bytes, n); }

int32_t AsciiFile::WriteAt(uint64_t o, const uint8_t* bytes, uint32_t n) {
  return Write(o, false, bytes, n);
}

int32_t AsciiFile::Lock() {
  const uint64_t start = m_fs->NowMilliseconds();
  for (;;) {
    const uint32_t r = m_file->os_file()->LockByte(0);
    if (r == 0) break;
    if (r != os_error::kSharingViolation || m_fs->NowMilliseconds() - start >= kLockPatienceMs) {
      m_os_error = r;
      return static_cast<int32_t>(r);
    }
    m_fs->Sleep(kLockRetryMs);
  }
  ++m_lock_count;
  return 0;
}

int32_t AsciiFile::LockSeconds(int32_t seconds, const std::function<void(uint32_t)>& on_failure) {
  const uint64_t start = m_fs->NowMilliseconds();
  const uint64_t patience = uint64_t(std::max(seconds, 0)) * 1000;
  for (;;) {
    const uint32_t r = m_file->os_file()->LockByte(0);
    if (r == 0) {
      ++m_lock_count;
      return 0;
    }
    m_os_error = r;
    if (on_failure) on_failure(r);
    if (m_fs->NowMilliseconds() - start >= patience) return static_cast<int32_t>(r);
    m_fs->Sleep(1000);
  }
}

int32_t AsciiFile::Unlock() {
  if (m_lock_count == 0) return 0;
  if (--m_lock_count == 0 && m_file) m_file->os_file()->UnlockByte(0);
  return 0;
}

bool AsciiFile::AtEnd() {
  if (!m_file || m_next == 0) return true;
  const uint8_t* d = nullptr;
  uint32_t valid = 0;
  if (m_file->Window(m_next - 1, 1, &d, &valid) != 0 || valid == 0) return true;
  return d[0] == kCtrlZ && CtrlZEnds();
}

int32_t AsciiFile::Empty() {
  if (m_file->Truncate(0) != 0) return ErrorNumber(kAccessDenied);
  m_file_size = 0;
  m_flags &= ~kHasRecord;
  return 0;
}

int32_t AsciiFile::ConfigureBuffer(uint32_t bytes) {
  // The window always holds a whole record and the longest end-of-record sequence.
  const uint64_t floor = uint64_t(m_record_length) + kMaxEndOfRecord;
  uint64_t size = std::max<uint64_t>(std::min<uint64_t>(bytes, kMaxFileBuffer), floor);
  if (!m_file) {
    m_buffer_size = static_cast<uint32_t>(size);
    return 0;
  }
  for (;;) {
    const uint32_t r = m_file->SetBuffer(static_cast<uint32_t>(size));
    if (r == 0) break;
    // Pending changes could not be written: the old buffer stays.
    if (r == ErrorNumber(kAccessDenied)) return r;
    size /= 2;
    if (size <= 10 || size < floor) return ErrorNumber(kInsufficientMemory);
  }
  m_buffer_size = static_cast<uint32_t>(size);
  return 0;
}

std::string AsciiFile::OptionRequest(std::string_view request) {
  std::string text;
  for (char c : request) {
    if (c == ' ') continue;
    text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  auto value_of = [&](std::string_view name, std::string_view* value) {
    std::string_view rest = std::string_view(text).substr(name.size());
    if (rest.size() >= 2 && rest[0] == '=') {
      *value = rest.substr(1);
      return true;
    }
    return false;
  };
  std::string_view value;

  if (StartsWith(text, "FILEBUFFERS")) {
    std::string answer = std::to_string(m_buffer_size);
    if (value_of("FILEBUFFERS", &value)) {
      const int64_t n = LeadingNumber(value);
      if (n >= 0) {
        const uint64_t bytes = n >= 8388608 ? 4294967263ull : uint64_t(n) * 512;
        ConfigureBuffer(static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu)));
        if (m_file) m_file->SetCaching(QuickScan());
      }
    }
    return answer;
  }
  if (StartsWith(text, "QUICKSCAN")) {
    std::string answer = QuickScan() ? "ON" : "OFF";
    if (value_of("QUICKSCAN", &value)) {
      bool on = StartsWith(value, "ON");
      bool off = StartsWith(value, "OFF");
      if ((on || off) && on != QuickScan()) {
        // Pending changes go to the file before the window is rebuilt.
        if (!m_file || m_file->WriteBack() == 0) {
          if (on)
            m_flags |= kQuickScan;
          else
            m_flags &= ~kQuickScan;
          if (m_file) {
            m_file->SetCaching(on);
            ConfigureBuffer(m_buffer_size);
          }
        }
      }
    }
    return answer;
  }
  if (StartsWith(text, "CTRLZISEOF")) {
    std::string answer = CtrlZEnds() ? "ON" : "OFF";
    if (value_of("CTRLZISEOF", &value)) {
      if (StartsWith(value, "OFF"))
        m_flags |= kCtrlZIsData;
      else
        m_flags &= ~kCtrlZIsData;
    }
    return answer;
  }
  if (StartsWith(text, "CLIP")) {
    std::string answer = m_clip ? "ON" : "OFF";
    if (value_of("CLIP", &value)) {
      if (value == "ON") m_clip = true;
      if (value == "OFF") m_clip = false;
    }
    return answer;
  }
  if (StartsWith(text, "ENDOFRECORD")) {
    std::string answer(reinterpret_cast<const char*>(m_eor), m_eor_length);
    if (value_of("ENDOFRECORD", &value)) {
      uint8_t bytes[kMaxEndOfRecord];
      // count , byte , byte ... : 1 to 16 codes of 0 to 255, exactly count of them.
      std::vector<int64_t> numbers;
      bool well_formed = true;
      size_t i = 0;
      while (i <= value.size() && well_formed) {
        size_t j = value.find(',', i);
        if (j == std::string_view::npos) j = value.size();
        std::string_view part = value.substr(i, j - i);
        int64_t number = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size())
          well_formed = false;
        numbers.push_back(number);
        if (numbers.size() > kMaxEndOfRecord + 1) well_formed = false;
        i = j + 1;
      }
      if (well_formed && !numbers.empty() && numbers[0] >= 1 &&
          numbers[0] <= int64_t(kMaxEndOfRecord) &&
          numbers.size() == size_t(numbers[0]) + 1) {
        bool in_range = true;
        for (size_t k = 1; k < numbers.size(); ++k) {
          if (numbers[k] < 0 || numbers[k] > 255) in_range = false;
          bytes[k - 1] = static_cast<uint8_t>(numbers[k]);
        }
        if (in_range) {
          std::memcpy(m_eor, bytes, numbers.size() - 1);
          m_eor_length = static_cast<uint32_t>(numbers.size() - 1);
        }
      }
    }
    return answer;
  }
  if (StartsWith(text, "TAB")) {
    std::string answer = std::to_string(m_tab);
    if (value_of("TAB", &value)) {
      const int64_t n = LeadingNumber(value);
      m_tab = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
      m_tab_set = true;
    }
    return answer;
  }
  return {};
}

void AsciiFile::ApplyDriverString(std::string_view driver_string) {
  size_t slash = driver_string.find('/');
  while (slash != std::string_view::npos) {
    size_t end = driver_string.find('/', slash + 1);
    std::string_view item = driver_string.substr(
        slash + 1, end == std::string_view::npos ? std::string_view::npos : end - slash - 1);
    OptionRequest(item);
    slash = end;
  }
}

}  // namespace tsl::files
