// The platform seam over Win32: GetLastError/SetLastError, the executable's string
// table, the ANSI code page, OLE counted strings and VARIANTs, and the runtime's
// fatal-failure exception. Win32-bound.
#include "runtime/core/platform.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/value_state_win32.h"
#include "runtime/core/win32/windows_api.h"
#include <oleauto.h>

namespace tsl::core::platform {
namespace {

static_assert(sizeof(VARIANT) == kVariantSize);
static_assert(sizeof(wchar_t) == sizeof(char16_t));

const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
VARIANT* V(void* v) { return static_cast<VARIANT*>(v); }
const VARIANT* V(const void* v) { return static_cast<const VARIANT*>(v); }

}  // namespace

// Linking the seam links the wiring of the value state into the thread records.
[[maybe_unused]] const bool g_value_state_installed = (win32::InstallValueState(), true);

std::uint32_t GetLastOsError() { return ::GetLastError(); }
void SetLastOsError(std::uint32_t code) { ::SetLastError(code); }

// The lookups below must leave the last error alone: PostError reads it after the
// text of an earlier number was looked up.
class KeepLastError {
 public:
  KeepLastError() : m_code(::GetLastError()) {}
  ~KeepLastError() { ::SetLastError(m_code); }

 private:
  DWORD m_code;
};

bool LoadProgramString(std::uint32_t id, std::string& out) {
  if (id < 1 || id > 65535) return false;
  KeepLastError keep;
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadStringW hands back a read-only pointer into the
  // resource, so no length limit applies.
  int length = ::LoadStringW(::GetModuleHandleW(nullptr), id,
                             reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return false;
  out = WideToBytes(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
  return true;
}

std::string OsErrorMessage(std::uint32_t code) {
  KeepLastError keep;
  char buffer[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' '))
    --n;
  return std::string(buffer, n);
}

std::string WideToBytes(const char16_t* text, std::size_t length) {
  if (!text || length == 0 || length > 0x3FFFFFFF) return {};
  int n = ::WideCharToMultiByte(CP_ACP, 0, W(text), static_cast<int>(length), nullptr, 0,
                                nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, W(text), static_cast<int>(length), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::u16string BytesToWide(const char* text, std::size_t length) {
  if (!text || length == 0 || length > 0x3FFFFFFF) return {};
  int n = ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

char16_t* AllocCountedWide(const char16_t* text, std::uint32_t length) {
  return reinterpret_cast<char16_t*>(::SysAllocStringLen(W(text), length));
}

void FreeCountedWide(char16_t* text) {
  ::SysFreeString(reinterpret_cast<BSTR>(text));
}

std::uint32_t CountedWideLength(const char16_t* text) {
  return ::SysStringLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(text)));
}

void VariantInit(void* variant) { ::VariantInit(V(variant)); }
void VariantClear(void* variant) { ::VariantClear(V(variant)); }

bool VariantCopy(void* destination, const void* source) {
  ::VariantInit(V(destination));
  const HRESULT r = ::VariantCopy(V(destination), const_cast<VARIANT*>(V(source)));
  if (SUCCEEDED(r)) return true;
  // A failed copy may leave the type set over nothing: make it plainly empty.
  ::VariantInit(V(destination));
  return r != E_OUTOFMEMORY;
}

void VariantSetInteger(void* variant, std::int32_t value) {
  ::VariantClear(V(variant));
  V(variant)->vt = VT_I4;
  V(variant)->lVal = value;
}

void VariantSetDouble(void* variant, double value) {
  ::VariantClear(V(variant));
  V(variant)->vt = VT_R8;
  V(variant)->dblVal = value;
}

void VariantSetText(void* variant, const char16_t* text, std::uint32_t length) {
  ::VariantClear(V(variant));
  V(variant)->vt = VT_BSTR;
  V(variant)->bstrVal = ::SysAllocStringLen(W(text), length);
}

std::u16string VariantToWide(const void* variant) {
  VARIANT text;
  ::VariantInit(&text);
  std::u16string out;
  if (SUCCEEDED(::VariantChangeType(&text, const_cast<VARIANT*>(V(variant)), 0, VT_BSTR)) &&
      text.bstrVal) {
    out.assign(reinterpret_cast<const char16_t*>(text.bstrVal), ::SysStringLen(text.bstrVal));
  }
  ::VariantClear(&text);
  return out;
}

std::string VariantToBytes(const void* variant) {
  std::u16string wide = VariantToWide(variant);
  return WideToBytes(wide.data(), wide.size());
}

double VariantToDouble(const void* variant) {
  VARIANT number;
  ::VariantInit(&number);
  double value = 0;
  if (SUCCEEDED(::VariantChangeType(&number, const_cast<VARIANT*>(V(variant)), 0, VT_R8)))
    value = number.dblVal;
  ::VariantClear(&number);
  return value;
}

int VariantCompare(const void* a, const void* b) {
  HRESULT r = ::VarCmp(const_cast<VARIANT*>(V(a)), const_cast<VARIANT*>(V(b)),
                       LOCALE_USER_DEFAULT, 0);
  if (r == VARCMP_LT) return -1;
  if (r == VARCMP_GT) return 1;
  return 0;
}

// The start-up code's guard frames turn the runtime's fatal-failure exception into the
// run-time report.
void RaiseFatal(std::uint32_t code) { win32::RaiseFatalFailure(code); }

void ShowRuntimeReport(const char* caption, const char* text) {
  ::MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// The halt path, so that the exit procedures run as after HALT.
void HaltProcess(int exit_code) {
  win32::HaltPath(exit_code);
  // Another thread's halt is in progress; it ends the process.
  for (;;) ::Sleep(INFINITE);
}

bool LocalTime(std::time_t t, std::tm* out) {
  *out = std::tm{};
  if (localtime_s(out, &t) == 0) return true;
  *out = std::tm{};
  return false;
}

}  // namespace tsl::core::platform
