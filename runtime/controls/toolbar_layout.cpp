// The toolbar's arithmetic. Portable.
#include "runtime/controls/toolbar_layout.h"

#include <algorithm>

namespace tsl::controls {

// Hidden and excluded controls are skipped. With no counted controls the extent is zero, the same
// as having no base.
ToolbarExtent MeasureBase(const std::vector<ToolbarControlBox>& controls) {
  ToolbarExtent e;
  for (const ToolbarControlBox& c : controls) {
    if (!c.visible || c.excluded) continue;
    e.width = std::max(e.width, c.right);
    e.content_height = std::max(e.content_height, c.bottom);
  }
  return e;
}

// Own controls start past the base's right edge plus the record's x. A base 90 wide and a record
// at x 2 that is 50 wide give offset 92 and width 142. The content height is the taller of the
// base and the record's bottom.
ToolbarPlacement PlaceOwnControls(ToolbarExtent base, const ToolbarRecordBox& record,
                                  int border_height) {
  ToolbarPlacement p;
  p.offset_x = base.width + record.x;
  p.offset_y = record.y;
  p.extent.width = p.offset_x + record.width;
  p.extent.content_height = std::max(base.content_height, record.y + record.height);
  p.height = p.extent.content_height + border_height;
  return p;
}

ClientBand InnerClient(int client_height, int toolbar_height, bool toolbar_shown,
                       int status_height) {
  ClientBand b;
  b.top = toolbar_shown ? toolbar_height : 0;
  // The bottom is clamped so the band never inverts: 40 - 20 = 20 lies above a top of 30, so the
  // bottom is 30.
  b.bottom = std::max(b.top, client_height - status_height);
  return b;
}

bool UsesBase(ToolbarRole role, bool no_merge, bool frame_has_own) {
  return role == ToolbarRole::kMdiChild && !no_merge && frame_has_own;
}

// A visible match returns at once. Hidden matches only remember the first one, which is returned
// when no visible match follows. Both sides are masked, so bits above 0x7FF never decide.
KeyMatch MatchToolbarKey(const std::vector<ToolbarKeyEntry>& table, std::uint32_t key) {
  KeyMatch first;
  for (const ToolbarKeyEntry& e : table) {
    if ((e.key & kKeyCodeMask) != (key & kKeyCodeMask)) continue;
    if (!e.hidden) return {true, e.feq};
    if (!first.found) first = {true, e.feq};
  }
  return first;
}

char MnemonicLetter(std::string_view text) {
  // The bound i + 1 < size leaves a final ampersand unexamined, so "Trailing&" yields 0. A pair of
  // ampersands is stepped over as a literal.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

ActionControlChange FollowMenuItem(const ActionControlState& control,
                                   const std::vector<ActionItemState>& items) {
  if (control.std_action == 0) return ActionControlChange::kNone;
  // The first item that carries the action decides and ends the loop. A control disabled by the
  // program, not by its item, is never enabled again here.
  for (const ActionItemState& item : items) {
    if (item.std_action != control.std_action) continue;
    if (item.disabled && control.enabled) return ActionControlChange::kDisable;
    if (!item.disabled && control.disabled_by_item) return ActionControlChange::kEnable;
    return ActionControlChange::kNone;
  }
  return ActionControlChange::kNone;
}

}  // namespace tsl::controls
