// The driver trace log: settings, shared log files, line assembly, operation lines and the
// declaration and record dumps (portable).
#include "runtime/files/trace_log.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "runtime/core/unaligned.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/error_port.h"
#include "runtime/files/files_platform.h"
#include "runtime/files/opcodes.h"
#include "runtime/core/record_layout.h"
#include "runtime/format/format.h"
#include "runtime/core/ascii_case.h"

namespace tsl::files {

namespace {

// How long a write waits for another program's write to the same log to finish. A lock
// held longer than that is stale (its holder hangs); the line is written all the same.
constexpr uint64_t kAppendLockPatienceMs = 1000;
// Retrying every 10 ms gives about a hundred tries within the patience.
constexpr uint32_t kAppendLockRetryMs = 10;

}  // namespace

// One open log in this process, shared by every TraceLog whose log name matches once upper-cased;
// the mutex keeps their writes apart, file is empty when the open failed, and debug sends lines to
// debug output.
class SharedLog {
 public:
  std::mutex mutex;
  std::unique_ptr<OsFile> file;
  FileSystem* fs = nullptr;
  bool debug = false;

  // Appends bytes at the end of the file (under the caller's lock). The in-process lock
  // keeps this program's threads apart; other programs writing to the same log are kept
  // apart by byte 0's lock, held from reading the size to the end of the write, as the
  // ASCII driver does for shared appends. Without it two programs could both write at the
  // size they read, one line over the other.
  void Append(std::string_view bytes) {
    if (debug || !file) return;
    bool locked = false;
    const uint64_t start = fs->NowMilliseconds();
    // Only a lock or sharing violation is retried; any other error, or running out of patience,
    // goes on to write without the lock.
    for (;;) {
      const uint32_t r = file->LockByte(0);
      if (r == 0) {
        locked = true;
        break;
      }
      if ((r != os_error::kLockViolation && r != os_error::kSharingViolation) ||
          fs->NowMilliseconds() - start >= kAppendLockPatienceMs)
        break;
      fs->Sleep(kAppendLockRetryMs);
    }
    uint64_t size = 0;
    // The write starts at the size read while the lock is held and a partial write carries on from
    // where it stopped; an error or a zero-byte write ends the append and the rest is lost.
    if (file->Size(&size) == 0) {
      size_t done = 0;
      while (done < bytes.size()) {
        uint32_t written = 0;
        const uint32_t r = file->Write(size + done, bytes.data() + done,
                                       static_cast<uint32_t>(bytes.size() - done), &written);
        if (r != 0 || written == 0) break;
        done += written;
      }
    }
    // Unlocks only a lock it took, so a write made after giving up leaves the other holder's lock
    // alone.
    if (locked) file->UnlockByte(0);
  }
};

namespace {

constexpr const char* kVersionLine = "Version: 10.0.12567";
// Names from settings, items or SwitchTo are cut to this many characters.
constexpr size_t kMaxLogName = 260;

// Sink set by SetDebugOutput; while null, lines go to the platform's debug output.
std::atomic<DebugOutput> g_debug_output{nullptr};

void Debug(std::string_view line) {
  if (DebugOutput out = g_debug_output.load()) {
    out(line);
    return;
  }
  platform::DebugOutput(line);
}

std::mutex g_logs_mutex;
// Open logs by upper-cased name, held weakly so a log closes when its last TraceLog lets go; an
// expired entry stays until the next OpenLog of that name replaces it. Guarded by g_logs_mutex.
std::map<std::string, std::weak_ptr<SharedLog>>& Logs() {
  static std::map<std::string, std::weak_ptr<SharedLog>> logs;
  return logs;
}

std::mutex g_dumped_mutex;
// Addresses of file blocks whose declaration has been dumped, so each block's declaration is
// written once however many instances trace it.
std::set<const void*>& Dumped() {
  static std::set<const void*> dumped;
  return dumped;
}

// A number in the log's hexadecimal form: "0", upper-case digits, "H".
std::string Hex(uint64_t value) {
  char buffer[32];
  // For example 255 gives "0FFH" and 0 gives "00H".
  std::snprintf(buffer, sizeof buffer, "0%llXH", static_cast<unsigned long long>(value));
  return buffer;
}

// Pads with blanks to the column, or adds one blank when the text already reaches it, so a label
// never runs into what follows: FillTo("KEYA", 38) is 38 characters long.
std::string FillTo(std::string text, size_t column) {
  if (text.size() >= column)
    text += ' ';
  else
    text.append(column - text.size(), ' ');
  return text;
}

// Driver-string trace items: "/NAME" or "/NAME=value"; a quoted value (single or double
// quotes, doubled inside) may hold "/".
struct TraceItems {
  bool allow_details = false;
  bool has_log_file = false;
  std::string log_file;
  // Text from a "[...]" suffix on the LOGFILE value, written as the log's first traced line.
  std::string first_line;
};

// Only ALLOWDETAILS and LOGFILE are kept from the items; a later LOGFILE replaces an earlier one.
TraceItems ParseTraceItems(std::string_view s) {
  TraceItems items;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    if (s[i] != '/') {
      // Not an item: skip to the next "/" outside quotes.
      char quote = 0;
      for (; i < s.size(); ++i) {
        if (quote) {
          if (s[i] == quote) quote = 0;
        } else if (s[i] == '\'' || s[i] == '"') {
          quote = s[i];
        } else if (s[i] == '/') {
          break;
        }
      }
      continue;
    }
    ++i;
    size_t name_start = i;
    while (i < s.size() && s[i] != '=' && s[i] != '/') ++i;
    // Names are compared upper-cased with trailing blanks cut, so "/logfile" and "/LOGFILE "
    // match.
    std::string name = core::UpperAscii(s.substr(name_start, i - name_start));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string value;
    bool has_value = false;
    if (i < s.size() && s[i] == '=') {
      has_value = true;
      ++i;
      while (i < s.size() && s[i] == ' ') ++i;
      // A quoted value runs to the matching quote, a doubled quote standing for one; anything
      // between the closing quote and the next "/" is dropped.
      if (i < s.size() && (s[i] == '\'' || s[i] == '"')) {
        const char quote = s[i++];
        while (i < s.size()) {
          if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
              value += quote;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          value += s[i++];
        }
        while (i < s.size() && s[i] != '/') ++i;
      } else {
        // An unquoted value runs to the next "/" and loses its trailing blanks.
        size_t start = i;
        while (i < s.size() && s[i] != '/') ++i;
        value = std::string(s.substr(start, i - start));
        while (!value.empty() && value.back() == ' ') value.pop_back();
      }
    }
    if (name == "ALLOWDETAILS") items.allow_details = true;
    // A LOGFILE item with no value or an empty one is ignored.
    if (name == "LOGFILE" && has_value && !value.empty()) {
      items.has_log_file = true;
      // A value ending in "]" is split at its last "[": "C:\TEMP\T.LOG[start]" gives the log name
      // "C:\TEMP\T.LOG" and the first line "start".
      if (value.back() == ']') {
        const size_t open = value.rfind('[');
        if (open != std::string::npos) {
          items.first_line = value.substr(open + 1, value.size() - open - 2);
          value.erase(open);
        }
      }
      items.log_file = value.substr(0, kMaxLogName);
    }
  }
  return items;
}

}  // namespace

// Returns the sink that was in place, so a caller can put it back.
DebugOutput SetDebugOutput(DebugOutput output) { return g_debug_output.exchange(output); }

// Builds "0<process in hex>H(<thread>) HH:MM:SS.mmm "; the milliseconds come from the same clock
// reading as the local time.
std::string TraceLog::Prefix() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  {
    // localtime returns a shared buffer, so calls are serialized and the result copied out; if it
    // fails the fields stay zero.
    static std::mutex time_mutex;
    std::lock_guard lock(time_mutex);
    if (const std::tm* p = std::localtime(&t)) local = *p;
  }
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%s(%u) %02d:%02d:%02d.%03d ",
                Hex(platform::ProcessId()).c_str(), platform::ThreadNumber(), local.tm_hour,
                local.tm_min, local.tm_sec, ms);
  return buffer;
}

// Profile, Flush and TraceFile come from the driver's settings with 0, 0 and the driver name plus
// ".LOG" as defaults; a LOGFILE item replaces the name and turns tracing on whatever Profile says.
std::unique_ptr<TraceLog> TraceLog::Open(const DriverInstance& instance, FileSystem& fs) {
  std::unique_ptr<TraceLog> log(new TraceLog(fs));
  const std::string& driver = instance.driver_name;
  log->m_settings_name = driver;
  log->m_profile = ReadNumberSetting(fs, driver, "Profile", 0) != 0;
  log->m_flush = ReadNumberSetting(fs, driver, "Flush", 0) != 0;
  log->m_details = false;
  log->m_log_name = ReadTextSetting(fs, driver, "TraceFile", driver + ".LOG").substr(0, kMaxLogName);
  const TraceItems items = ParseTraceItems(instance.driver_string);
  if (items.has_log_file) {
    log->m_log_name = items.log_file;
    log->m_profile = true;
  }
  const bool encrypted = (instance.attributes & (attr::kEncrypt >> 1)) != 0;
  if (!encrypted || items.allow_details)
    log->m_details = ReadNumberSetting(fs, driver, "Details", 0) != 0;
  // The log is opened only while tracing is on, and a "[...]" first line follows the version line
  // of a new log.
  if (log->m_profile) {
    log->OpenLog();
    if (!items.first_line.empty()) log->Line(items.first_line);
  }
  return log;
}

TraceLog::~TraceLog() { CloseLog(); }

// Attaches this TraceLog to the open log of the same name or opens it; the name "DEBUG:" gets a
// log with no file whose lines go to debug output.
void TraceLog::OpenLog() {
  if (m_log || m_log_name.empty()) return;
  const std::string key = core::UpperAscii(m_log_name);
  std::lock_guard lock(g_logs_mutex);
  if (auto existing = Logs()[key].lock()) {
    m_log = existing;
    return;
  }
  auto log = std::make_shared<SharedLog>();
  log->fs = m_fs;
  if (key == "DEBUG:") {
    log->debug = true;
  } else {
    // One open that creates a missing log: creating it separately (replacing whatever is
    // there) could wipe the lines of another program that created it a moment before.
    // A log that cannot be opened leaves lines assembled and dropped.
    if (m_fs->Open(m_log_name, OpenMode{0x41, true}, &log->file) != 0) {
      log->file.reset();
      // A failed log is attached but not recorded in Logs, so the next TraceLog of that name tries
      // the open again.
      m_log = log;
      return;
    }
    // Only the first opener in this process writes the version line; in a log another program
    // already wrote to, it follows that program's lines.
    log->Append(std::string(kVersionLine) + "\r\n");
  }
  Logs()[key] = log;
  m_log = log;
}

void TraceLog::CloseLog() {
  if (!m_log) return;
  std::lock_guard lock(g_logs_mutex);
  // Dropping the reference under g_logs_mutex keeps it from overlapping an OpenLog lookup of the
  // same name.
  m_log.reset();  // the last reference closes the file
}

// An empty name turns tracing off; any other closes the current log and opens the new one with
// tracing on.
void TraceLog::SwitchTo(std::string_view name) {
  CloseLog();
  if (name.empty()) {
    m_profile = false;
    return;
  }
  m_log_name = std::string(name.substr(0, kMaxLogName));
  m_profile = true;
  OpenLog();
}

// Builds the current line in m_line, starting with Prefix; bytes 32 to 126 and 192 to 254 are kept
// and any other byte is shown in hex, so a carriage return becomes "<0DH>" and 255 "<0FFH>".
void TraceLog::Text(std::string_view text, bool end_of_line) {
  // A log dropped by CloseLog is opened again on demand while tracing stays on.
  if (m_profile && !m_log) OpenLog();
  if (m_at_line_start) {
    m_line = Prefix();
    m_line_written = 0;
    m_at_line_start = false;
  }
  for (unsigned char c : text) {
    if ((c >= 32 && c <= 126) || (c >= 192 && c <= 254)) {
      m_line += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "<0%XH>", c);
      m_line += buffer;
    }
  }
  // With Flush on, each piece is appended at once and m_line_written records how much reached the
  // file, so the end of the line appends only the rest and the CRLF.
  if (m_flush && m_log && !m_log->debug) {
    std::lock_guard lock(m_log->mutex);
    m_log->Append(std::string_view(m_line).substr(m_line_written));
    m_line_written = m_line.size();
  }
  if (!end_of_line) return;
  if (m_log) {
    std::lock_guard lock(m_log->mutex);
    // A debug log gets the whole line at its end, without CRLF; with no log attached the line is
    // built and dropped.
    if (m_log->debug)
      Debug(m_line);
    else
      m_log->Append(std::string(std::string_view(m_line).substr(m_line_written)) + "\r\n");
  }
  m_line.clear();
  m_line_written = 0;
  m_at_line_start = true;
}

void TraceLog::Operation(const DriverInstance& instance, const KeyBlock* key, Opcode op,
                         int32_t error, uint64_t start_ms) {
  // Nothing is traced while tracing is off or for an instance with no name.
  if (!m_profile || instance.name.empty()) return;
  const FileBlock* block = instance.file;
  // With details on, a block's declaration is dumped before its first traced operation.
  if (m_details && block) {
    bool first = false;
    {
      std::lock_guard lock(g_dumped_mutex);
      first = Dumped().insert(block).second;
    }
    if (first) DumpDeclaration(instance);
  }
  std::string line(OpcodeName(op));
  line += "(" + instance.name + ":" + Hex(reinterpret_cast<uintptr_t>(block));
  if (key) {
    // The key's name, or its label when the name is empty, with its 1-based position among the
    // block's keys, or 0 when it is not among them.
    std::string key_name = PlainText(key->name);
    if (key_name.empty()) key_name = PlainText(key->label);
    int key_number = 0;
    if (block && block->keys)
      for (uint8_t i = 0; i < block->key_count; ++i)
        if (block->keys[i] == key) key_number = i + 1;
    line += "," + key_name + "[" + std::to_string(key_number) + "]";
  }
  line += ") ";
  // Only positive error numbers show: 90 uses the whole FileErrorText, 1011 uses errors::Text, and
  // any other the text for that number after "Error: ".
  if (error > 0) {
    if (error == 90)
      line += errors::FileErrorText();
    else
      line += "Error: " + (error == 1011 ? errors::Text() : errors::TextFor(error)) + " ";
  }
  // Shown in seconds with two places, truncated: 1234 ms reads "1.23", and kNotTimed gives 0.00.
  const uint64_t elapsed = start_ms == kNotTimed ? 0 : m_fs->NowMilliseconds() - start_ms;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " Time Taken:%ld.%02ld secs",
                static_cast<long>(elapsed / 1000), static_cast<long>((elapsed % 1000) / 10));
  line += buffer;
  Line(line);
  // A record dump follows only when the operation's row has the record trace form, as NEXT's does.
  if (m_details && RowOf(op).trace == TraceForm::kRecord) DumpRecord(instance);
}

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Day in the low byte, month in the next, year in the high 16 bits: 2024 << 16 | 3 << 8 | 5 is "05
// Mar 2024 (132645637)". A day of 0 or over 31, or a month outside 1 to 12, prints as invalid; the
// year is not checked.
std::string DateText(int32_t raw) {
  const uint32_t u = static_cast<uint32_t>(raw);
  const int day = u & 0xFF, month = (u >> 8) & 0xFF, year = static_cast<int>(u >> 16);
  char buffer[80];
  if (day == 0 || day > 31 || month == 0 || month > 12)
    std::snprintf(buffer, sizeof buffer, "Invalid date (%ld)", static_cast<long>(raw));
  else
    std::snprintf(buffer, sizeof buffer, "%02d %s %d (%ld)", day, kMonths[month - 1], year,
                  static_cast<long>(raw));
  return buffer;
}

// Hundredths, seconds, minutes and hours from the low byte up; hours of 24 or more, or minutes or
// seconds of 60 or more, print as invalid, while the hundredths byte is printed as it stands.
std::string TimeText(int32_t raw) {
  const uint32_t u = static_cast<uint32_t>(raw);
  const int hundredths = u & 0xFF, seconds = (u >> 8) & 0xFF, minutes = (u >> 16) & 0xFF,
            hours = static_cast<int>(u >> 24);
  char buffer[80];
  if (seconds >= 60 || minutes >= 60 || hours >= 24)
    std::snprintf(buffer, sizeof buffer, "Invalid time (%ld)", static_cast<long>(raw));
  else
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%02d (%ld)", hours, minutes, seconds,
                  hundredths, static_cast<long>(raw));
  return buffer;
}

// A packed decimal of `size` bytes with `places` decimal places, sign in the last nibble
// (DECIMAL) or, for PDECIMAL, the same layout; printed as plain digits.
std::string DecimalText(const uint8_t* p, int32_t size, int32_t places) {
  std::string digits;
  for (int32_t i = 0; i < size; ++i) {
    // Each byte gives two digits, high nibble first, except that the last byte's low nibble is
    // left out; a nibble above 9 prints as 9.
    digits += static_cast<char>('0' + std::min(p[i] >> 4, 9));
    if (i + 1 < size) digits += static_cast<char>('0' + std::min(p[i] & 0xF, 9));
  }
  const bool negative = size > 0 && (p[size - 1] & 0xF) != 0;
  // The point goes that many digits from the end: bytes 01 23 40 with 2 places give "012.34", then
  // "12.34" once leading zeros go.
  if (places > 0 && size_t(places) < digits.size())
    digits.insert(digits.size() - size_t(places), ".");
  // Leading zeros are removed, but one stays before the point, so "00.50" becomes "0.50".
  size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0' && digits[lead + 1] != '.') ++lead;
  digits.erase(0, lead);
  return (negative ? "-" : "") + digits;
}

// A layout's picture with its "@" (layouts may store it with or without).
std::string PictureText(std::string_view picture) {
  // "S4" and "@S4" both give "@S4".
  if (!picture.empty() && picture[0] == '@') return std::string(picture);
  return "@" + std::string(picture);
}

}  // namespace

// Memos come first, then one line per field that fits in the record; nothing is written without a
// block or a record buffer.
void TraceLog::DumpRecord(const DriverInstance& instance) {
  const FileBlock* block = instance.file;
  if (!block || !block->record) return;
  for (uint8_t m = 0; m < block->blob_count && block->blobs; ++m) {
    const BlobBlock* b = block->blobs[m];
    if (!b) continue;
    Line("  " + PlainText(b->label));
    std::string contents = instance.MemoContents(m + 1);
    const char pad = (b->flags & 0x02) ? '\0' : ' ';  // BINARY memos end in zero bytes
    while (!contents.empty() && contents.back() == pad) contents.pop_back();
    // An empty or all-pad memo shows only its label.
    if (contents.empty()) continue;
    // Sixteen bytes per row in hex, padded with blanks so that "|" lines up on a short last row,
    // then the same bytes with unprintable ones as ".".
    for (size_t at = 0; at < contents.size(); at += 16) {
      std::string hex = "  ", chars;
      for (size_t k = at; k < at + 16; ++k) {
        if (k < contents.size()) {
          const unsigned char c = static_cast<unsigned char>(contents[k]);
          char b2[8];
          std::snprintf(b2, sizeof b2, "%02X ", c);
          hex += b2;
          chars += (c < 32 || c > 126) ? '.' : static_cast<char>(c);
        } else {
          hex += "   ";
        }
      }
      Line(hex + " | " + chars);
    }
    Line("");
  }
  const core::DecodedLayout decoded = core::DecodeLayout(block->layout);
  for (int32_t i = 1; i <= decoded.EntryCount(); ++i) {
    const core::LayoutEntry& e = *decoded.Entry(i);
    // Groups print nothing themselves; their members are dumped one by one.
    if (e.type == static_cast<uint8_t>(core::TypeCode::kGroup)) continue;
    // A field reaching past record_length is skipped; the sum is taken in 64 bits so a large
    // offset cannot wrap.
    if (uint64_t(e.offset) + e.TotalSize() > block->record_length) continue;
    const uint8_t* p = block->record + e.offset;
    std::string value;
    switch (static_cast<core::TypeCode>(e.type)) {
      case core::TypeCode::kByte: { char b[8]; std::snprintf(b, sizeof b, "%02XH", p[0]); value = b; break; }
      case core::TypeCode::kShort: value = std::to_string(core::LoadAs<int16_t>(p)); break;
      case core::TypeCode::kUshort: value = std::to_string(core::LoadAs<uint16_t>(p)); break;
      case core::TypeCode::kLong: value = std::to_string(core::LoadAs<int32_t>(p)); break;
      case core::TypeCode::kUlong: value = std::to_string(core::LoadAs<uint32_t>(p)); break;
      case core::TypeCode::kDate: value = DateText(core::LoadAs<int32_t>(p)); break;
      case core::TypeCode::kTime: value = TimeText(core::LoadAs<int32_t>(p)); break;
      case core::TypeCode::kSreal: { char b[40]; std::snprintf(b, sizeof b, "%.7g", core::LoadAs<float>(p)); value = b; break; }
      case core::TypeCode::kReal:
      case core::TypeCode::kBfloat8: { char b[40]; std::snprintf(b, sizeof b, "%.15g", core::LoadAs<double>(p)); value = b; break; }
      case core::TypeCode::kDecimal:
      case core::TypeCode::kPdecimal: value = DecimalText(p, e.size, e.places); break;
      case core::TypeCode::kString:
      case core::TypeCode::kCstring:
      case core::TypeCode::kPstring: {
        // Strings that IsDateTimeString accepts show a date from their first four bytes and a time
        // from the next four.
        if (IsDateTimeString(decoded, i)) {
          value = DateText(core::LoadAs<int32_t>(p)) + " " + TimeText(core::LoadAs<int32_t>(p + 4));
          break;
        }
        std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(e.size));
        if (e.type == static_cast<uint8_t>(core::TypeCode::kCstring)) text = text.substr(0, text.find('\0'));
        // A PSTRING's first byte is its length, capped at its size minus one.
        if (e.type == static_cast<uint8_t>(core::TypeCode::kPstring) && e.size > 0)
          text = std::string(reinterpret_cast<const char*>(p) + 1,
                             std::min<size_t>(p[0], size_t(e.size) - 1));
        // The picture's output is used when it is not empty: "ABCDEF" through @S4 shows as 'ABCD'.
        if (!e.picture.empty()) {
          const std::string shown = format::FormatValue(text, PictureText(e.picture));
          if (!shown.empty()) text = shown;
        }
        // Cut to 255 characters and stripped of trailing blanks before quoting.
        text = text.substr(0, 255);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        value = "'" + text + "'";
        break;
      }
      // Types not listed here get no line.
      default: continue;
    }
    // The label after one blank, padded to column 36, then ": " and the value.
    Line(FillTo(" " + std::string(e.label), 36) + ": " + value);
  }
  Line("");
}

// Writes the block as a declaration: the FILE line, the keys, memos and blobs, then the RECORD
// with its nested groups, closed by END lines.
void TraceLog::DumpDeclaration(const DriverInstance& instance) {
  const FileBlock* block = instance.file;
  if (!block) return;
  std::string line = FillTo(instance.name, 36) + "FILE,DRIVER('" + instance.driver_name;
  if (!instance.driver_string.empty()) line += "','" + instance.driver_string;
  line += "')";
  // Only asterisks are written for an owner, never its value.
  if (!instance.owner.empty()) line += ",OWNER(******)";
  line += ",NAME('" + instance.name + "')";
  if (block->attributes & attr::kCreate) line += ",CREATE";
  if (block->attributes & attr::kEncrypt) line += ",ENCRYPT";
  if (block->attributes & attr::kReclaim) line += ",RECLAIM";
  if (block->attributes & attr::kThread) line += ",THREAD";
  Line(line);
  const core::DecodedLayout decoded = core::DecodeLayout(block->layout);
  // Descending components carry negative entry numbers, so the label is looked up by the absolute
  // value.
  auto field_label = [&](int32_t n) {
    const core::LayoutEntry* e = decoded.Entry(n < 0 ? -n : n);
    return e ? std::string(e->label) : std::string();
  };
  for (uint8_t k = 0; k < block->key_count && block->keys; ++k) {
    const KeyBlock* key = block->keys[k];
    if (!key) continue;
    std::string entry = FillTo(PlainText(key->label), 38);
    // Attribute 0x4000 gives INDEX, otherwise KEY; components 1 and -6 print as "+" and "-" before
    // the labels of entries 1 and 6.
    entry += (key->attributes & 0x4000) ? "INDEX(" : "KEY(";
    for (uint8_t c = 0; c < key->component_count && key->components; ++c) {
      const int32_t n = key->components[c];
      entry += (c ? "," : "") + std::string(n < 0 ? "-" : "+") + field_label(n);
    }
    entry += ")";
    if (key->attributes & 0x0001) entry += ",DUP";
    if (key->attributes & 0x0002) entry += ",OPT";
    if (key->attributes & 0x0004) entry += ",NOCASE";
    if (key->attributes & 0x0010) entry += ",PRIMARY";
    if (const std::string name = PlainText(key->name); !name.empty())
      entry += ",NAME('" + name + "')";
    Line(entry);
  }
  for (uint8_t m = 0; m < block->blob_count && block->blobs; ++m) {
    const BlobBlock* b = block->blobs[m];
    if (!b) continue;
    std::string entry = FillTo(PlainText(b->label), 38);
    // Flag 0x04 gives BLOB with no size, otherwise MEMO with its size; a name in
    // instance.blob_names, keyed by the 1-based memo number, replaces the declared one.
    entry += (b->flags & 0x04) ? std::string("BLOB") : "MEMO(" + std::to_string(b->memo_size) + ")";
    std::string name = PlainText(b->name);
    if (auto it = instance.blob_names.find(m + 1); it != instance.blob_names.end())
      name = it->second;
    if (!name.empty()) entry += ",NAME('" + name + "')";
    if (b->flags & 0x02) entry += ",BINARY";
    Line(entry);
  }
  Line(FillTo("", 38) + "RECORD");
  // Each open group keeps the index of its last member and its column, so its END is printed at
  // that column once the loop passes that index.
  std::vector<std::pair<int32_t, size_t>> open_groups;  // (last entry index, column)
  for (int32_t i = 1; i <= decoded.EntryCount(); ++i) {
    while (!open_groups.empty() && i > open_groups.back().first) {
      Line(FillTo("", open_groups.back().second) + "END");
      open_groups.pop_back();
    }
    const core::LayoutEntry& e = *decoded.Entry(i);
    // Level 1 fields start at column 40 and each deeper level 2 columns further; the type name
    // goes 20 columns after the field's start.
    const size_t column = 40 + 2 * (e.level > 0 ? e.level - 1 : 0);
    std::string entry = FillTo(FillTo("", column) + std::string(e.label), column + 20);
    entry += core::TypeName(e.type);
    // DECIMAL and PDECIMAL show twice the size minus one as their digits: 4 bytes give
    // DECIMAL(7,places).
    if (e.type == static_cast<uint8_t>(core::TypeCode::kDecimal) ||
        e.type == static_cast<uint8_t>(core::TypeCode::kPdecimal))
      entry += "(" + std::to_string(e.size * 2 - 1) + "," + std::to_string(e.places) + ")";
    // Type codes 18 to 20 show their picture when they have one, otherwise their size.
    if (e.type >= 18 && e.type <= 20)
      entry += e.picture.empty() ? "(" + std::to_string(e.size) + ")"
                                 : "(" + PictureText(e.picture) + ")";
    if (e.dimension_count > 0) {
      entry += ", DIM(";
      for (uint8_t d = 0; d < e.dimension_count; ++d)
        entry += (d ? "," : "") + std::to_string(e.dimensions[d]);
      entry += ")";
    }
    if (const int32_t over = OverEntry(decoded, i); over > 0)
      entry += ", OVER(" + std::string(decoded.Entry(over)->label) + ")";
    std::string name(e.name);
    if (auto it = instance.field_names.find(i); it != instance.field_names.end())
      name = it->second;
    // NAME is shown only when it differs from the label; an entry in instance.field_names, keyed
    // by entry number, replaces the layout's name.
    if (!name.empty() && name != e.label) entry += ", NAME('" + name + "')";
    Line(entry);
    // A group at entry 3 with a count of 2 covers entries 4 and 5, so its END comes before entry
    // 6.
    if (e.type == static_cast<uint8_t>(core::TypeCode::kGroup)) open_groups.push_back({i + e.count, column});
  }
  // Groups still open at the end are closed innermost first.
  while (!open_groups.empty()) {
    Line(FillTo("", open_groups.back().second) + "END");
    open_groups.pop_back();
  }
  // These close the RECORD at column 38 and the FILE at column 36, followed by a blank line.
  Line(FillTo("", 38) + "END");
  Line(FillTo("", 36) + "END");
  Line("");
}

}  // namespace tsl::files
