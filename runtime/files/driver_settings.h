// Per-driver settings for tracing (portable): read from an INI file (drivers.ini by
// default, section "QX" + driver name) or from the registry on Windows, each setting once
// per process. The INI reader is bounded and never fails on bad input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/files/os_file.h"

namespace tsl::files {

// An INI text parsed into sections of keys; names compare without regard to case.
class IniText {
 public:
  static constexpr size_t kMaxLine = 4096;
  static constexpr size_t kMaxBytes = 1u << 20;  // a larger file is read to this size

  static IniText Parse(std::string_view text);
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  size_t section_count() const { return m_sections.size(); }

 private:
  std::map<std::string, std::map<std::string, std::string>> m_sections;  // upper-case names
};

// The number at the start of an INI value the way profile readers take it: optional
// blanks and sign, then digits; anything else is 0.
int64_t IniNumber(std::string_view value);

// The settings source, process-wide (the SYSTEM properties 29526, 29527 and 29528).
void SetSettingsIniFile(std::string path);
std::string SettingsIniFile();
void SetSettingsRegistryPath(std::string path);
std::string SettingsRegistryPath();
void SetReadSettings(bool on);
bool ReadSettingsOn();

// Settings through the cache; defaults when unset or unreadable.
int64_t ReadNumberSetting(FileSystem& fs, std::string_view driver, std::string_view name,
                          int64_t default_value);
std::string ReadTextSetting(FileSystem& fs, std::string_view driver, std::string_view name,
                            std::string_view default_value);
// Forgets cached settings and the parsed INI file (tests, and after the source changes).
void ResetSettingsCache();

// The default drivers.ini: "\Orvane\Tessel\drivers.ini" under the user's application-data
// folder. On the first use, an older "\Orvane\Tessel\10.0\drivers.ini" is moved there when
// the new one does not exist (deleted only after the copy succeeded).
std::string DefaultDriversIni(FileSystem& fs);
// The application-data folder (APPDATA; on the host $HOME/.config). Replaceable for tests.
void SetApplicationDataFolder(std::optional<std::string> folder);

// Reads a value from the registry path ("HKEY_CURRENT_USER\..."), subkey `driver`, value
// `name`. Only the Windows build has a registry; elsewhere nothing is found.
bool ReadRegistrySetting(const std::string& path, std::string_view driver, std::string_view name,
                         std::string* text);

}  // namespace tsl::files
