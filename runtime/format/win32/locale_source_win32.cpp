// The Win32 locale source: regional settings through GetLocaleInfoA, the executable's
// path, the ANSI letter classes and sort order, and the OEM code page conversions.
#include "runtime/format/locale_source.h"

#include "runtime/core/win32/windows_api.h"

namespace tsl::format {
namespace {

struct IntlKey {
  const char* name;
  LCTYPE type;
};

// The classic "intl" key names and the locale items that hold the same values.
constexpr IntlKey kIntlKeys[] = {
    {"iTime", LOCALE_ITIME},         {"iTLzero", LOCALE_ITLZERO},
    {"sTime", LOCALE_STIME},         {"s1159", LOCALE_S1159},
    {"s2359", LOCALE_S2359},         {"sShortDate", LOCALE_SSHORTDATE},
    {"sLongDate", LOCALE_SLONGDATE},
};

class Win32LocaleSource : public DefaultLocaleSource {
 public:
  std::string IntlSetting(const char* key, const char* fallback) const override {
    for (const IntlKey& k : kIntlKeys) {
      if (lstrcmpiA(k.name, key) != 0) continue;
      char value[256];
      const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, k.type, value, sizeof value);
      // n counts the terminator; an empty value counts as not set.
      if (n > 1) return std::string(value, size_t(n - 1));
      break;
    }
    return fallback;
  }

  std::string ExecutablePath() const override {
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
  }

  bool ReadFile(const std::string& path, std::string* bytes) const override {
    const DWORD saved = GetLastError();
    const bool ok = DefaultLocaleSource::ReadFile(path, bytes);
    SetLastError(saved);  // a missing settings file leaves no error behind
    return ok;
  }

  bool IsPlatformUpper(uint8_t c) const override {
    return c != 0 && IsCharUpperA(char(c)) && IsCharAlphaA(char(c));
  }

  uint8_t PlatformLower(uint8_t c) const override {
    char s[2] = {char(c), 0};
    CharLowerBuffA(s, 1);
    return uint8_t(s[0]);
  }

  int PlatformCompare(uint8_t a, uint8_t b) const override {
    const char sa = char(a), sb = char(b);
    const int r = CompareStringA(LOCALE_USER_DEFAULT, 0, &sa, 1, &sb, 1);
    if (r == 0) return int(a) - int(b);
    return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : int(a) - int(b);
  }

  uint8_t OemToAnsiChar(uint8_t c) const override {
    char in[2] = {char(c), 0}, out[2] = {0, 0};
    OemToCharBuffA(in, out, 1);
    return uint8_t(out[0]);
  }

  uint8_t AnsiToOemChar(uint8_t c) const override {
    char in[2] = {char(c), 0}, out[2] = {0, 0};
    CharToOemBuffA(in, out, 1);
    return uint8_t(out[0]);
  }
};

}  // namespace

const LocaleSource& PlatformLocaleSource() {
  static const Win32LocaleSource source;
  return source;
}

}  // namespace tsl::format
