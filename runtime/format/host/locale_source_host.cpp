// The host build's platform locale source: the default source, with the executable's
// path read from /proc where there is one.
#include "runtime/format/locale_source.h"

#include <unistd.h>

#include <string>

namespace tsl::format {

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

}  // namespace tsl::format
