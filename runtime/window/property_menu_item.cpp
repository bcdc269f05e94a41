// Menu and menu item properties over MenuState. Portable.
#include "runtime/window/property_menu_item.h"

#include "runtime/core/string_stack.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_element.h"

#include <string>

namespace tsl::window {
// Answers only plain-form calls; any other form, or a code not listed, returns false so the
// request goes on down the chain. Each answer is pushed on the string stack, and true means it was
// answered.
bool MenuItemLink::Get(const PropertyCall& call) {
  if (call.form != PropertyForm::kPlain) return false;
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kType:
      core::PushInteger(static_cast<std::int32_t>(m_item.is_menu ? Kind::kMenu : Kind::kItem));
      return true;
    case PropCode::kText: core::PushTextCopy(m_item.text); return true;
    case PropCode::kStd: core::PushInteger(m_item.std_action); return true;
    case PropCode::kMsg: core::PushTextCopy(m_item.msg); return true;
    case PropCode::kKey: core::PushInteger(static_cast<std::int32_t>(m_item.key)); return true;
    case PropCode::kIcon: core::PushTextCopy(m_item.icon); return true;
    case PropCode::kTarget: core::PushInteger(m_item.feq); return true;
    // Disable is read straight from the item's native grayed bit, while Hide and Checked go
    // through the item's accessors.
    case PropCode::kDisable: core::PushFlag((m_item.native_flags & kNativeGrayed) != 0); return true;
    case PropCode::kHide: core::PushFlag(m_item.Hidden()); return true;
    case PropCode::kChecked: core::PushFlag(m_item.Checked()); return true;
    default: return false;
  }
}

// The same plain-form rule as Get applies. The value arrives as text and is converted per
// property, so a non-numeric Std or Key becomes 0 and a flag is off only for empty, blank or 0.
bool MenuItemLink::Set(const PropertyCall& call, std::string_view value) {
  if (call.form != PropertyForm::kPlain) return false;
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kText:
      // The native entry is rebuilt only for a new text.
      if (value != m_item.text) m_state.SetText(m_item, std::string(value));
      return true;
    case PropCode::kStd: m_item.std_action = PropertyNumber(value); return true;
    case PropCode::kMsg: m_item.msg = std::string(value); return true;
    // The number passes through an unsigned cast, so a value of "-1" stores 0xFFFFFFFF as the key.
    case PropCode::kKey: m_item.key = static_cast<std::uint32_t>(PropertyNumber(value)); return true;
    case PropCode::kIcon: m_item.icon = std::string(value); return true;
    // These three go through MenuState with the item rather than writing the item's fields
    // directly.
    case PropCode::kDisable: m_state.SetDisabled(m_item, PropertyFlag(value)); return true;
    case PropCode::kHide: m_state.SetHidden(m_item, PropertyFlag(value)); return true;
    case PropCode::kChecked: m_state.SetChecked(m_item, PropertyFlag(value)); return true;
    case PropCode::kType:
    // These are taken and ignored: answering true stops the set here instead of passing it down
    // the chain.
    case PropCode::kTarget: return true;  // read-only
    default: return false;
  }
}

}  // namespace tsl::window
