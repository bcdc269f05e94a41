// The process's modules as a source of window description resources. Win32.
#include "runtime/window/description_lookup.h"

#include "runtime/core/win32/windows_api.h"

#include <tlhelp32.h>

namespace tsl::window {
namespace {

// Implements ResourceSource with native module handles used directly as ModuleId values, so any
// handle that ResourceInstance or LoadedModules gives back can be passed straight to
// FindDescriptionResource.
class ModuleResourceSource final : public ResourceSource {
 public:
  std::optional<ModuleId> ResourceInstance() override {
    // Until the program registers another, the executable's own module serves as the
    // application's resource instance.
    return reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr));
  }

  // Takes a toolhelp snapshot of this process's modules and collects each module's handle in
  // snapshot order; a failed snapshot gives an empty list rather than an error.
  std::vector<ModuleId> LoadedModules() override {
    std::vector<ModuleId> modules;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snap == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snap, &entry); more; more = Module32Next(snap, &entry))
      modules.push_back(reinterpret_cast<ModuleId>(entry.hModule));
    CloseHandle(snap);
    return modules;
  }

  // Looks for a resource of type "DABDUMP" under `name`, copied into a std::string first because
  // the ANSI call needs a NUL-terminated name; string names match without regard to case. The span
  // points at the module's loaded resource bytes, not a copy. No resource, a failed load or a zero
  // size all give nullopt.
  std::optional<std::span<const std::uint8_t>> FindDescriptionResource(
      ModuleId module, std::string_view name) override {
    const std::string z(name);
    HMODULE h = reinterpret_cast<HMODULE>(module);
    HRSRC info = FindResourceA(h, z.c_str(), "DABDUMP");
    if (!info) return std::nullopt;
    HGLOBAL loaded = LoadResource(h, info);
    const DWORD size = SizeofResource(h, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return std::nullopt;
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
  }
};

}  // namespace

// One function-local instance, built on the first call and shared by every caller.
ResourceSource& PlatformResourceSource() {
  static ModuleResourceSource source;
  return source;
}

}  // namespace tsl::window
