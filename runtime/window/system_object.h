// The SYSTEM object (window -4): the process-wide settings and hooks that programs read and
// change through properties. Portable.
//
// Every value is kept under a lock (hooks in atomics), so any thread may get or set at any
// time. Settings that belong to another layer are wired to it: the file layer's settings
// source and data path, the resource instance, the calendar's time-zero switch here; the
// native engine wires its own (threading, HALT's hook, Hide, character set, ...) through
// RegisterSystemWire at start-up.
#pragma once

#include "runtime/core/version_check.h"
#include "runtime/window/font_description.h"
#include "runtime/window/property_chain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsl::window {

// SYSTEM's chain: its own class (after SystemPropHook had its chance on a get).
class SystemLink final : public PropertyLink {
 public:
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;
};
SystemLink& SystemObject();

// A setting kept by another part of the runtime: `set` receives the value as given (after
// SYSTEM's own adjustments), `get` gives the text a get pushes. Either may be null: the
// kept text is then used.
struct SystemWire {
  void (*set)(std::string_view value) = nullptr;
  std::string (*get)() = nullptr;
};
// Wires a code (at start-up); returns the wire it replaces.
SystemWire RegisterSystemWire(std::int32_t code, SystemWire wire);

// Whether SYSTEM answers a code.
bool IsSystemCode(std::int32_t code);

// The kept values, for the parts of the runtime that read them.
std::string SystemText(std::int32_t code);
std::int32_t SystemNumber(std::int32_t code);
bool SystemFlag(std::int32_t code);

// The fonts of tool tips and status bars, kept as the font codes plus 16 and plus 20
// (name, size, colour, style). nullopt while neither the name nor the size is set: the
// system's own font applies.
enum class SystemFontGroup : std::uint8_t { kTips, kStatus };
std::optional<FontDescription> SystemGroupFont(SystemFontGroup group);

// ---- hooks -----------------------------------------------------------------------------
// Routine addresses the runtime calls instead of its own behaviour; 0 when none. Codes
// 31280-31295 and 31328-31336.
std::uintptr_t SystemHookAddress(std::int32_t code);

// Asked before every SYSTEM get with the code; pushes a value and answers non-zero to
// answer instead of SYSTEM.
using SystemPropHookFn = int (*)(std::int32_t code);
using HaltHookFn = void (*)(std::int32_t code);
using ThreadHookFn = void (*)();              // LockThreadHook, UnlockThreadHook, ThreadLockedHook
using WindowHookFn = void (*)(void* window);  // open and close of windows and reports
using LowResourcesHookFn = int (*)(int number);
// Hooks whose routines take the arguments of the dialog or report they replace: the part
// that calls one converts the address to its own signature.
using RoutineHookFn = void (*)();

SystemPropHookFn SystemPropHook();
HaltHookFn HaltHookRoutine();
ThreadHookFn LockThreadHook();
ThreadHookFn UnlockThreadHook();
ThreadHookFn ThreadLockedHook();
WindowHookFn OpenWindowHook();
WindowHookFn CloseWindowHook();
WindowHookFn OpenReportHook();
WindowHookFn CloseReportHook();
LowResourcesHookFn LowResourcesHook();
RoutineHookFn ColorDialogHook();
RoutineHookFn FileDialogHook();
RoutineHookFn FontDialogHook();
RoutineHookFn PrinterDialogHook();
RoutineHookFn MessageHook();
RoutineHookFn StopHook();
RoutineHookFn AssertHook();
RoutineHookFn AssertHook2();
RoutineHookFn FatalErrorHook();
RoutineHookFn InitAStringHook();
RoutineHookFn FileDialogAHook();
RoutineHookFn PrinterDialogAHook();
RoutineHookFn LastChanceHook();

// ---- DeferMove -------------------------------------------------------------------------
// The calling thread's batching of control moves: n > 0 collects until n moves are held,
// 0 applies what is held and stops, a negative setting keeps collecting. Each thread has
// its own setting and batch, so two threads resizing windows never mix their moves.
class DeferMoveState {
 public:
  // A new setting; true when a batch held now must be applied first.
  bool Set(std::int32_t setting);
  std::int32_t Setting() const { return m_setting; }
  bool Collecting() const { return m_setting != 0; }
  // Counts one collected move; true when the batch is now full and must be applied (the
  // collecting then ends).
  bool Add();
  std::int32_t Held() const { return m_held; }
  void Applied() { m_held = 0; }

 private:
  std::int32_t m_setting = 0;
  std::int32_t m_held = 0;
};
DeferMoveState& ThreadDeferMove();
// Applies the calling thread's batch (installed by the native engine).
using ApplyDeferredMovesFn = void (*)();
ApplyDeferredMovesFn SetApplyDeferredMoves(ApplyDeferredMovesFn apply);

// ---- versions --------------------------------------------------------------------------
// LibVersion reads the runtime's own version record, ExeVersion the program's (the
// process's record, set by the native start-up; the runtime's own until then). Without an
// index both read major x 1000 + minor x 100 (10000 for 10.0); index 1 the major, 2 the
// minor digit, 3 the build, 4 the runtime-library number; other indexes answer nothing.
void SetProgramVersion(const core::VersionRecord& version);

// WindowsVersion reads the operating system's version as the native layer reported it:
// without an index "major.minor.build", index 1 major, 2 minor, 3 build, 4 the platform
// id, 5 the service-pack text. Nothing answers until a version was reported.
struct OperatingSystemVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platform = 0;
  std::string service_pack;
};
void SetOperatingSystemVersion(std::optional<OperatingSystemVersion> version);

// Forgets every kept value (tests).
void ResetSystemObject();

}  // namespace tsl::window
