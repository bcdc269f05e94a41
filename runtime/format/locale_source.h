// The seam between the locale data and the operating system: the regional settings, the
// executable's path, the settings file's bytes and the platform's letter classes, string
// order and OEM code page. Portable interface; the Win32 implementation lives in win32/,
// the host one (defaults only) in host/locale_source_host.cpp; the defaults they build on
// in locale_source.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::format {

class LocaleSource {
 public:
  virtual ~LocaleSource() = default;

  // A value of the regional ("intl") settings by its classic key name (iTime, iTLzero,
  // sTime, s1159, s2359, sShortDate, sLongDate), or `fallback` when it is not set.
  virtual std::string IntlSetting(const char* key, const char* fallback) const = 0;

  // The full path of the running executable, or empty when unknown.
  virtual std::string ExecutablePath() const = 0;

  // Reads a whole file; false when it cannot be opened (which is not an error).
  virtual bool ReadFile(const std::string& path, std::string* bytes) const = 0;

  // The platform's letter classes: whether `c` is an upper-case letter, and its
  // lower-case form.
  virtual bool IsPlatformUpper(uint8_t c) const = 0;
  virtual uint8_t PlatformLower(uint8_t c) const = 0;

  // The platform's string order of two single characters: negative, 0 or positive.
  virtual int PlatformCompare(uint8_t a, uint8_t b) const = 0;

  // Character-set conversion between the OEM and the ANSI code page.
  virtual uint8_t OemToAnsiChar(uint8_t c) const = 0;
  virtual uint8_t AnsiToOemChar(uint8_t c) const = 0;
};

// The implementation for the platform this build runs on. Lives for the process.
const LocaleSource& PlatformLocaleSource();

// A source with the defaults of an installation without settings and no file system;
// the host implementation and tests build on it.
class DefaultLocaleSource : public LocaleSource {
 public:
  std::string IntlSetting(const char* key, const char* fallback) const override;
  std::string ExecutablePath() const override;
  bool ReadFile(const std::string& path, std::string* bytes) const override;
  bool IsPlatformUpper(uint8_t c) const override;
  uint8_t PlatformLower(uint8_t c) const override;
  int PlatformCompare(uint8_t a, uint8_t b) const override;
  uint8_t OemToAnsiChar(uint8_t c) const override;
  uint8_t AnsiToOemChar(uint8_t c) const override;
};

}  // namespace tsl::format
