// The default locale source and the host build's platform source (portable): no regional
// settings, Latin-1 letter classes, code order, identity code pages; the executable's
// path comes from /proc where there is one.
#include "runtime/format/locale_source.h"

#include <cstdio>

#if !defined(_WIN32)
#include <unistd.h>
#endif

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

#if !defined(_WIN32)
namespace {

class HostLocaleSource : public DefaultLocaleSource {
 public:
  std::string ExecutablePath() const override {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
  }
};

}  // namespace

const LocaleSource& PlatformLocaleSource() {
  static const HostLocaleSource source;
  return source;
}
#endif

}  // namespace tsl::format
