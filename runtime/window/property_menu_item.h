// The properties of a menu or menu item, read and changed through the property interface:
// Type, Text, Std, Msg, Key, Icon, Target, plus Disable, Hide and Checked, over the item's
// run-time state so native menus follow every change. Portable.
#pragma once

#include "runtime/window/menu_items.h"
#include "runtime/window/property_chain.h"

namespace tsl::window {

class MenuItemLink final : public PropertyLink {
 public:
  MenuItemLink(MenuState& state, MenuItem& item) : m_state(state), m_item(item) {}
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;

 private:
  MenuState& m_state;
  MenuItem& m_item;
};

}  // namespace tsl::window
