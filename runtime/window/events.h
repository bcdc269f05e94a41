// Event codes and their names, and the engine's private window messages with their trace
// names. Portable: the tables are shared by the event loop, traces and `tessel event`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tsl::window {

// Inside the engine every event code carries this base; EVENT(), POST and REGISTER use the
// code without it.
inline constexpr std::uint32_t kEventBase = 0xA000;

// The named event codes (without the base). Codes outside this list (a program's own, for
// example 1023) are posted, registered and dispatched like any other.
enum class EventCode : std::uint16_t {
  kAccepted = 0x01,
  kNewSelection = 0x02,
  kScrollUp = 0x03,
  kScrollDown = 0x04,
  kPageUp = 0x05,
  kPageDown = 0x06,
  kScrollTop = 0x07,
  kScrollBottom = 0x08,
  kLocate = 0x09,
  kMouseUp = 0x0A,
  kMouseIn = 0x0B,
  kMouseOut = 0x0C,
  kMouseMove = 0x0D,
  kAlertKey = 0x0F,
  kPreAlert = 0x10,
  kDragging = 0x11,
  kDrag = 0x12,
  kDrop = 0x13,
  kScrollDrag = 0x14,
  kTabChanging = 0x15,
  kExpanding = 0x16,
  kContracting = 0x17,
  kExpanded = 0x18,
  kContracted = 0x19,
  kRejected = 0x1A,
  kDroppingDown = 0x1B,
  kDroppedDown = 0x1C,
  kScrollTrack = 0x1D,
  kColumnResize = 0x1E,
  kHeaderPressed = 0x1F,
  kSelected = 0x101,
  kSelecting = 0x102,
  kCloseWindow = 0x201,
  kCloseDown = 0x202,
  kOpenWindow = 0x203,
  kOpenFailed = 0x204,
  kLoseFocus = 0x205,
  kGainFocus = 0x206,
  kNestedLoop = 0x207,
  kSuspend = 0x208,
  kResume = 0x209,
  kNotify = 0x20A,
  kTimer = 0x20B,
  kDdeRequest = 0x20C,
  kDdeAdvise = 0x20D,
  kDdeData = 0x20E,
  kDdeExecute = 0x20F,
  kDdePoke = 0x210,
  kDdeClosed = 0x211,
  kMove = 0x220,
  kSize = 0x221,
  kRestore = 0x222,
  kMaximize = 0x223,
  kIconize = 0x224,
  kCompleted = 0x225,
  kMoved = 0x230,
  kSized = 0x231,
  kRestored = 0x232,
  kMaximized = 0x233,
  kIconized = 0x234,
  kDocked = 0x235,
  kUnDocked = 0x236,
  kBuildFile = 0x240,
  kBuildKey = 0x241,
  kBuildDone = 0x242,
};

// The internal code (with the base) of a named event.
constexpr std::uint32_t Internal(EventCode code) {
  return kEventBase + static_cast<std::uint32_t>(code);
}
// Field events concern a control: 0x01-0x1F and 0x101-0x102.
constexpr bool IsFieldEvent(std::uint32_t code) {
  return (code >= 0x01 && code <= 0x1F) || code == 0x101 || code == 0x102;
}

struct EventName {
  std::uint16_t code;
  std::string_view name;  // "EVENT:Accepted"
};
// The 65 named codes in ascending order.
std::span<const EventName> EventNames();
// The name of a code without the base ("EVENT:Sized"); empty when the code has none.
std::string_view NameOfEvent(std::uint32_t code);
// A code from a name, in any case, with or without the "EVENT:" prefix.
std::optional<std::uint16_t> EventFromName(std::string_view name);

// The engine's private window messages, 45057 to 45103.
inline constexpr unsigned kFirstPrivateMessage = 45057;  // 0xB001
inline constexpr unsigned kLastPrivateMessage = 45103;   // 0xB02F

enum class PrivateMessage : unsigned {
  kSetUse = 45057,        // refresh controls from their variables (a body ran elsewhere)
  kQuit = 45062,          // a closing window tells its dependants to quit
  kDockQuery = 45067,
  kRelease = 45076,       // a started thread may run (a thread message)
  kBringToFront = 45077,
  kTimer = 45078,         // WM_TIMER re-dispatched while the thread yields
  kEvent = 45083,         // wParam priority, lParam an event from another thread
  kWakeUp = 45084,        // the window's queue holds events; at most one pending
  kDestroy = 45091,
  kDirtyBars = 45095,
  kMerge = 45096,
  kTabBarChange = 45103,
};
constexpr unsigned Number(PrivateMessage m) { return static_cast<unsigned>(m); }

struct PrivateMessageName {
  unsigned number;
  std::string_view name;  // "QUERY_SETUSE"; empty for 45076, 45077, 45084, 45093
};
// All 47 messages in ascending order.
std::span<const PrivateMessageName> PrivateMessageNames();
// The trace name of a message; empty when it has none or is not private.
std::string_view NameOfPrivateMessage(unsigned number);
// A number from a trace name in any case; nullopt when unknown.
std::optional<unsigned> PrivateMessageFromName(std::string_view name);

// Messages the engine registers by name at start-up: windows answer the first with their
// window object, controls the second with their control object.
inline constexpr std::string_view kQueryScreenMessageName = "QX_QUERY_PSCREEN";
inline constexpr std::string_view kQueryFieldMessageName = "QX_QUERY_PFIELD";

}  // namespace tsl::window
