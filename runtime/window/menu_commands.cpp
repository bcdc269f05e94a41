// Standard actions and command routing. Portable.
#include "runtime/window/menu_commands.h"

namespace tsl::window {
namespace {

struct ActionRow {
  std::int32_t number;
  StandardActionInfo info;
};

constexpr std::uint32_t kTileVertical = 0;    // MDITILE_VERTICAL
constexpr std::uint32_t kTileHorizontal = 1;  // MDITILE_HORIZONTAL

// Searched linearly, and the first matching row wins. Numbers 2 and 18 both tile vertically.
// Numbers 1 and 9, and any number not listed, give a value-initialised StandardActionInfo.
constexpr ActionRow kActions[] = {
    {2, {ActionKind::kTileVertical, ActionTarget::kMdiClient, kMsgMdiTile, kTileVertical}},
    {3, {ActionKind::kCascade, ActionTarget::kMdiClient, kMsgMdiCascade, 0}},
    {4, {ActionKind::kArrangeIcons, ActionTarget::kMdiClient, kMsgMdiIconArrange, 0}},
    {5, {ActionKind::kHelpIndex, ActionTarget::kHelp, 0, 0}},
    {6, {ActionKind::kHelpOnHelp, ActionTarget::kHelp, 0, 0}},
    {7, {ActionKind::kHelpEmptyKeyword, ActionTarget::kHelp, 0, 0}},
    {8, {ActionKind::kHelpTopic, ActionTarget::kHelp, 0, 0}},
    {10, {ActionKind::kCut, ActionTarget::kFocusControl, kMsgCut, 0}},
    {11, {ActionKind::kCopy, ActionTarget::kFocusControl, kMsgCopy, 0}},
    {12, {ActionKind::kPaste, ActionTarget::kFocusControl, kMsgPaste, 0}},
    {13, {ActionKind::kClear, ActionTarget::kFocusControl, kMsgClear, 0}},
    {14, {ActionKind::kUndo, ActionTarget::kFocusControl, kMsgUndo, 0}},
    {15, {ActionKind::kClose, ActionTarget::kWindow, kMsgClose, 0}},
    {16, {ActionKind::kPrinterSetup, ActionTarget::kPrinter, 0, 0}},
    {17, {ActionKind::kTileHorizontal, ActionTarget::kMdiClient, kMsgMdiTile,
          kTileHorizontal}},
    {18, {ActionKind::kTileVertical, ActionTarget::kMdiClient, kMsgMdiTile, kTileVertical}},
};

bool InPopupRange(std::uint32_t id) {
  return id >= kPopupCommandFirst && id <= kPopupCommandLast;
}

}  // namespace

StandardActionInfo LookUpStandardAction(std::int32_t number) {
  for (const ActionRow& row : kActions)
    if (row.number == number) return row.info;
  return {};
}

// Any listed number returns true even when nothing is sent. Without an MDI client, or when the
// focus is not an engine control, the action is consumed silently. Only a target of kNone, or a
// target value the switch does not list, returns false.
bool RunStandardAction(StandardActionPort& port, void* window, std::int32_t number) {
  const StandardActionInfo info = LookUpStandardAction(number);
  switch (info.target) {
    case ActionTarget::kNone:
      return false;
    case ActionTarget::kMdiClient:
      if (port.HasMdiClient()) port.SendToMdiClient(info.message, info.wparam);
      return true;
    case ActionTarget::kFocusControl:
      if (port.FocusIsEngineControl()) port.SendToFocus(info.message);
      return true;
    case ActionTarget::kWindow:
      port.SendClose(window);
      return true;
    case ActionTarget::kHelp:
      // A help view that cannot be opened leaves the mark unset and shows nothing.
      if (port.ShowHelp(window, info.action)) port.SetHelpShown(window);
      return true;
    case ActionTarget::kPrinter:
      port.PrinterSetup(window);
      return true;
  }
  return false;
}

// An unknown id may be claimed by a popup owner, but only for menu commands (not control
// notifications); otherwise it gets default processing. A known control targets the frame when the
// frame owns it, else its owner, else the active window. A non-button's standard action runs on
// that target and falls back to default processing when refused. A target other than the frame
// receives the forwarded command. Only a null target or the frame itself reaches the item toggle
// with Accepted, or the control query.
void RouteFrameCommand(CommandPort& port, void* frame, std::uint32_t id, bool from_control) {
  const CommandControl* c = port.FindControl(id);
  if (!c) {
    if (!from_control && InPopupRange(id) && port.QueryPopupOwner(id)) return;
    port.DefaultProcessing();
    return;
  }
  void* target = c->frame_own ? frame : (c->owner ? c->owner : port.ActiveWindow());
  if (c->std_action != 0 && !c->is_button) {
    if (!port.StandardAction(target, c->std_action)) port.DefaultProcessing();
    return;
  }
  if (target && target != frame) {
    port.Forward(target);
    return;
  }
  if (c->is_item) {
    port.ToggleCheck(*c);
    port.PostAccepted(frame, c->feq);
    return;
  }
  port.QueryControl(*c);
}

// Unlike frame routing, an unclaimed cancel id posts a close. A menu item tries its standard
// action first and falls through to the check toggle and Accepted when that returns false. A
// non-item control is queried even when it has a standard action.
void RouteWindowCommand(CommandPort& port, void* window, void* frame, std::uint32_t id,
                        bool from_control) {
  const CommandControl* c = port.FindControl(id);
  if (!c) {
    if (id == kCancelCommand) {
      port.PostClose();
      return;
    }
    if (!from_control && InPopupRange(id) && port.QueryPopupOwner(id)) return;
    port.DefaultProcessing();
    return;
  }
  if (c->is_item) {
    if (c->std_action != 0 && port.StandardAction(window, c->std_action)) return;
    port.ToggleCheck(*c);
    // Accepted goes to the frame for frame-owned items, otherwise to this window.
    port.PostAccepted(c->frame_own ? frame : window, c->feq);
    return;
  }
  port.QueryControl(*c);
}

// A button with a standard action never posts Accepted, whatever StandardAction returns.
void PressButton(CommandPort& port, void* window, const CommandControl& button) {
  if (button.std_action != 0) {
    port.StandardAction(window, button.std_action);
    return;
  }
  port.PostAccepted(window, button.feq);
}

}  // namespace tsl::window
