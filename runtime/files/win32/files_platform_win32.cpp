// The file layer's operating-system services on Win32: process id, OutputDebugStringA,
// the driver's warning box and driver settings from the registry.
#include <cstring>
#include <string>

#include "runtime/files/driver_settings.h"
#include "runtime/files/files_platform.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::files {

namespace platform {
uint32_t ProcessId() { return GetCurrentProcessId(); }
uint32_t ThreadNumber() { return static_cast<uint32_t>(::tsl::core::win32::ThreadNumber()); }
// Copies the view into a string because OutputDebugStringA needs a null-terminated text, and adds
// CRLF so each call ends its own line.
void DebugOutput(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  OutputDebugStringA(text.c_str());
}
void WarningBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING);
}
// Converts in place, with the same buffer as source and destination, over exactly `length` bytes,
// so no terminator is needed.
void OemToAnsiText(char* text, uint32_t length) { OemToCharBuffA(text, text, length); }
void AnsiToOemText(char* text, uint32_t length) { CharToOemBuffA(text, text, length); }
}  // namespace platform

namespace {

// "HKEY_" + CLASSES_ROOT\, CURRENT_USER\, LOCAL_MACHINE\ or USERS\ selects the root.
bool SplitRoot(const std::string& path, HKEY* root, std::string* subkey) {
  struct Root {
    const char* prefix;
    HKEY key;
  } const roots[] = {
      {"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS\\", HKEY_USERS},
  };
  // Each prefix ends in a backslash, so a bare "HKEY_USERS" matches nothing;
  // "HKEY_CURRENT_USER\Soft\X" gives root HKEY_CURRENT_USER and subkey "Soft\X".
  for (const Root& r : roots) {
    const std::string prefix = r.prefix;
    if (path.compare(0, prefix.size(), prefix) == 0) {
      *root = r.key;
      *subkey = path.substr(prefix.size());
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadRegistrySetting(const std::string& path, std::string_view driver, std::string_view name,
                         std::string* text) {
  HKEY root;
  std::string subkey;
  if (!SplitRoot(path, &root, &subkey)) return false;
  // A separator is added only between a non-empty subkey and the driver name: "Soft" with driver
  // "ASCII" opens "Soft\ASCII", and an empty subkey opens the driver key right under the root.
  if (!subkey.empty() && subkey.back() != '\\') subkey += '\\';
  subkey += std::string(driver);
  HKEY key;
  if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[1024];
  DWORD type = 0, size = sizeof buffer - 1;
  const std::string value_name(name);
  const LONG r = RegQueryValueExA(key, value_name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer), &size);
  // The key is closed before the result is checked, so no path after a successful open leaves it
  // open.
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return false;
  if (type == REG_DWORD && size == 4) {
    DWORD v;
    memcpy(&v, buffer, 4);
    *text = std::to_string(v);
    return true;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // The stored string may lack its terminator; REG_EXPAND_SZ text is returned unexpanded.
    buffer[size] = '\0';
    *text = buffer;
    return true;
  }
  return false;
}

}  // namespace tsl::files
