// The native menu bar of a window, built from its MENUBAR, MENU and ITEM records: texts
// with their "&" marks and tabs, separators, hidden items kept out of the native menu,
// grayed and right-justified items; its items' run-time state goes through the portable
// menu layer over the native menu calls. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/description.h"
#include "runtime/window/menu_items.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
  MenuBar();
  ~MenuBar();
  HMENU handle = nullptr;
  bool frame_own = false;    // attribute bit 0x1 clear on the MENUBAR record
  std::int32_t feq = 0;      // the MENUBAR record's own equate
  bool attached = false;     // a window's menu now (destroyed with the window)
  HWND window = nullptr;     // the window showing it, for redraws
  std::vector<MenuItemInfo> items;
  // The items' icons by command identifier (a MENU's: its drop-down handle), drawn
  // beside their texts; freed with the bar.
  std::map<std::uintptr_t, HBITMAP> icons;
  std::map<std::uintptr_t, std::string> icon_names;  // the name each bitmap was made from
  std::unique_ptr<MenuPort> port;
  std::unique_ptr<MenuState> state;
};

// Builds the menu bar of `record` (a MENUBAR); null when it cannot be made.
MenuBar* BuildMenuBar(const Description& d, std::uint32_t record, Window* owner, bool frame);
// Frees the object and, unless a window still holds it, the native menu.
void DestroyMenuBar(MenuBar* bar);

// Binds the USE variables of the bar's items (after the window's controls took theirs, in
// the same order as the description lists them) and shows each bound item's variable.
void BindMenuVariables(Window& w, const Description& d, std::uint32_t record);
// Shows each bound item's variable as its check mark; no event is posted.
void RefreshMenuChecks(MenuBar* bar);
// Shows each item's icon as its Icon property names it now (an icon changed by the
// program shows from the next time a menu opens); an unloadable name shows none.
void RefreshMenuIcons(MenuBar* bar);

// Breaks every drop-down of the bar into columns that fit on the screen, with the height
// the system draws each item with. Run after building and after a hide, show, Follows or
// text change.
void BreakMenuColumns(MenuBar* bar);

// The drop-down holding an item with a window-arrangement action: the MDI client lists
// the children there. Null when none.
HMENU FindWindowMenu(const MenuBar* bar);

// The native menu calls, by position, for the portable menu layer.
std::unique_ptr<MenuPort> MakeNativeMenuPort(MenuBar& bar);

}  // namespace tsl::window::win32
