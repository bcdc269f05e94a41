// Lookup of window descriptions over the process's modules and the description lock.
// Portable.
#include "runtime/window/description_lookup.h"

#include "runtime/window/description_tree.h"
#include "runtime/window/window_errors.h"
#include "runtime/core/ascii_case.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace tsl::window {
namespace {

// One process-wide word: -1 while a thread builds or holds a description, 0 when free.
std::atomic<std::int32_t> g_lock{0};
thread_local bool t_holds_lock = false;

// Owned by the thread that holds the lock.
std::unique_ptr<Description> g_current;
std::atomic<ModuleId> g_module{0};
std::atomic<ResourceSource*> g_source{nullptr};
std::atomic<ModuleId> g_app_instance{0};  // 0: none registered

void SleepStep() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
std::atomic<void (*)()> g_wait_step{nullptr};

void TakeLock() {
  while (g_lock.exchange(-1, std::memory_order_acquire) < 0) {
    void (*step)() = g_wait_step.load();
    (step ? step : SleepStep)();
  }
  t_holds_lock = true;
}

void GiveLock() {
  t_holds_lock = false;
  g_lock.store(0, std::memory_order_release);
}

// Releases the lock and the buffer on every path out of a candidate, unless kept.
class CandidateGuard {
 public:
  CandidateGuard() { TakeLock(); }
  ~CandidateGuard() {
    if (m_keep) return;
    g_current.reset();
    GiveLock();
  }
  void Keep() { m_keep = true; }
  CandidateGuard(const CandidateGuard&) = delete;
  CandidateGuard& operator=(const CandidateGuard&) = delete;

 private:
  bool m_keep = false;
};

bool ResourceNamesModule(std::span<const std::uint8_t> bytes, std::string_view module) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (!nul) return false;
  const std::size_t n = static_cast<const std::uint8_t*>(nul) - bytes.data();
  return n == module.size() && std::memcmp(bytes.data(), module.data(), n) == 0;
}

}  // namespace

ResourceSource* SetResourceSource(ResourceSource* source) { return g_source.exchange(source); }

LockWaitStep SetDescriptionLockWaitStep(LockWaitStep step) { return g_wait_step.exchange(step); }

ResourceSource& CurrentResourceSource() {
  ResourceSource* s = g_source.load();
  return s ? *s : PlatformResourceSource();
}

ModuleId SetAppResourceInstance(ModuleId module) { return g_app_instance.exchange(module); }

std::optional<ModuleId> AppResourceInstance() {
  if (const ModuleId m = g_app_instance.load()) return m;
  return CurrentResourceSource().ResourceInstance();
}

std::uint32_t LoadWindowDescription(std::string_view module, std::string_view label) {
  if (t_holds_lock) {
    // The lock is not recursive: waiting here would never end.
    ReportWindowError(InternalError::kInternal501, kDetailNestedLookup);
    return 0;
  }
  ResourceSource& source = CurrentResourceSource();
  const std::string name = ResourceNameOfModule(module);
  const std::optional<ModuleId> instance = AppResourceInstance();

  // The window record in module m, or 0; sets `corrupt` when the matching description
  // does not decode.
  bool corrupt = false;
  auto try_module = [&](ModuleId m) -> std::uint32_t {
    const std::optional<std::span<const std::uint8_t>> bytes =
        source.FindDescriptionResource(m, name);
    if (!bytes || !ResourceNamesModule(*bytes, module)) return 0;
    CandidateGuard guard;
    std::optional<Description> d = Description::FromResource(*bytes);
    if (!d) return 0;
    const std::uint32_t window = d->FindWindow(label);
    if (window == 0) return 0;
    // Every record the engine will walk is checked once here, so the creation code can
    // rely on offsets that stay inside the buffer.
    if (!DecodeWindow(*d, window).ok) {
      corrupt = true;
      return 0;
    }
    g_current = std::make_unique<Description>(std::move(*d));
    g_module.store(m);
    guard.Keep();
    return window;
  };

  // The resource instance usually holds the description; the module list (costly to
  // take) is only walked when it does not.
  if (instance) {
    if (const std::uint32_t w = try_module(*instance)) return w;
    if (corrupt) {
      ReportWindowError(InternalError::kInternal502, kDetailCorrupt);
      return 0;
    }
  }
  for (ModuleId m : source.LoadedModules()) {
    if (instance && m == *instance) continue;
    if (const std::uint32_t w = try_module(m)) return w;
    if (corrupt) {
      ReportWindowError(InternalError::kInternal502, kDetailCorrupt);
      return 0;
    }
  }
  ReportWindowError(InternalError::kInternal502, kDetailDialog);
  return 0;
}

void ReleaseWindowDescription() {
  if (!t_holds_lock) return;
  g_current.reset();
  GiveLock();
}

const Description* CurrentDescription() { return t_holds_lock ? g_current.get() : nullptr; }
ModuleId DescriptionModule() { return g_module.load(); }
bool HoldsDescriptionLock() { return t_holds_lock; }

void MemoryResourceSource::AddResource(ModuleId module, std::string name,
                                       std::vector<std::uint8_t> bytes) {
  m_resources.push_back({module, std::move(name), std::move(bytes)});
}

std::optional<std::span<const std::uint8_t>> MemoryResourceSource::FindDescriptionResource(
    ModuleId module, std::string_view name) {
  for (const Entry& e : m_resources)
    if (e.module == module && core::EqualNoCase(e.name, name))
      return std::span<const std::uint8_t>(e.bytes);
  return std::nullopt;
}

}  // namespace tsl::window
