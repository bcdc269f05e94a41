// The per-thread error record, the lookup of error texts and the run-time error report.
// Portable; the OS last error, the string resources and the report dialog come through
// the platform seam.
#include "runtime/core/error_record.h"

#include "runtime/core/error_texts.h"
#include "runtime/core/platform.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/thread_state.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace tsl::core {
namespace {

// Each text field is filled with at most 255 characters, so the last byte of a 256-byte field is
// always left blank. The 80-byte file error code is the exception: its limit equals its size.
constexpr std::size_t kMaxText = kErrorTextSize - 1;  // 255 characters, then a blank

// The overrides are shared by every thread, unlike the per-thread record, so every read and write
// of the map takes this mutex.
std::mutex g_overrides_mutex;
// A function-local static is built on first use, so overrides set during static initialisation in
// other files still find the map constructed.
std::map<std::int32_t, std::string>& Overrides() {
  static std::map<std::int32_t, std::string> overrides;
  return overrides;
}

// Atomic function pointers let one thread swap the table, report, hook or halt while another uses
// it, and each use loads the pointer once. The string table starts at DefaultStringTable and
// SetStringTable never stores null, so LookUpTable calls it without a check.
std::atomic<StringTableFn> g_string_table{&DefaultStringTable};
std::atomic<RuntimeReportFn> g_report{nullptr};
std::atomic<RuntimeErrorHook> g_hook{nullptr};
std::atomic<HaltFn> g_halt{nullptr};

// Every stored text passes through here, so no stored text begins with blanks.
std::string_view SkipLeading(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Returns the field without its trailing blanks; an all-blank field gives the empty string.
std::string Stripped(const char* field, std::size_t size) {
  std::size_t n = size;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

// Blank-padded copy of at most `limit` characters.
void Fill(char* field, std::size_t size, std::string_view text, std::size_t limit) {
  // The limit must not exceed `size`. For example, a 300-character text keeps its first 255
  // characters, and the memset pads every byte past the copy with blanks.
  if (text.size() > limit) text = text.substr(0, limit);
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), text.size());
}

// A file operation clears the record after every success, so a clear record is left as it
// is rather than blanked again (three texts, nearly 600 bytes).
void ClearFields(ErrorRecord& r) {
  if (r.clear) return;
  r.clear = true;
  r.os_error = 0;
  r.error_code = 0;
  r.error_file = nullptr;
  std::memset(r.error_text, ' ', sizeof r.error_text);
  std::memset(r.file_error_text, ' ', sizeof r.file_error_text);
  std::memset(r.file_error_code, ' ', sizeof r.file_error_code);
}

// The text is copied while the lock is held, so it stays valid even if another thread replaces the
// entry afterwards.
bool LookUpOverride(std::int32_t number, std::string& out) {
  std::lock_guard<std::mutex> lock(g_overrides_mutex);
  auto it = Overrides().find(number);
  if (it == Overrides().end()) return false;
  out = it->second;
  return true;
}

bool LookUpTable(std::int32_t number, std::string& out) {
  // Numbers outside 1 to 65535 never reach the string table, which makes the cast to unsigned
  // lossless.
  if (number < 1 || number > 65535) return false;
  return g_string_table.load()(static_cast<std::uint32_t>(number), out);
}

// Steps 2 and 3 of the lookup: override, then the program's string table.
bool LookUp(std::int32_t number, std::string& out) {
  // The `||` stops at the first hit, so an override hides the table's text for that number.
  return LookUpOverride(number, out) || LookUpTable(number, out);
}

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

void PostNumber(ErrorRecord& r, std::int32_t number, const std::string& text,
                std::uint32_t os_error) {
  // Clearing `clear` makes the next ClearFields blank the fields again instead of returning early.
  r.clear = false;
  r.error_code = number;
  r.os_error = os_error;
  // A posted number concerns no file until SetErrorFile names one.
  r.error_file = nullptr;
  Fill(r.error_text, sizeof r.error_text, SkipLeading(text), kMaxText);
}

}  // namespace

// `clear` starts false so that ClearFields does its blanking; when it returns, the record is
// clear.
ErrorRecord::ErrorRecord() : reserved(0), owner(nullptr), clear(false) {
  ClearFields(*this);
  std::memset(scratch, ' ', sizeof scratch);
}

ErrorRecord::~ErrorRecord() {
  // Unlink iteratively so that a long chain of saved states cannot exhaust the stack.
  while (saved) saved = std::move(saved->saved);
}

// Number 0 is looked up as 81. As a worked case, 9999 has no override, no table text and no
// fallback, so, with the built-in text of 81, it yields "Unknown Error Posted : 9999". A fault
// fallback is used only when both lookups miss.
std::string ErrorTextFor(std::int32_t number) {
  if (number == 0) number = 81;
  std::string text;
  if (LookUp(number, text)) return Cut(text);
  if (const char* fallback = FaultFallbackText(number)) return fallback;
  std::string unknown;
  // This covers the case where 81 itself has no override and no table text.
  if (!LookUp(81, unknown)) unknown = "Unknown Error Posted";
  unknown.append(" : ").append(std::to_string(number));
  return Cut(std::move(unknown));
}

bool DefaultStringTable(std::uint32_t id, std::string& out) {
  return platform::LoadProgramString(id, out) || BuiltinErrorText(id, out);
}

StringTableFn SetStringTable(StringTableFn table) {
  return g_string_table.exchange(table ? table : &DefaultStringTable);
}

void SetMessageOverride(std::int32_t number, const std::string& text) {
  std::lock_guard<std::mutex> lock(g_overrides_mutex);
  Overrides()[number] = text;
}

void ClearMessageOverrides() {
  std::lock_guard<std::mutex> lock(g_overrides_mutex);
  Overrides().clear();
}

void ClearError() {
  if (ErrorRecord* r = CurrentErrorRecord()) ClearFields(*r);
}

void PostError(std::int32_t code) {
  ErrorRecord* r = CurrentErrorRecord();
  if (!r) return;
  // The OS last error is read first, before the text lookup runs other code, and it is recorded
  // whichever branch follows.
  const std::uint32_t os_error = platform::GetLastOsError();
  if (code != 0) {
    PostNumber(*r, code, ErrorTextFor(code), os_error);
    return;
  }
  // A code of 0 with no OS error clears the record instead of posting anything.
  if (os_error == 0) {
    ClearFields(*r);
    return;
  }
  // The posted number keeps the OS code (+300, saturated at the largest number). Codes
  // above 91 lie beyond the table's OS group, where 300 + code would name an unrelated
  // condition, so their text says what they are.
  const std::uint64_t wide = static_cast<std::uint64_t>(os_error) + 300u;
  // For example, OS error 5 posts 305, "Access Denied". An OS error of 0xFFFFFFF0 plus 300 exceeds
  // the largest int32, so the number becomes 2147483647.
  const auto number = static_cast<std::int32_t>(wide > 0x7FFFFFFFu ? 0x7FFFFFFFu : wide);
  std::string text;
  // If os_error is at most 91, the posted number is at most 391, which lies in the table's OS
  // group.
  if (os_error <= 91) {
    text = ErrorTextFor(number);
  } else {
    // An empty OS message falls back to the decimal code, e.g. "Unknown Error : 1450" with the
    // built-in text of 391.
    std::string message = platform::OsErrorMessage(os_error);
    text = ErrorTextFor(391);
    text.append(" : ").append(message.empty() ? std::to_string(os_error) : message);
  }
  PostNumber(*r, number, text, os_error);
}

void SetFileError(const char* code_text, const char* text) {
  ErrorRecord* r = CurrentErrorRecord();
  if (!r) return;
  // Only the file fields and `clear` change here; the posted number and error_text stay as they
  // were.
  std::string_view code = SkipLeading(code_text ? code_text : "");
  if (code.size() > kFileErrorCodeSize) code = code.substr(0, kFileErrorCodeSize);
  r->clear = false;
  Fill(r->file_error_code, sizeof r->file_error_code, code, kFileErrorCodeSize);
  if (text) {
    Fill(r->file_error_text, sizeof r->file_error_text, SkipLeading(text), kMaxText);
  } else {
    // For example, the code "  E42" with null text gives "File System Error : E42", using the
    // built-in text of 90.
    std::string built = ErrorTextFor(90);
    built.append(" : ").append(Stripped(code.data(), code.size()));
    Fill(r->file_error_text, sizeof r->file_error_text, built, kMaxText);
  }
}

void SetErrorFile(const void* file) {
  if (ErrorRecord* r = CurrentErrorRecord()) {
    r->clear = false;
    r->error_file = file;
  }
}

void AppendErrorText(const char* text) {
  ErrorRecord* r = CurrentErrorRecord();
  if (!r || !text) return;
  // Only the first 255 bytes are read. If the text already fills them, nothing is appended.
  std::string current = Stripped(r->error_text, kMaxText);
  if (current.size() >= kMaxText) return;
  // A blank separates the old and new texts, e.g. "Access Denied" and "x.dat" become "Access
  // Denied x.dat". Fill cuts the result to 255 characters.
  if (!current.empty()) current.push_back(' ');
  current.append(text);
  r->clear = false;
  Fill(r->error_text, sizeof r->error_text, current, kMaxText);
}

std::int32_t GetErrorCode() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? r->error_code : 99;
}

const void* GetErrorFile() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? r->error_file : nullptr;
}

std::uint32_t GetErrorOsCode() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? r->os_error : 0;
}

std::string ErrorText() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? Stripped(r->error_text, sizeof r->error_text) : std::string();
}

std::string FileErrorText() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? Stripped(r->file_error_text, sizeof r->file_error_text) : std::string();
}

std::string FileErrorCode() {
  ErrorRecord* r = CurrentErrorRecord();
  return r ? Stripped(r->file_error_code, sizeof r->file_error_code) : std::string();
}

void GetErrorText() { PushTextCopy(ErrorText()); }
void GetFileErrorText() { PushTextCopy(FileErrorText()); }
void GetFileErrorCode() { PushTextCopy(FileErrorCode()); }

// The copy goes on top of a stack linked through `saved`. It takes the OS last error as it is now,
// not r->os_error.
void SaveErrorState() {
  ErrorRecord* r = CurrentErrorRecord();
  if (!r) return;
  auto copy = std::make_unique<ErrorRecord>();
  // The copy's constructor left it clear; since it now holds copied fields, it must not be treated
  // as clear.
  copy->clear = false;
  copy->os_error = platform::GetLastOsError();
  copy->error_code = r->error_code;
  copy->error_file = r->error_file;
  std::memcpy(copy->error_text, r->error_text, sizeof r->error_text);
  std::memcpy(copy->file_error_text, r->file_error_text, sizeof r->file_error_text);
  std::memcpy(copy->file_error_code, r->file_error_code, sizeof r->file_error_code);
  copy->saved = std::move(r->saved);
  r->saved = std::move(copy);
}

void RestoreErrorState() {
  ErrorRecord* r = CurrentErrorRecord();
  if (!r) return;
  // The top saved state is popped. With nothing saved, the record stays as it is, but the OS last
  // error is still reset from r->os_error.
  if (std::unique_ptr<ErrorRecord> s = std::move(r->saved)) {
    r->clear = false;
    r->os_error = s->os_error;
    r->error_code = s->error_code;
    r->error_file = s->error_file;
    std::memcpy(r->error_text, s->error_text, sizeof r->error_text);
    std::memcpy(r->file_error_text, s->file_error_text, sizeof r->file_error_text);
    std::memcpy(r->file_error_code, s->file_error_code, sizeof r->file_error_code);
    r->saved = std::move(s->saved);
  }
  platform::SetLastOsError(r->os_error);
}

// Each setter returns the previous function, so a caller can put it back later.
RuntimeReportFn SetRuntimeReport(RuntimeReportFn report) { return g_report.exchange(report); }
RuntimeErrorHook SetRuntimeErrorHook(RuntimeErrorHook hook) { return g_hook.exchange(hook); }
HaltFn SetHaltFunction(HaltFn halt) { return g_halt.exchange(halt); }

void ReportRuntimeError(std::int32_t number, const char* detail) {
  // The number is posted first so that the hook, the report and ErrorText all see it.
  PostError(number);
  if (RuntimeErrorHook hook = g_hook.load()) {
    hook(number);
    // The hook path never shows a report; the process halts with exit code 2.
    if (HaltFn halt = g_halt.load()) halt(2);
    else platform::HaltProcess(2);
    // This return is reached only when a replaced halt function returns.
    return;
  }
  std::string text = ErrorText();
  std::string_view more = detail ? std::string_view(detail) : std::string_view();
  if (!text.empty() && !more.empty()) text += " : ";
  text.append(more);
  if (RuntimeReportFn report = g_report.load()) report("Runtime error", text.c_str());
  else platform::ShowRuntimeReport("Runtime error", text.c_str());
}

}  // namespace tsl::core
