// Command identifiers of menu items, the table of standard actions, and how a native menu
// or button command is routed to its control in the application frame and in a window.
// Portable: the native side supplies the ports.
#pragma once

#include <cstdint>

namespace tsl::window {

// An engine control's native command identifier is this plus its field equate.
inline constexpr std::uint32_t kCommandIdBase = 0x4000;
// Menu and accelerator commands in this range with no control belong to the popup owner.
inline constexpr std::uint32_t kPopupCommandFirst = 0x8001;
inline constexpr std::uint32_t kPopupCommandLast = 0x9FFF;
// The native Cancel command.
inline constexpr std::uint32_t kCancelCommand = 2;

// Field equates the frame's standard items carry.
inline constexpr std::int32_t kFeqExit = -3;
inline constexpr std::int32_t kFeqCut = -5;
inline constexpr std::int32_t kFeqCopy = -6;
inline constexpr std::int32_t kFeqPaste = -7;

// The 16-bit command identifier of a control (0x3FFD for ?EXIT).
constexpr std::uint32_t CommandIdOf(std::int32_t feq) {
  return (kCommandIdBase + static_cast<std::uint32_t>(feq)) & 0xFFFF;
}
// The field equate a command identifier names (identifiers are 16 bits).
constexpr std::int32_t FeqOfCommand(std::uint32_t id) {
  return static_cast<std::int32_t>(id & 0xFFFF) - static_cast<std::int32_t>(kCommandIdBase);
}

// What a standard behaviour number does.
enum class ActionKind : std::uint8_t {
  kNone,             // not a standard action: the caller goes on as without one
  kTileVertical,     // 2, 18: side by side
  kTileHorizontal,   // 17: one above the other
  kCascade,          // 3
  kArrangeIcons,     // 4
  kHelpIndex,        // 5
  kHelpOnHelp,       // 6
  kHelpEmptyKeyword, // 7
  kHelpTopic,        // 8
  kCut,              // 10
  kCopy,             // 11
  kPaste,            // 12
  kClear,            // 13
  kUndo,             // 14
  kClose,            // 15
  kPrinterSetup,     // 16
};

// Where an action's message goes.
enum class ActionTarget : std::uint8_t {
  kNone,
  kMdiClient,     // the frame's MDI client (nothing without a frame)
  kFocusControl,  // the focus window, only when it is an engine control
  kWindow,        // the window the action runs for
  kHelp,
  kPrinter,
};

// Native message numbers the actions send (fixed by the platform).
inline constexpr std::uint32_t kMsgClose = 0x0010;
inline constexpr std::uint32_t kMsgCut = 0x0300;
inline constexpr std::uint32_t kMsgCopy = 0x0301;
inline constexpr std::uint32_t kMsgPaste = 0x0302;
inline constexpr std::uint32_t kMsgClear = 0x0303;
inline constexpr std::uint32_t kMsgUndo = 0x0304;
inline constexpr std::uint32_t kMsgMdiCascade = 0x0227;
inline constexpr std::uint32_t kMsgMdiTile = 0x0226;
inline constexpr std::uint32_t kMsgMdiIconArrange = 0x0228;

struct StandardActionInfo {
  ActionKind action = ActionKind::kNone;
  ActionTarget target = ActionTarget::kNone;
  std::uint32_t message = 0;  // the native message, 0 for none
  std::uint32_t wparam = 0;   // its first parameter (the tiling direction)
};
StandardActionInfo LookUpStandardAction(std::int32_t number);

// What DoStandardAction needs of the native side. `window` is the window the action runs
// for, opaque here.
class StandardActionPort {
 public:
  virtual ~StandardActionPort() = default;
  // The frame's MDI client exists.
  virtual bool HasMdiClient() = 0;
  virtual void SendToMdiClient(std::uint32_t message, std::uint32_t wparam) = 0;
  // The focus window still exists and carries the engine's control property.
  virtual bool FocusIsEngineControl() = 0;
  virtual void SendToFocus(std::uint32_t message) = 0;
  virtual void SendClose(void* window) = 0;
  // The program's printer-dialog hook, else the runtime's printer dialog; false when
  // neither can be shown.
  virtual bool PrinterSetup(void* window) = 0;
  // Opens the requested help view; true when it showed.
  virtual bool ShowHelp(void* window, ActionKind action) = 0;
  virtual void SetHelpShown(void* window) = 0;
};

// Carries out standard action `number` for `window`; false when the number is none. An
// action without a frame, focus control or target still counts as carried out; so does a
// clipboard message sent to an engine control, whatever the control answers (edit controls
// answer 0 to all of them).
bool RunStandardAction(StandardActionPort& port, void* window, std::int32_t number);

// A control a command identifier names, as routing sees it.
struct CommandControl {
  std::int32_t feq = 0;
  bool is_item = false;      // an ITEM of a menu
  bool is_button = false;    // kind BUTTON
  std::int32_t std_action = 0;
  bool frame_own = false;    // an item of the frame's own menu bar
  void* owner = nullptr;     // the window whose menu declared it (merged items)
  void* control = nullptr;   // the native side's object
};

// The native side of command routing.
class CommandPort {
 public:
  virtual ~CommandPort() = default;
  // The control with this identifier among the window's controls (and, in the frame, the
  // merged menu items); null when none.
  virtual const CommandControl* FindControl(std::uint32_t id) = 0;
  // Hands the command to the window's current popup-owner control; false when it has none.
  virtual bool QueryPopupOwner(std::uint32_t id) = 0;
  virtual void DefaultProcessing() = 0;
  virtual bool StandardAction(void* target, std::int32_t number) = 0;
  // Forwards the command unchanged to another window, without waiting for it.
  virtual void Forward(void* target) = 0;
  virtual void ToggleCheck(const CommandControl& item) = 0;
  virtual void PostAccepted(void* to, std::int32_t feq) = 0;
  // The engine's private command notification to the control's own window.
  virtual void QueryControl(const CommandControl& control) = 0;
  virtual void PostClose() = 0;
  // The frame's active window, null when none.
  virtual void* ActiveWindow() = 0;
};

// WM_COMMAND in the application frame. `from_control`: the command came with a sending
// control (not a menu or accelerator).
void RouteFrameCommand(CommandPort& port, void* frame, std::uint32_t id, bool from_control);
// WM_COMMAND in a window (MDI child or plain window).
void RouteWindowCommand(CommandPort& port, void* window, void* frame, std::uint32_t id,
                        bool from_control);
// A BUTTON pressed: its standard action whatever it answers, else EVENT:Accepted.
void PressButton(CommandPort& port, void* window, const CommandControl& button);

}  // namespace tsl::window
