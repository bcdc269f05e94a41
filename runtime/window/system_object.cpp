// The SYSTEM object: kept values, wires to the layers that own settings, hooks and the
// per-thread DeferMove batch. Portable.
#include "runtime/window/system_object.h"

#include "runtime/core/decimal.h"
#include "runtime/core/string_stack.h"
#include "runtime/files/driver_services.h"
#include "runtime/files/driver_settings.h"
#include "runtime/format/calendar.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_element.h"
#include "runtime/window/property_names.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace tsl::window {
namespace {

// The first and last hook codes. They also size the hook array: 31336 - 31280 + 1 gives 57 slots,
// indexed by code - kFirstHook.
constexpr std::int32_t kFirstHook = 31280;
constexpr std::int32_t kLastHook = 31336;
constexpr std::int32_t Code(PropCode c) { return static_cast<std::int32_t>(c); }

// Two ranges count as hooks: 31280 to 31295 without the two character-set codes, and
// kThreadLockedHook up to kLastHook. Codes between the ranges are not hooks, though their slots
// exist in the array.
bool IsHookCode(std::int32_t code) {
  return (code >= kFirstHook && code <= 31295 && code != Code(PropCode::kCharSet) &&
          code != Code(PropCode::kFontCharSet)) ||
         (code >= Code(PropCode::kThreadLockedHook) && code <= kLastHook);
}

// SYSTEM codes that carry no SYSTEM flag in the name table, or no name at all.
constexpr PropCode kOtherSystemCodes[] = {
    PropCode::kThreading, PropCode::kHide, PropCode::kPalette, PropCode::kDataPath,
    PropCode::kTempPagePath, PropCode::kTempImagePath, PropCode::kTipDelay,
    PropCode::kTipDisplay, PropCode::kNoTips, PropCode::kDeferMove,
    PropCode::kTimeZeroIsLongOne, PropCode::kColorHighByte, PropCode::kSettingsIniFile,
    PropCode::kSettingsRegistryPath, PropCode::kReadSettings,
};

// Values before any set.
struct Default {
  PropCode code;
  const char* text;
};
// Returned by KeptText only while no value has been set for the code. After ResetSystemObject the
// defaults show through again.
constexpr Default kDefaults[] = {
    {PropCode::kThreading, "1"},
    {PropCode::kTipDelay, "50"},
    {PropCode::kTipDisplay, "500"},
};

// Decides how Set rewrites a value before keeping it, and whether Get pushes a number instead of
// text.
enum class ValueKind { kText, kNumber, kFlag, kAddress };

// The checks run in order: hooks first, then the font groups, then the settings codes, then the
// name table. Unknown codes are text. Within the font range every fourth code from the name is
// text and the rest are numbers: kTipsFontName + 0 is text, while +1 (size), +2 (colour) and +3
// (style) are numbers.
ValueKind KindOfCode(std::int32_t code) {
  if (IsHookCode(code)) return ValueKind::kAddress;
  if (code >= Code(PropCode::kTipsFontName) && code <= Code(PropCode::kStatusFontStyle))
    return (code - Code(PropCode::kTipsFontName)) % 4 == 0 ? ValueKind::kText : ValueKind::kNumber;
  if (code == Code(PropCode::kSettingsIniFile) || code == Code(PropCode::kSettingsRegistryPath))
    return ValueKind::kText;
  if (code == Code(PropCode::kReadSettings)) return ValueKind::kFlag;
  // When several names share a code, only the first in table order decides the kind.
  const auto names = NamesOfCode(code);
  if (names.empty()) return ValueKind::kText;
  switch (names.front()->type & prop_type::kKindMask) {
    case prop_type::kNumber: return ValueKind::kNumber;
    case prop_type::kAttribute: return ValueKind::kFlag;
    default: return ValueKind::kText;
  }
}

// Values and wires are guarded by the mutex. Hook addresses sit in atomics outside it, so
// SystemHookAddress can read them without taking the lock.
struct Store {
  std::mutex mutex;
  std::map<std::int32_t, std::string> values;
  std::map<std::int32_t, SystemWire> wires;
  std::array<std::atomic<std::uintptr_t>, kLastHook - kFirstHook + 1> hooks{};
};
// A function-local static, so it is built on first use by whichever thread arrives first.
Store& S() {
  static Store store;
  return store;
}

// The text is parsed as a decimal and truncated. For example, "12345.7" gives 12345, and anything
// not above zero gives 0.
std::uintptr_t AddressOf(std::string_view value) {
  const double d = core::DecimalToDouble(core::DecimalFromText(value.data(), value.size()));
  return d > 0 ? static_cast<std::uintptr_t>(d) : 0;
}

// The text kept for later reads. Numbers are re-rendered through PropertyNumber, flags become "1"
// or "", and addresses become a decimal integer. Text is kept unchanged.
std::string Canonical(ValueKind kind, std::string_view value) {
  switch (kind) {
    case ValueKind::kNumber: return std::to_string(PropertyNumber(value));
    case ValueKind::kFlag: return PropertyFlag(value) ? "1" : "";
    case ValueKind::kAddress: return std::to_string(AddressOf(value));
    case ValueKind::kText: break;
  }
  return std::string(value);
}

std::string ModuleText(core::ModuleId id) { return std::to_string(id); }

// The wires to the portable layers.
void WirePortableLayers(std::map<std::int32_t, SystemWire>& wires) {
  // Each setter receives the value as given. Set keeps its own canonical copy in the store as
  // well.
  wires[Code(PropCode::kSettingsIniFile)] = {
      [](std::string_view v) { files::SetSettingsIniFile(std::string(v)); },
      [] { return files::SettingsIniFile(); }};
  wires[Code(PropCode::kSettingsRegistryPath)] = {
      [](std::string_view v) { files::SetSettingsRegistryPath(std::string(v)); },
      [] { return files::SettingsRegistryPath(); }};
  wires[Code(PropCode::kReadSettings)] = {
      [](std::string_view v) { files::SetReadSettings(PropertyFlag(v)); },
      [] { return std::string(files::ReadSettingsOn() ? "1" : ""); }};
  // An empty data path clears it: relative names go to the current directory again
  // (".\" reads back) rather than to the root a lone "\" would name.
  wires[Code(PropCode::kDataPath)] = {
      [](std::string_view v) {
        // Trailing blanks are trimmed before the separator test. For example, "C:\Data  " becomes
        // "C:\Data\", and "   " becomes empty.
        std::string path(v);
        while (!path.empty() && path.back() == ' ') path.pop_back();
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
        files::SetDataPath(std::move(path));
      },
      [] {
        std::string path = files::DataPath();
        return path.empty() ? std::string(".\\") : path;
      }};
  wires[Code(PropCode::kAppInstance)] = {
      [](std::string_view v) { SetAppResourceInstance(static_cast<core::ModuleId>(AddressOf(v))); },
      [] { return ModuleText(AppResourceInstance().value_or(core::kNoModule)); }};
  // There is no setter. Once a program sets ImageInstance, SystemText returns the kept value
  // instead of this getter.
  wires[Code(PropCode::kImageInstance)] = {nullptr, [] { return ModuleText(DescriptionModule()); }};
  wires[Code(PropCode::kTimeZeroIsLongOne)] = {
      [](std::string_view v) { format::SetTimeZeroIsLongOne(PropertyFlag(v)); },
      [] { return std::string(format::TimeZeroIsLongOne() ? "1" : ""); }};
}

// The plain bool relies on every caller already holding S().mutex. The portable wires are
// installed before the first registration, so a later RegisterSystemWire replaces them.
std::map<std::int32_t, SystemWire>& Wires() {
  // Called with the store's lock held.
  static bool wired = false;
  if (!wired) {
    WirePortableLayers(S().wires);
    wired = true;
  }
  return S().wires;
}

// Returns a copy so that the wire's functions run after the lock is released. A setter or getter
// may then reach back into SYSTEM without deadlocking.
SystemWire WireOf(std::int32_t code) {
  std::lock_guard lock(S().mutex);
  auto& wires = Wires();
  const auto it = wires.find(code);
  return it == wires.end() ? SystemWire{} : it->second;
}

// The order is the kept value, then the built-in default, then empty text.
std::string KeptText(std::int32_t code) {
  std::lock_guard lock(S().mutex);
  const auto it = S().values.find(code);
  if (it != S().values.end()) return it->second;
  for (const Default& d : kDefaults)
    if (Code(d.code) == code) return d.text;
  return {};
}

// True only after a Set since start-up or the last reset. Defaults do not count.
bool KeptSet(std::int32_t code) {
  std::lock_guard lock(S().mutex);
  return S().values.count(code) != 0;
}

// SYSTEM gets made by the hook itself go to SYSTEM, not back into the hook.
thread_local bool t_in_prop_hook = false;

// Turns the stored address into a function pointer. An unset hook stores 0, so the result is null.
template <typename Fn>
Fn HookAs(std::int32_t code) {
  return reinterpret_cast<Fn>(SystemHookAddress(code));
}

// Atomic, so the native engine can install the function from one thread while others read it.
std::atomic<ApplyDeferredMovesFn>& ApplyMoves() {
  static std::atomic<ApplyDeferredMovesFn> apply{nullptr};
  return apply;
}

// A lock separate from the store's, so version reads never wait on settings traffic.
struct Versions {
  std::mutex mutex;
  core::VersionRecord program = core::BuiltInVersion();
  std::optional<OperatingSystemVersion> os;
};
Versions& V() {
  static Versions versions;
  return versions;
}

bool IsVersionCode(std::int32_t code) {
  return code == Code(PropCode::kLibVersion) || code == Code(PropCode::kExeVersion) ||
         code == Code(PropCode::kWindowsVersion);
}

// One field of a runtime version record: -1 the combined number, 0-3 the fields.
std::optional<std::int32_t> RecordField(const core::VersionRecord& r, std::int32_t field) {
  switch (field) {
    // For example, major 10 and minor 0 give 10000, and major 9 with minor 2 gives 9200.
    case -1: return r.major * 1000 + r.minor * 100;
    case 0: return r.major;
    case 1: return r.minor;
    case 2: return r.build;
    case 3: return r.rtl;
    default: return std::nullopt;
  }
}

// Pushes a version property; `field` is -1 for the plain form, else the index - 1. False
// when nothing answers.
bool PushVersion(std::int32_t code, std::int32_t field) {
  // The reported version is copied under the lock. Pushing then happens outside the lock.
  if (code == Code(PropCode::kWindowsVersion)) {
    std::optional<OperatingSystemVersion> os;
    {
      std::lock_guard lock(V().mutex);
      os = V().os;
    }
    // Nothing has been reported yet, so false lets the caller answer nothing.
    if (!os) return false;
    switch (field) {
      case -1:
        // For example, major 6, minor 1 and build 7601 push "6.1.7601".
        core::PushTextCopy(std::to_string(os->major) + "." + std::to_string(os->minor) + "." +
                           std::to_string(os->build));
        return true;
      case 0: core::PushInteger(static_cast<std::int32_t>(os->major)); return true;
      case 1: core::PushInteger(static_cast<std::int32_t>(os->minor)); return true;
      case 2: core::PushInteger(static_cast<std::int32_t>(os->build)); return true;
      case 3: core::PushInteger(static_cast<std::int32_t>(os->platform)); return true;
      case 4: core::PushTextCopy(os->service_pack); return true;
      default: return false;
    }
  }
  // LibVersion reads the built-in record. Only ExeVersion takes the program's record, copied under
  // the lock.
  core::VersionRecord record = core::BuiltInVersion();
  if (code == Code(PropCode::kExeVersion)) {
    std::lock_guard lock(V().mutex);
    record = V().program;
  }
  // Any field outside -1 to 3 gives nullopt, so nothing is pushed.
  const auto value = RecordField(record, field);
  if (!value) return false;
  core::PushInteger(*value);
  return true;
}

}  // namespace

void SetProgramVersion(const core::VersionRecord& version) {
  std::lock_guard lock(V().mutex);
  V().program = version;
}

void SetOperatingSystemVersion(std::optional<OperatingSystemVersion> version) {
  std::lock_guard lock(V().mutex);
  V().os = std::move(version);
}

// The sources are tried in order: hook ranges, font groups, the fixed list, and finally the name
// table's SYSTEM flag.
bool IsSystemCode(std::int32_t code) {
  if (IsHookCode(code)) return true;
  if (code >= Code(PropCode::kTipsFontName) && code <= Code(PropCode::kStatusFontStyle)) return true;
  for (PropCode c : kOtherSystemCodes)
    if (Code(c) == code) return true;
  for (const PropertyName* p : NamesOfCode(code))
    if (p->type & prop_type::kSystem) return true;
  return false;
}

// operator[] default-constructs an empty wire for a new code, so the first registration returns
// {null, null}. Registering an empty wire makes the code fall back to the kept text.
SystemWire RegisterSystemWire(std::int32_t code, SystemWire wire) {
  std::lock_guard lock(S().mutex);
  auto& wires = Wires();
  SystemWire previous = wires[code];
  wires[code] = wire;
  return previous;
}

// Precedence: a wired getter (except ImageInstance once set), then the calling thread's DeferMove
// setting, then the hook address, then the kept value or default.
std::string SystemText(std::int32_t code) {
  if (const SystemWire w = WireOf(code); w.get) {
    // ImageInstance reads the description's module until a program sets its own.
    if (code != Code(PropCode::kImageInstance) || !KeptSet(code)) return w.get();
  }
  if (code == Code(PropCode::kDeferMove)) return std::to_string(ThreadDeferMove().Setting());
  if (IsHookCode(code)) return std::to_string(SystemHookAddress(code));
  return KeptText(code);
}

std::int32_t SystemNumber(std::int32_t code) { return PropertyNumber(SystemText(code)); }
bool SystemFlag(std::int32_t code) { return PropertyFlag(SystemText(code)); }

// Reads four consecutive codes starting at the group's name code: name, size, colour and style.
std::optional<FontDescription> SystemGroupFont(SystemFontGroup group) {
  const std::int32_t first = Code(group == SystemFontGroup::kTips ? PropCode::kTipsFontName : PropCode::kStatusFontName);
  FontDescription f;
  f.typeface = SystemText(first);
  const std::int32_t size = SystemNumber(first + 1);
  // Absent only when the name is empty and the size is not positive. A name alone, or a size
  // alone, gives a font.
  if (f.typeface.empty() && size <= 0) return std::nullopt;
  // The size is clamped to a byte. For example, 300 becomes 255 and -5 becomes 0.
  f.size = static_cast<std::uint8_t>(std::clamp(size, 0, 255));
  const std::string colour = SystemText(first + 2);
  // An empty colour gives -1. A style of 0 or less reads as 400.
  f.colour = colour.empty() ? -1 : PropertyNumber(colour);
  const std::int32_t style = SystemNumber(first + 3);
  f.style = style > 0 ? style : 400;
  return f;
}

// Indexed version forms are answered before the form check. Any other non-plain form, or a code
// SYSTEM does not own, returns false so the chain goes on.
bool SystemLink::Get(const PropertyCall& call) {
  const bool version = IsVersionCode(call.code);
  if (version && call.form == PropertyForm::kIndexed) return PushVersion(call.code, call.index);
  if (call.form != PropertyForm::kPlain || !(version || IsSystemCode(call.code))) return false;
  // The thread-local flag makes a SYSTEM get made from inside the hook skip the hook instead of
  // recursing into it.
  if (SystemPropHookFn hook = SystemPropHook(); hook && !t_in_prop_hook) {
    t_in_prop_hook = true;
    const int answered = hook(call.code);
    t_in_prop_hook = false;
    if (answered) return true;
  }
  // A program may replace the operating system's text (every SYSTEM name reads back what
  // was set); the runtime's and the program's versions are read-only.
  if (version && !(call.code == Code(PropCode::kWindowsVersion) && KeptSet(call.code)))
    return PushVersion(call.code, -1);
  const std::string text = SystemText(call.code);
  // Hook codes push the current address as a number instead of the kept text.
  if (KindOfCode(call.code) == ValueKind::kAddress)
    core::PushDouble(static_cast<double>(SystemHookAddress(call.code)));
  else
    core::PushTextCopy(text);
  return true;
}

// Version codes are swallowed with true, so no later link handles the set.
bool SystemLink::Set(const PropertyCall& call, std::string_view value) {
  // The runtime's and the program's versions are read-only: a set is ignored.
  if (call.code == Code(PropCode::kLibVersion) || call.code == Code(PropCode::kExeVersion)) return true;
  if (call.form != PropertyForm::kPlain || !IsSystemCode(call.code)) return false;
  const std::int32_t code = call.code;
  const ValueKind kind = KindOfCode(code);
  // DeferMove is never kept in the store. It changes only the calling thread's state.
  if (code == Code(PropCode::kDeferMove)) {
    DeferMoveState& state = ThreadDeferMove();
    // When moves are held, the installed routine applies them. The held count is then cleared even
    // if no routine is installed.
    if (state.Set(PropertyNumber(value))) {
      if (ApplyDeferredMovesFn apply = ApplyMoves().load()) apply();
      state.Applied();
    }
    return true;
  }
  // The atomic is updated before the text, so hook callers see the new address at once.
  if (kind == ValueKind::kAddress)
    S().hooks[static_cast<std::size_t>(code - kFirstHook)].store(AddressOf(value));
  {
    std::lock_guard lock(S().mutex);
    // The canonical text is kept even for wired codes. This is what lets ImageInstance and
    // WindowsVersion read back a set value.
    S().values[code] = Canonical(kind, value);
  }
  // The wire's setter gets the raw value, outside the lock.
  if (const SystemWire w = WireOf(code); w.set) w.set(value);
  return true;
}

SystemLink& SystemObject() {
  static SystemLink link;
  return link;
}

// Codes that are not hooks give 0. Valid hook codes index 0 to 56.
std::uintptr_t SystemHookAddress(std::int32_t code) {
  if (!IsHookCode(code)) return 0;
  return S().hooks[static_cast<std::size_t>(code - kFirstHook)].load();
}

SystemPropHookFn SystemPropHook() { return HookAs<SystemPropHookFn>(Code(PropCode::kSystemPropHook)); }
HaltHookFn HaltHookRoutine() { return HookAs<HaltHookFn>(Code(PropCode::kHaltHook)); }
// Fixed codes index the hook array directly. Each accessor returns null until a program sets an
// address.
ThreadHookFn LockThreadHook() { return HookAs<ThreadHookFn>(31295); }
ThreadHookFn UnlockThreadHook() { return HookAs<ThreadHookFn>(31294); }
ThreadHookFn ThreadLockedHook() { return HookAs<ThreadHookFn>(31328); }
WindowHookFn OpenWindowHook() { return HookAs<WindowHookFn>(31330); }
WindowHookFn CloseWindowHook() { return HookAs<WindowHookFn>(31331); }
WindowHookFn OpenReportHook() { return HookAs<WindowHookFn>(31332); }
WindowHookFn CloseReportHook() { return HookAs<WindowHookFn>(31333); }
LowResourcesHookFn LowResourcesHook() { return HookAs<LowResourcesHookFn>(31336); }
RoutineHookFn ColorDialogHook() { return HookAs<RoutineHookFn>(31280); }
RoutineHookFn FileDialogHook() { return HookAs<RoutineHookFn>(31281); }
RoutineHookFn FontDialogHook() { return HookAs<RoutineHookFn>(31282); }
RoutineHookFn PrinterDialogHook() { return HookAs<RoutineHookFn>(31283); }
RoutineHookFn MessageHook() { return HookAs<RoutineHookFn>(31285); }
RoutineHookFn StopHook() { return HookAs<RoutineHookFn>(31286); }
RoutineHookFn AssertHook() { return HookAs<RoutineHookFn>(31287); }
RoutineHookFn FatalErrorHook() { return HookAs<RoutineHookFn>(31288); }
RoutineHookFn AssertHook2() { return HookAs<RoutineHookFn>(31292); }
RoutineHookFn InitAStringHook() { return HookAs<RoutineHookFn>(31293); }
RoutineHookFn FileDialogAHook() { return HookAs<RoutineHookFn>(31329); }
RoutineHookFn LastChanceHook() { return HookAs<RoutineHookFn>(31334); }
RoutineHookFn PrinterDialogAHook() { return HookAs<RoutineHookFn>(31335); }

// Whether to apply is judged from the count before the new setting is stored. The count itself is
// cleared only by Applied.
bool DeferMoveState::Set(std::int32_t setting) {
  const bool apply = m_held > 0;
  m_setting = setting;
  return apply;
}

// With a setting of 3, the third Add returns true and the setting drops to 0, which stops
// collecting. A setting of 0 or below never returns true here.
bool DeferMoveState::Add() {
  ++m_held;
  if (m_setting > 0 && m_held >= m_setting) {
    m_setting = 0;
    return true;
  }
  return false;
}

DeferMoveState& ThreadDeferMove() {
  // A trivially destructible value per thread: nothing to release at the thread's end.
  thread_local DeferMoveState state;
  return state;
}

// Returns the previously installed routine, so a caller can restore it.
ApplyDeferredMovesFn SetApplyDeferredMoves(ApplyDeferredMovesFn apply) {
  return ApplyMoves().exchange(apply);
}

// Wires are left in place. Only the calling thread's DeferMove state is reset; other threads keep
// theirs.
void ResetSystemObject() {
  {
    std::lock_guard lock(S().mutex);
    S().values.clear();
  }
  SetProgramVersion(core::BuiltInVersion());
  SetOperatingSystemVersion(std::nullopt);
  for (auto& h : S().hooks) h.store(0);
  ThreadDeferMove() = DeferMoveState{};
}

}  // namespace tsl::window
