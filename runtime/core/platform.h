// The operating-system services under the value stack and the error record: last-error
// value, the program's string table, code-page conversion, counted wide strings and
// variants. Portable interface; win32/platform_win32.cpp implements it over KERNEL32,
// USER32 and OLEAUT32, host/platform_host.cpp with plain C++ for the native tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace tsl::core::platform {

// The calling thread's last-error value (GetLastError/SetLastError on Win32; a
// thread_local on the host).
std::uint32_t GetLastOsError();
void SetLastOsError(std::uint32_t code);

// The string with number `id` (1 to 65535) from the executable's own string table, as
// 8-bit text in the current code page. False when there is none (always on the host).
bool LoadProgramString(std::uint32_t id, std::string& out);

// The system's own message text for an OS error code, without trailing line breaks;
// empty when the system has none.
std::string OsErrorMessage(std::uint32_t code);

// 16-bit wide text to 8-bit text in the current code page and back. The host maps
// code points 0-255 one to one and others to "?".
std::string WideToBytes(const char16_t* text, std::size_t length);
std::u16string BytesToWide(const char* text, std::size_t length);

// Counted wide strings: zero-terminated 16-bit text with its byte length stored in the
// 32 bits before the first character (SysAllocStringLen on Win32). Null is the empty
// string for every function here.
char16_t* AllocCountedWide(const char16_t* text, std::uint32_t length);
void FreeCountedWide(char16_t* text);
std::uint32_t CountedWideLength(const char16_t* text);

// Variants: opaque blocks of kVariantSize bytes at most (16 on i686, 24 on x86_64),
// aligned to 8. The setters clear the previous contents; Init makes an empty variant.
inline constexpr std::size_t kVariantSize = sizeof(void*) == 4 ? 16 : 24;
inline constexpr std::size_t kVariantBufferSize = 24;
void VariantInit(void* variant);
void VariantClear(void* variant);
// Copies the source (and what it holds) into the destination, whose contents are overwritten,
// not freed. False when memory ran out; the destination is then an empty variant. A source
// the platform cannot copy (an unknown variant type) gives an empty variant as well.
bool VariantCopy(void* destination, const void* source);
void VariantSetInteger(void* variant, std::int32_t value);
void VariantSetDouble(void* variant, double value);
// Takes a copy of the text as the variant's counted wide string.
void VariantSetText(void* variant, const char16_t* text, std::uint32_t length);
// The text of a variant by the platform's conversion rules ("" when it has none).
std::string VariantToBytes(const void* variant);
std::u16string VariantToWide(const void* variant);
// Numeric value by the platform's rules (0 when it does not convert).
double VariantToDouble(const void* variant);
// Negative, 0 or positive by the platform's comparison rules.
int VariantCompare(const void* a, const void* b);

// The default fatal-failure path (see fatal.h). Does not return.
[[noreturn]] void RaiseFatal(std::uint32_t code);

// The minimal run-time error report until the diagnostics layer installs the real one:
// a message box on Win32, a line on stderr on the host.
void ShowRuntimeReport(const char* caption, const char* text);

// Ends the process with an exit code after a run-time error hook: on Win32 through the
// halt path (the exit procedures run), on the host at once.
[[noreturn]] void HaltProcess(int exit_code);

// The local calendar time of `t` (thread-safe: localtime_s on Win32, localtime_r on the
// host). False when the time cannot be converted; `out` is then left zeroed.
bool LocalTime(std::time_t t, std::tm* out);

}  // namespace tsl::core::platform
