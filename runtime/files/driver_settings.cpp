// Driver settings from drivers.ini or the registry, cached per process (portable).
#include "runtime/files/driver_settings.h"

#include "runtime/core/ascii_case.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace tsl::files {
namespace {

// Strips spaces and tabs from both ends but a carriage return only from the end, so CRLF lines
// lose their CR; "\t a \r" becomes "a".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The process-wide state behind every function here; the mutex guards all the other fields, and
// the two maps cache each value once it has been looked up.
struct Settings {
  std::mutex mutex;
  std::string ini_file;
  std::string registry_path;
  bool read = true;
  bool ini_loaded = false;
  IniText ini;
  std::map<std::string, int64_t> numbers;      // "DRIVER\NAME"
  std::map<std::string, std::string> texts;
  std::optional<std::string> app_data;
  // Once set, even to nullopt, the environment is no longer consulted; nullopt then gives an empty
  // folder.
  bool app_data_set = false;
  // Set by the first DefaultDriversIni call so that migration is tried once; ResetSettingsCache
  // clears it so it can run again.
  bool migrated = false;
};

Settings& S() {
  static Settings settings;
  return settings;
}

// Any failure to open, size or read returns an empty string, which parses as an empty INI. A file
// larger than kMaxBytes is read only up to that size, and the text shrinks to the bytes actually
// read.
std::string ReadWholeFile(FileSystem& fs, const std::string& path) {
  std::unique_ptr<OsFile> file;
  if (fs.Open(path, OpenMode{0x40}, &file) != 0) return {};
  uint64_t size = 0;
  if (file->Size(&size) != 0) return {};
  std::string text(static_cast<size_t>(std::min<uint64_t>(size, IniText::kMaxBytes)), '\0');
  uint32_t got = 0;
  if (file->Read(0, text.data(), static_cast<uint32_t>(text.size()), &got) != 0) return {};
  text.resize(got);
  return text;
}

// An empty answer makes DefaultDriversIni return an empty path, so LoadedIni uses an empty INI and
// every setting takes its default.
std::string AppDataFolder(Settings& s) {
  if (s.app_data_set) return s.app_data.value_or("");
  if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata) return appdata;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  return {};
}

// Must be called with the settings lock held.
const IniText& LoadedIni(Settings& s, FileSystem& fs) {
  if (!s.ini_loaded) {
    // Marked loaded before reading, so a missing or unreadable file is not retried until
    // ResetSettingsCache.
    s.ini_loaded = true;
    std::string path = s.ini_file;
    if (path.empty()) {
      // The lock is dropped because DefaultDriversIni locks the same non-recursive mutex itself.
      s.mutex.unlock();
      path = DefaultDriversIni(fs);
      s.mutex.lock();
    }
    s.ini = path.empty() ? IniText{} : IniText::Parse(ReadWholeFile(fs, path));
  }
  return s.ini;
}

// Runs under the settings lock, taken by the Read*Setting callers. A registry path starting with
// "HKEY_" selects the registry; any other path falls back to the INI section "QX" plus the driver
// name.
std::optional<std::string> Lookup(FileSystem& fs, std::string_view driver, std::string_view name) {
  Settings& s = S();
  if (!s.read) return std::nullopt;
  if (s.registry_path.rfind("HKEY_", 0) == 0) {
    std::string text;
    const std::string path = s.registry_path;
    if (ReadRegistrySetting(path, driver, name, &text)) return text;
    return std::nullopt;
  }
  return LoadedIni(s, fs).Get("QX" + std::string(driver), name);
}

}  // namespace

IniText IniText::Parse(std::string_view text) {
  IniText ini;
  if (text.size() > kMaxBytes) text = text.substr(0, kMaxBytes);
  std::string section;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    // Each line is cut to kMaxLine characters before trimming.
    std::string_view line = Trim(text.substr(i, std::min(end - i, kMaxLine)));
    // Past the last line, end + 1 is beyond the text and ends the loop.
    i = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // A header without ']' takes the rest of the line, so "[ab" names section AB.
      section = core::UpperAscii(Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      continue;
    }
    const size_t eq = line.find('=');
    // Pairs before any section header are dropped. For example, "[Drv]\nlevel = 5" stores section
    // DRV, key LEVEL and value "5".
    if (eq == std::string_view::npos || section.empty()) continue;
    const std::string key = core::UpperAscii(Trim(line.substr(0, eq)));
    if (key.empty()) continue;
    auto& keys = ini.m_sections[section];
    // The first occurrence of a key wins, as with the system's profile reader.
    keys.emplace(key, std::string(Trim(line.substr(eq + 1))));
  }
  return ini;
}

std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
  auto s = m_sections.find(core::UpperAscii(section));
  if (s == m_sections.end()) return std::nullopt;
  auto k = s->second.find(core::UpperAscii(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

// " -42x" gives -42 and "abc" gives 0. The running value is clamped to 2147483647 after every
// digit, so "99999999999" gives 2147483647 without overflowing.
int64_t IniNumber(std::string_view value) {
  value = Trim(value);
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  int64_t n = 0;
  for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  }
  return negative ? -n : n;
}

void SetSettingsIniFile(std::string path) {
  std::lock_guard lock(S().mutex);
  S().ini_file = std::move(path);
}
std::string SettingsIniFile() {
  std::lock_guard lock(S().mutex);
  return S().ini_file;
}
void SetSettingsRegistryPath(std::string path) {
  std::lock_guard lock(S().mutex);
  S().registry_path = std::move(path);
}
std::string SettingsRegistryPath() {
  std::lock_guard lock(S().mutex);
  return S().registry_path;
}
void SetReadSettings(bool on) {
  std::lock_guard lock(S().mutex);
  S().read = on;
}
bool ReadSettingsOn() {
  std::lock_guard lock(S().mutex);
  return S().read;
}

// The default is cached too: a later call for the same key with another default returns the first
// value until the cache is reset.
int64_t ReadNumberSetting(FileSystem& fs, std::string_view driver, std::string_view name,
                          int64_t default_value) {
  Settings& s = S();
  std::lock_guard lock(s.mutex);
  // Driver "mydrv" and name "Trace" give the key "MYDRV\TRACE", so names match regardless of case.
  const std::string cache_key = core::UpperAscii(driver) + "\\" + core::UpperAscii(name);
  if (auto it = s.numbers.find(cache_key); it != s.numbers.end()) return it->second;
  const auto text = Lookup(fs, driver, name);
  const int64_t value = text ? IniNumber(*text) : default_value;
  s.numbers[cache_key] = value;
  return value;
}

std::string ReadTextSetting(FileSystem& fs, std::string_view driver, std::string_view name,
                            std::string_view default_value) {
  Settings& s = S();
  std::lock_guard lock(s.mutex);
  const std::string cache_key = core::UpperAscii(driver) + "\\" + core::UpperAscii(name);
  if (auto it = s.texts.find(cache_key); it != s.texts.end()) return it->second;
  const auto text = Lookup(fs, driver, name);
  std::string value = text ? *text : std::string(default_value);
  s.texts[cache_key] = value;
  return value;
}

// The source settings (INI file, registry path, read switch, folder override) are kept.
void ResetSettingsCache() {
  std::lock_guard lock(S().mutex);
  S().numbers.clear();
  S().texts.clear();
  S().ini_loaded = false;
  S().ini = IniText{};
  S().migrated = false;
}

void SetApplicationDataFolder(std::optional<std::string> folder) {
  std::lock_guard lock(S().mutex);
  S().app_data = std::move(folder);
  S().app_data_set = true;
}

// The folder and the migrate flag are taken under the lock, and the file system is then used
// without it.
std::string DefaultDriversIni(FileSystem& fs) {
  Settings& s = S();
  std::string folder;
  bool migrate = false;
  {
    std::lock_guard lock(s.mutex);
    folder = AppDataFolder(s);
    migrate = !s.migrated;
    s.migrated = true;
  }
  if (folder.empty()) return {};
  const char sep = fs.Separator();
  auto join = [&](std::initializer_list<const char*> parts) {
    std::string path = folder;
    for (const char* p : parts) {
      // A separator is added only when the path does not already end in one, so "C:/x/" plus "a"
      // gives "C:/x/a".
      if (!path.empty() && path.back() != '\\' && path.back() != '/') path += sep;
      path += p;
    }
    return path;
  };
  const std::string current = join({"Orvane", "Tessel", "drivers.ini"});
  if (migrate) {
    const std::string old = join({"Orvane", "Tessel", "10.0", "drivers.ini"});
    std::unique_ptr<OsFile> probe;
    // The probe only tests whether the file can be opened; resetting it closes the file before the
    // next open or the copy.
    const bool have_new = fs.Open(current, OpenMode{0x40}, &probe) == 0;
    probe.reset();
    if (!have_new && fs.Open(old, OpenMode{0x40}, &probe) == 0) {
      probe.reset();
      // Delete the old file only once its contents are safe under the new name.
      if (fs.Copy(old, current) == 0) fs.Remove(old);
    }
  }
  return current;
}

}  // namespace tsl::files
