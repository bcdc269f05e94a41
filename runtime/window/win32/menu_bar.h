// The plain native menu bar of a window, built from its MENUBAR, MENU and ITEM records:
// texts with their "&" marks, separators, hidden items left out, grayed and right-justified
// items. Routing, item state and merging belong to the menu layer. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/description.h"

#include <cstdint>
#include <vector>

namespace tsl::window::win32 {

class Window;

struct MenuItemInfo {
  std::int32_t feq = 0;
  UINT id = 0;               // 0x4000 + field equate
  std::int32_t std_action = 0;
  bool check = false;
  Window* owner = nullptr;
  bool frame_own = false;    // belongs to the frame's own menu bar
};

struct MenuBar {
  HMENU handle = nullptr;
  bool frame_own = false;    // attribute bit 0x1 clear on the MENUBAR record
  bool attached = false;     // a window's menu now (destroyed with the window)
  std::vector<MenuItemInfo> items;
};

// Builds the menu bar of `record` (a MENUBAR); null when it cannot be made.
MenuBar* BuildMenuBar(const Description& d, std::uint32_t record, Window* owner, bool frame);
// Frees the object and, unless a window still holds it, the native menu.
void DestroyMenuBar(MenuBar* bar);

}  // namespace tsl::window::win32
