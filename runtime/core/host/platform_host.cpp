// The platform seam for the native build: a thread_local last-error value, no string
// table, Latin-1 code page, counted strings on the C heap and a small tagged variant
// with the Win32 type numbers (empty 0, I4 3, R8 5, BSTR 8). Host only.
#include "runtime/core/platform.h"

#include "runtime/core/fault_guard.h"
#include "runtime/core/thread_end.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tsl::core::platform {
namespace {

// Each thread sees only its own value, and it starts at zero.
thread_local std::uint32_t t_last_error = 0;

enum : std::uint16_t { kVtEmpty = 0, kVtI4 = 3, kVtR8 = 5, kVtBstr = 8 };

// A 2-byte type tag and 6 reserved bytes come before the 8-byte payload, which puts the union at
// offset 8; the static_assert below makes sure the whole record fits the caller's buffer.
struct HostVariant {
  std::uint16_t vt;
  std::uint16_t reserved[3];
  union {
    std::int32_t i4;
    double r8;
    char16_t* bstr;
  };
};
static_assert(sizeof(HostVariant) <= kVariantBufferSize);

HostVariant* AsVariant(void* v) { return static_cast<HostVariant*>(v); }
const HostVariant* AsVariant(const void* v) { return static_cast<const HostVariant*>(v); }

// %.15g gives at most 15 significant digits, so 0.1 prints as "0.1" and not with binary noise. A
// failed snprintf yields an empty string.
std::string DoubleText(double value) {
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::uint32_t GetLastOsError() { return t_last_error; }
void SetLastOsError(std::uint32_t code) { t_last_error = code; }

// The host has no string table, so every lookup fails and the caller keeps its own text.
bool LoadProgramString(std::uint32_t, std::string&) { return false; }

std::string OsErrorMessage(std::uint32_t) { return {}; }

std::string WideToBytes(const char16_t* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(text[i] < 256 ? static_cast<char>(text[i]) : '?');
  return out;
}

std::u16string BytesToWide(const char* text, std::size_t length) {
  std::u16string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  return out;
}

// Block layout: a 4-byte prefix holding the length in bytes, then the characters, then a zero
// terminator. The returned pointer is just past the prefix. The limit keeps length * 2 and the
// allocation size from overflowing 32 bits. For length 3, malloc gets 4 + 8 = 12 bytes and the
// prefix holds 6. A null text with a nonzero length gives zero-filled characters.
char16_t* AllocCountedWide(const char16_t* text, std::uint32_t length) {
  if (length > 0x3FFFFFF0u) return nullptr;
  auto* block = static_cast<std::uint32_t*>(
      std::malloc(sizeof(std::uint32_t) + (static_cast<std::size_t>(length) + 1) * 2));
  if (!block) return nullptr;
  block[0] = length * 2;
  auto* chars = reinterpret_cast<char16_t*>(block + 1);
  if (text && length) std::memcpy(chars, text, length * 2u);
  else if (length) std::memset(chars, 0, length * 2u);
  chars[length] = 0;
  return chars;
}

// Steps back over the length prefix to reach the pointer malloc returned.
void FreeCountedWide(char16_t* text) {
  if (text) std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}

// The prefix counts bytes, so halving it gives characters. Null reads as length 0.
std::uint32_t CountedWideLength(const char16_t* text) {
  return text ? reinterpret_cast<const std::uint32_t*>(text)[-1] / 2 : 0;
}

void VariantInit(void* variant) { std::memset(variant, 0, sizeof(HostVariant)); }

// Only a text payload owns memory. Zeroing afterwards sets the type back to empty.
void VariantClear(void* variant) {
  HostVariant* v = AsVariant(variant);
  if (v->vt == kVtBstr) FreeCountedWide(v->bstr);
  VariantInit(variant);
}

// The copy is built in a local first, so a failed text allocation leaves the destination empty and
// not half-written. The destination's old bytes are overwritten without being cleared.
bool VariantCopy(void* destination, const void* source) {
  const HostVariant* s = AsVariant(source);
  HostVariant copy = *s;
  if (s->vt == kVtBstr && s->bstr) {
    copy.bstr = AllocCountedWide(s->bstr, CountedWideLength(s->bstr));
    if (!copy.bstr) {
      VariantInit(destination);
      return false;
    }
  }
  std::memcpy(destination, &copy, sizeof copy);
  return true;
}

// Clearing first frees any text the variant held before the new value replaces it.
void VariantSetInteger(void* variant, std::int32_t value) {
  VariantClear(variant);
  AsVariant(variant)->vt = kVtI4;
  AsVariant(variant)->i4 = value;
}

void VariantSetDouble(void* variant, double value) {
  VariantClear(variant);
  AsVariant(variant)->vt = kVtR8;
  AsVariant(variant)->r8 = value;
}

void VariantSetText(void* variant, const char16_t* text, std::uint32_t length) {
  VariantClear(variant);
  AsVariant(variant)->vt = kVtBstr;
  // If the allocation fails the payload is null, and CountedWideLength and the conversions then
  // read it as empty text.
  AsVariant(variant)->bstr = AllocCountedWide(text, length);
}

std::string VariantToBytes(const void* variant) {
  const HostVariant* v = AsVariant(variant);
  switch (v->vt) {
    case kVtI4: return std::to_string(v->i4);
    case kVtR8: return DoubleText(v->r8);
    case kVtBstr: return WideToBytes(v->bstr, CountedWideLength(v->bstr));
    default: return {};
  }
}

std::u16string VariantToWide(const void* variant) {
  const HostVariant* v = AsVariant(variant);
  if (v->vt == kVtBstr) return std::u16string(v->bstr, CountedWideLength(v->bstr));
  std::string bytes = VariantToBytes(variant);
  return BytesToWide(bytes.data(), bytes.size());
}

// For text, leading spaces are skipped and from_chars reads as far as it can. "  2.5x" gives 2.5,
// and unreadable text leaves 0.
double VariantToDouble(const void* variant) {
  const HostVariant* v = AsVariant(variant);
  switch (v->vt) {
    case kVtI4: return v->i4;
    case kVtR8: return v->r8;
    case kVtBstr: {
      std::string text = VariantToBytes(variant);
      double value = 0;
      const char* begin = text.data();
      while (begin < text.data() + text.size() && *begin == ' ') ++begin;
      std::from_chars(begin, text.data() + text.size(), value);
      return value;
    }
    default: return 0;
  }
}

// Two texts compare by UTF-16 code units. Any other pair compares as numbers, so text "10" against
// integer 9 gives 1, and an empty variant counts as 0.
int VariantCompare(const void* a, const void* b) {
  const HostVariant* x = AsVariant(a);
  const HostVariant* y = AsVariant(b);
  if (x->vt == kVtBstr && y->vt == kVtBstr) {
    std::u16string s = VariantToWide(a), t = VariantToWide(b);
    return s < t ? -1 : (t < s ? 1 : 0);
  }
  double p = VariantToDouble(a), q = VariantToDouble(b);
  return p < q ? -1 : (q < p ? 1 : 0);
}

// The host default for the fatal handler: it prints the code word in hex and never returns.
void RaiseFatal(std::uint32_t code) {
  std::fprintf(stderr, "fatal runtime failure 0x%X\n", static_cast<unsigned>(code));
  std::abort();
}

void ShowRuntimeReport(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

void HaltProcess(int exit_code) { std::exit(exit_code); }

// The output is zeroed on both paths, so a caller never sees fields left over from a failed
// conversion.
bool LocalTime(std::time_t t, std::tm* out) {
  *out = std::tm{};
  if (localtime_r(&t, out)) return true;
  *out = std::tm{};
  return false;
}

}  // namespace tsl::core::platform

namespace tsl::core {

// Host threads end without the runtime: nothing to arrange.
void EnsureThreadEndRuns() {}

}  // namespace tsl::core

namespace tsl::core {

// The host build does not catch faults: the sanitizers report them.
bool RunFaultGuarded(void (*body)(void*), void* context, FaultDescription*) {
  // The body runs directly; `fault` is never written and the result is always true.
  body(context);
  return true;
}

}  // namespace tsl::core
