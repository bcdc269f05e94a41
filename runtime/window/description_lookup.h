// Finding a window description among the modules of the process, the one current
// description buffer, and the process-wide description lock. Portable; the module list
// and resource access sit behind ResourceSource (Win32 implementation in win32/).
#pragma once

#include "runtime/window/description.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/core/module_id.h"

namespace tsl::window {

using core::ModuleId;

// Where description resources live: per module, resources of type DABDUMP by name.
class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  // The resource instance used when the program has registered none, if any.
  virtual std::optional<ModuleId> ResourceInstance() = 0;
  // The loaded modules of the process, in list order.
  virtual std::vector<ModuleId> LoadedModules() = 0;
  // The bytes of the DABDUMP resource `name` of a module, names matched without regard
  // to case; nullopt when the module has none. The bytes stay valid while the module is.
  virtual std::optional<std::span<const std::uint8_t>> FindDescriptionResource(
      ModuleId module, std::string_view name) = 0;
};

// The source used by lookups. Null restores the platform's own (the process's modules on
// Windows; an empty source elsewhere). Not to be changed while a lookup runs. Returns the
// source installed before.
ResourceSource* SetResourceSource(ResourceSource* source);
ResourceSource& CurrentResourceSource();
ResourceSource& PlatformResourceSource();

// What a thread waiting for the description lock does between attempts; null restores a
// 1 ms sleep. A thread that owns windows must not sleep blind there (another thread's MDI
// child being created sends to it), so the native engine installs a step that lets sent
// messages through. Returns the step installed before.
using LockWaitStep = void (*)();
LockWaitStep SetDescriptionLockWaitStep(LockWaitStep step);

// The module registered as the application's resource instance (the SYSTEM property
// AppInstance): every lookup tries it first. 0 removes the registration, and the source's
// own default applies again (the executable on Windows). Any thread; takes effect with the
// next lookup. Returns the registration it replaces.
ModuleId SetAppResourceInstance(ModuleId module);
// The module lookups try first: the registered one, else the current source's default;
// nullopt when there is neither.
std::optional<ModuleId> AppResourceInstance();

// Looks up the window `label` of `module`: tries the resource instance, then every loaded
// module, taking the description lock for each candidate. On success returns the offset of
// the window record; the buffer and the lock stay held by the calling thread until
// ReleaseWindowDescription. Returns 0 and reports internal error 502 "WSLDIAL" when no
// module holds it, 502 "WSLDESC" when the matching description is corrupt, and 501
// "WSLLOCK" when the calling thread already holds the lock; the lock is released on every
// failing path.
std::uint32_t LoadWindowDescription(std::string_view module, std::string_view label);
// Frees the buffer and releases the lock (no effect on a thread that does not hold it).
void ReleaseWindowDescription();
// The current buffer while the calling thread holds it, else null.
const Description* CurrentDescription();
// The module the current (or last) description was found in.
ModuleId DescriptionModule();
// Whether the calling thread holds the description lock.
bool HoldsDescriptionLock();

// A source over resources registered in memory (tests, tools).
class MemoryResourceSource final : public ResourceSource {
 public:
  void SetResourceInstance(std::optional<ModuleId> module) { m_instance = module; }
  void AddModule(ModuleId module) { m_modules.push_back(module); }
  void AddResource(ModuleId module, std::string name, std::vector<std::uint8_t> bytes);

  std::optional<ModuleId> ResourceInstance() override { return m_instance; }
  std::vector<ModuleId> LoadedModules() override { return m_modules; }
  std::optional<std::span<const std::uint8_t>> FindDescriptionResource(
      ModuleId module, std::string_view name) override;

 private:
  struct Entry {
    ModuleId module;
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::optional<ModuleId> m_instance;
  std::vector<ModuleId> m_modules;
  std::vector<Entry> m_resources;
};

}  // namespace tsl::window
