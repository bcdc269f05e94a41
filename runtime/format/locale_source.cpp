// The default locale source (portable): no regional settings, Latin-1 letter classes, code
// order, identity code pages, settings files read with the C library. The platform sources
// (host/, win32/) build on it.
#include "runtime/format/locale_source.h"

#include <cstdio>
#include <string>

namespace tsl::format {

std::string DefaultLocaleSource::IntlSetting(const char*, const char* fallback) const {
  return fallback;
}

std::string DefaultLocaleSource::ExecutablePath() const { return {}; }

bool DefaultLocaleSource::ReadFile(const std::string& path, std::string* bytes) const {
  bytes->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[2048];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  std::fclose(file);
  return true;
}

bool DefaultLocaleSource::IsPlatformUpper(uint8_t c) const {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

uint8_t DefaultLocaleSource::PlatformLower(uint8_t c) const {
  return IsPlatformUpper(c) ? uint8_t(c + 32) : c;
}

int DefaultLocaleSource::PlatformCompare(uint8_t a, uint8_t b) const { return int(a) - int(b); }

uint8_t DefaultLocaleSource::OemToAnsiChar(uint8_t c) const { return c; }
uint8_t DefaultLocaleSource::AnsiToOemChar(uint8_t c) const { return c; }

}  // namespace tsl::format
