// The per-thread error record: the number, texts and file error of the last failed
// operation, with the operations that post, clear, save and read it, and the run-time
// error report. Portable. Each thread touches only its own record; no lock is taken.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/error_codes.h"

namespace tsl::core {

inline constexpr std::size_t kErrorTextSize = 256;
inline constexpr std::size_t kFileErrorCodeSize = 80;

// Text fields are fixed-width and blank-padded; readers strip trailing blanks.
struct ErrorRecord {
  ErrorRecord();
  ~ErrorRecord();

  std::uint32_t os_error;
  std::int32_t error_code;  // 0 means no error
  std::uint32_t reserved;
  const void* error_file;   // the file object the last file error concerns
  char error_text[kErrorTextSize];
  char file_error_text[kErrorTextSize];
  char file_error_code[kFileErrorCodeSize];
  std::unique_ptr<ErrorRecord> saved;  // the previously saved state
  const void* owner;
  char scratch[kErrorTextSize];
  // True while the record is as a clear left it: clearing it again writes nothing. Every
  // write to the fields above sets it false (all of them are in error_record.cpp).
  bool clear;
};

void ClearError();
// 0 takes the OS last error: 0 clears the record, otherwise the number is that error
// plus 300. os_error always receives the OS last error.
void PostError(std::int32_t code);
// Posts a named number; kNone, like 0, takes the OS last error.
inline void PostError(ErrorCode code) { PostError(ErrorNumber(code)); }
// Null `code_text` is the empty code; null `text` makes the text that of 90, " : " and
// the code.
void SetFileError(const char* code_text, const char* text);
void SetErrorFile(const void* file);
void AppendErrorText(const char* text);

// 99 when the thread has no state (the runtime is not initialised). On Win32 a program
// that has not initialised the runtime (a tool, a test, a static initialiser) still has
// a state of its own per thread, so that the stacks work there; it reads the record.
std::int32_t GetErrorCode();
const void* GetErrorFile();
std::uint32_t GetErrorOsCode();
// Quiet readers for C++ callers.
std::string ErrorText();
std::string FileErrorText();
std::string FileErrorCode();
// The built-ins: push the same texts on the string stack.
void GetErrorText();
void GetFileErrorText();
void GetFileErrorCode();

void SaveErrorState();
void RestoreErrorState();

// The text of a number: override, program string table, fault fallback, "Unknown Error
// Posted : n". Never longer than 255 characters.
std::string ErrorTextFor(std::int32_t number);

// Process-wide message overrides (the TSLMSG<number> settings). A later setting for the
// same number replaces the earlier one. Filled while settings are read.
void SetMessageOverride(std::int32_t number, const std::string& text);
void ClearMessageOverrides();

// The program's string table: by default the executable's string resources (Win32)
// and then the built-in table of texts. Tests replace it; null restores the default.
using StringTableFn = bool (*)(std::uint32_t id, std::string& out);
StringTableFn SetStringTable(StringTableFn table);
bool DefaultStringTable(std::uint32_t id, std::string& out);

// Called with the caption "Runtime error" and the text. Replaceable by the diagnostics
// layer; null restores the minimal report.
using RuntimeReportFn = void (*)(const char* caption, const char* text);
RuntimeReportFn SetRuntimeReport(RuntimeReportFn report);
// The program's run-time error hook: when set, ReportRuntimeError calls it with the
// number instead of reporting, and the process halts with exit code 2.
using RuntimeErrorHook = void (*)(std::int32_t number);
RuntimeErrorHook SetRuntimeErrorHook(RuntimeErrorHook hook);
// How the process halts after the hook (replaceable for tests; null restores).
using HaltFn = void (*)(int exit_code);
HaltFn SetHaltFunction(HaltFn halt);

// Posts `number` and reports "text : detail" (the separator only when both are
// non-empty). Null detail is empty.
void ReportRuntimeError(std::int32_t number, const char* detail);
inline void ReportRuntimeError(ErrorCode code, const char* detail) {
  ReportRuntimeError(ErrorNumber(code), detail);
}

}  // namespace tsl::core
