// The toolbar's arithmetic: measuring a base toolbar, placing a record's own controls after
// it, the toolbar's height, a window's inner client rectangle, and matching keys and
// mnemonics to toolbar controls. Portable.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tsl::controls {

// PROP:Type of a toolbar.
inline constexpr std::int32_t kToolbarType = 128;
// Field equates of the frame's toolbar and its button.
inline constexpr std::int32_t kFeqToolbar1 = -8;
inline constexpr std::int32_t kFeqButton1 = -9;
// Private messages of the toolbar.
inline constexpr std::uint32_t kQueryChildActivate = 45065;
inline constexpr std::uint32_t kQuerySizeMove = 45102;
inline constexpr std::uint32_t kQueryHotChange = 45060;

enum class ToolbarRole : std::uint8_t { kFrame = 0, kWindow = 1, kMdiChild = 2 };

// A control of a base toolbar as measuring sees it, in pixels.
struct ToolbarControlBox {
  int right = 0;
  int bottom = 0;
  bool visible = true;
  bool excluded = false;  // a docked arrangement's flags leave it out
};

struct ToolbarExtent {
  int width = 0;           // largest right edge
  int content_height = 0;  // largest bottom edge
};
// The base's extent over its visible, counted controls.
ToolbarExtent MeasureBase(const std::vector<ToolbarControlBox>& controls);

// The record's position in pixels.
struct ToolbarRecordBox {
  int x = 0, y = 0, width = 0, height = 0;
};
struct ToolbarPlacement {
  int offset_x = 0;  // added to every own control's x
  int offset_y = 0;  // added to every own control's y
  ToolbarExtent extent;
  int height = 0;    // content height plus the border
};
// Places the record's own controls after `base` (zero extent without a base).
ToolbarPlacement PlaceOwnControls(ToolbarExtent base, const ToolbarRecordBox& record,
                                  int border_height);

// A window's inner client rectangle between its toolbar and its status bar.
struct ClientBand {
  int top = 0;
  int bottom = 0;
};
ClientBand InnerClient(int client_height, int toolbar_height, bool toolbar_shown,
                       int status_height);

// Whether a base is used: an MDI child whose record allows merging, when the frame has a
// toolbar of its own.
bool UsesBase(ToolbarRole role, bool no_merge, bool frame_has_own);

// Key matching. `key` is the runtime key code (masked with 0x7FF when compared).
inline constexpr std::uint32_t kKeyCodeMask = 0x7FF;
inline constexpr std::uint32_t kAltState = 0x400;
struct ToolbarKeyEntry {
  std::uint32_t key = 0;
  std::int32_t feq = 0;
  bool hidden = false;  // the control or a container it lies in is hidden
};
// The control a key chooses: the first match not hidden, else the first match; `found`
// false when nothing matches.
struct KeyMatch {
  bool found = false;
  std::int32_t feq = 0;
};
KeyMatch MatchToolbarKey(const std::vector<ToolbarKeyEntry>& table, std::uint32_t key);

// The letter after the first single "&" of a text ("&&" is a literal ampersand); 0 when
// none.
char MnemonicLetter(std::string_view text);
// The mnemonic entry's key from the low byte of the letter's virtual key.
constexpr std::uint32_t MnemonicKey(std::uint32_t virtual_key) {
  return (virtual_key & 0xFF) | kAltState;
}

// The toolbar's state at the event loop's idle step: a toolbar control that carries a
// standard action which a menu item of the same window also carries follows that item's
// enabled state. Only what the idle step itself disabled is enabled again, so a control the
// program disabled stays disabled.
struct ActionControlState {
  std::int32_t std_action = 0;
  bool enabled = true;
  bool disabled_by_item = false;  // the idle step disabled it
};
struct ActionItemState {
  std::int32_t std_action = 0;
  bool disabled = false;
};
enum class ActionControlChange : std::uint8_t { kNone, kDisable, kEnable };
// The first item with the control's action decides; no action or no such item: kNone.
ActionControlChange FollowMenuItem(const ActionControlState& control,
                                   const std::vector<ActionItemState>& items);

}  // namespace tsl::controls
