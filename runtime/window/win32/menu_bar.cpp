// The native menu bar of a window and the native menu calls of its items. Win32.
#include "runtime/window/win32/menu_bar.h"

#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/menu_commands.h"
#include "runtime/window/menu_variables.h"
#include "runtime/window/win32/window_engine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tsl::window::win32 {
namespace {

// Offsets into a record of the description, read as `d.ULong(r + offset)` and the like; they must
// match the record layout that `Description` reads.
constexpr std::uint32_t kMenuBarFirst = 21;
constexpr std::uint32_t kMenuText = 25;
constexpr std::uint32_t kMenuFirstChild = 89;
constexpr std::uint32_t kItemCheck = 69;
constexpr std::uint32_t kItemStd = 77;
constexpr std::uint32_t kItemMsg = 45;  // message block: msg, tip, hlp, key
// The key sits 12 bytes past the message field, at the end of the block named above.
constexpr std::uint32_t kItemKey = kItemMsg + 12;
constexpr std::uint32_t kMenuIcon = 81;

// An item's icon as the bitmap the menu shows beside its text: the picture loaded as a
// small icon and drawn over the menu's background at the small-icon size. Null when the
// name is empty or the picture cannot be loaded.
HBITMAP LoadMenuIcon(const std::string& name) {
  // Nothing is loaded for an item without an icon name, so no bitmap is made for it.
  if (name.empty()) return nullptr;
  images::Image* image = images::LoadImageByName(
      nullptr, images::kResourcesFirst, name, nullptr,
      static_cast<std::uint16_t>(images::kDoNotKeepData | images::kSmallIconSize));
  if (!image) return nullptr;
  // The bitmap is always the small-icon size, whatever size the picture has.
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
  // The screen DC is needed only to make a compatible DC and bitmap, so it is released before
  // drawing.
  ReleaseDC(nullptr, screen);
  // The background is filled with the menu colour first, so transparent parts of the picture show
  // the menu behind them.
  if (dc && bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, cx, cy};
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    images::win32::DrawImage(dc, *image, r);
    // The old object is selected back before the DC is deleted, which leaves the bitmap free to be
    // handed to a menu.
    SelectObject(dc, old);
  }
  if (dc) DeleteDC(dc);
  // The image is released whether or not drawing happened; the bitmap owns its own pixels.
  image->Release();
  return bitmap;
}

// Private message to the frame: its menu bar must be redrawn (posted from other threads).
constexpr UINT kQueryDirtyBars = 45095;

class NativeMenuPort final : public MenuPort {
 public:
  explicit NativeMenuPort(MenuBar& bar) : m_bar(bar) {}
  int Count(MenuHandle m) override { return GetMenuItemCount(Menu(m)); }
  std::uint32_t IdAt(MenuHandle m, int pos) override {
    return static_cast<std::uint32_t>(GetMenuItemID(Menu(m), pos));
  }
  MenuHandle SubMenuAt(MenuHandle m, int pos) override {
    return reinterpret_cast<MenuHandle>(GetSubMenu(Menu(m), pos));
  }
  // A maximised MDI child's caption buttons sit at the end of the frame's bar; new
  // entries go before them.
  int EndPosition(MenuHandle m) override {
    // Scans back from the end past the MDI caption-button entries. For example, three entries
    // followed by minimise, restore and close give a count of 6 and an end of 3.
    int end = Count(m);
    while (end > 0) {
      const UINT id = GetMenuItemID(Menu(m), end - 1);
      if (id != SC_MINIMIZE && id != SC_RESTORE && id != SC_CLOSE && id != SC_MAXIMIZE) break;
      --end;
    }
    return end;
  }
  void Insert(MenuHandle m, int pos, std::uint32_t flags, std::uintptr_t id,
              const std::string& text) override {
    // Any position at or past the count appends; `(UINT)-1` with `MF_BYPOSITION` puts the entry
    // last.
    const bool at_end = pos >= Count(m);
    const UINT at = at_end ? static_cast<UINT>(-1) : static_cast<UINT>(pos);
    if (!InsertMenuA(Menu(m), at, MF_BYPOSITION | flags, id,
                     (flags & MF_SEPARATOR) ? nullptr : text.c_str()))
      return;
    // After an append, the new entry's position is the count minus one, which is where its icon
    // goes.
    ShowIcon(m, at_end ? Count(m) - 1 : pos, flags, id);
  }
  void Modify(MenuHandle m, int pos, std::uint32_t flags, std::uintptr_t id,
              const std::string& text) override {
    // The icon is set again only when the modify succeeded, because `ModifyMenuA` replaces the
    // entry, bitmap included.
    if (ModifyMenuA(Menu(m), pos, MF_BYPOSITION | flags, id,
                    (flags & MF_SEPARATOR) ? nullptr : text.c_str()))
      ShowIcon(m, pos, flags, id);
  }
  void Remove(MenuHandle m, int pos) override { RemoveMenu(Menu(m), pos, MF_BYPOSITION); }
  void Check(MenuHandle m, int pos, bool on) override {
    CheckMenuItem(Menu(m), pos, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
  }
  void Enable(MenuHandle m, int pos, bool on) override {
    EnableMenuItem(Menu(m), pos, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void RedrawBar(MenuHandle) override {
    HWND w = m_bar.window;
    if (!w || !IsWindow(w)) return;
    // The frame redraws on its own thread; another thread asks it by a posted message.
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
      DrawMenuBar(w);
    else
      PostMessageA(w, kQueryDirtyBars, 0, 0);
  }

 private:
  static HMENU Menu(MenuHandle m) { return reinterpret_cast<HMENU>(m); }
  // A (re)made entry gets its item's icon back: the system drops it with the entry.
  void ShowIcon(MenuHandle m, int pos, std::uint32_t flags, std::uintptr_t id) {
    if (flags & MF_SEPARATOR) return;
    // Icons are keyed by the `id` passed in, which for a drop-down entry is its submenu handle.
    // `AddChain` stores them under the same keys.
    auto it = m_bar.icons.find(id);
    if (it == m_bar.icons.end()) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    info.hbmpItem = it->second;
    SetMenuItemInfoA(Menu(m), static_cast<UINT>(pos), TRUE, &info);
  }
  MenuBar& m_bar;
};

void AddChain(const Description& d, std::uint32_t first, MenuObject* menu, MenuBar& bar,
              Window* owner, bool top, int depth) {
  // A depth guard against descriptions that nest too deeply; deeper records are silently left out.
  if (depth > kMaxNestingDepth) return;
  for (std::uint32_t r = first; r; r = d.Next(r)) {
    const std::uint32_t attrs = d.ULong(r + kRecordAttributesOffset);
    const bool is_menu = d.KindOf(r) == static_cast<std::uint8_t>(Kind::kMenu);
    MenuItem item;
    item.text = std::string(d.String(d.ULong(r + kMenuText)));
    item.feq = d.Long(r + kControlFeqOffset);
    item.owner = owner;
    item.frame_own = bar.frame_own;
    item.imm = (attrs & kRecordImm) != 0;
    item.icon = std::string(d.String(d.ULong(r + kMenuIcon)));
    const ItemWords words =
        ItemWordsFromRecord(attrs, !is_menu && d.Byte(r + kItemCheck) != 0,
                            !is_menu && item.text.empty());
    item.native_flags = words.native_flags;
    item.attributes = words.attributes;
    // Right justification only means something in the bar itself.
    if (!top) item.native_flags &= ~kNativeRightJustify;
    // A MENU is never a separator. Its drop-down is made and registered before its children are
    // added into it, and the MENU entry joins its parent only after them.
    if (is_menu) {
      item.is_menu = true;
      item.native_flags &= ~kNativeSeparator;
      item.attributes &= ~kItemSeparate;
      HMENU sub = CreatePopupMenu();
      item.submenu = reinterpret_cast<MenuHandle>(sub);
        if (HBITMAP icon = LoadMenuIcon(item.icon))
        bar.icons[reinterpret_cast<std::uintptr_t>(sub)] = icon;
      // The name is recorded even when empty or unloadable, so `RefreshMenuIcons` can compare it
      // against later changes.
      bar.icon_names[reinterpret_cast<std::uintptr_t>(sub)] = item.icon;
      MenuObject* child = bar.state->AddMenu(item.submenu, false);
      AddChain(d, d.FirstChild(r, kMenuFirstChild), child, bar, owner, false, depth + 1);
      bar.state->AddItem(menu, std::move(item));
      continue;
    }
    item.std_action = d.Long(r + kItemStd);
    item.msg = std::string(d.String(d.ULong(r + kItemMsg)));
    item.key = d.ULong(r + kItemKey);
    // An ITEM's icon is keyed by its command identifier, derived from its field equate.
    if (HBITMAP icon = LoadMenuIcon(item.icon)) bar.icons[CommandIdOf(item.feq)] = icon;
    bar.icon_names[CommandIdOf(item.feq)] = item.icon;
    MenuItemInfo info;
    info.feq = item.feq;
    info.id = CommandIdOf(item.feq);
    info.std_action = item.std_action;
    info.check = (item.attributes & kItemToggles) != 0;
    info.owner = owner;
    info.frame_own = bar.frame_own;
    // `bar.items` lists only ITEMs, never MENUs.
    bar.items.push_back(info);
    bar.state->AddItem(menu, std::move(item));
  }
}

constexpr std::uint32_t kMenuUse = 21;

void BindChain(Window& w, const Description& d, std::uint32_t first, MenuState& state, int depth) {
  if (depth > kMaxNestingDepth) return;
  for (std::uint32_t r = first; r; r = d.Next(r)) {
    const bool is_menu = d.KindOf(r) == static_cast<std::uint8_t>(Kind::kMenu);
    // Only records with a non-zero USE field are bound. A MENU record is never bound itself, but
    // its children are walked below.
    if (d.ULong(r + kMenuUse)) {
      const Binding b = BindUseVariable(w, d, r);
      MenuItem* item = state.ItemByFeq(d.Long(r + kControlFeqOffset));
      if (b.address && item && !item->is_menu) {
        void* address = b.address;
        const std::uint8_t type = b.descriptor.type;
        const std::uint32_t size = b.descriptor.size;
        // The variable's address, type and size are copied into the closures; the bound variable
        // must outlive the item.
        item->write_variable = [address, type, size](int v) { StoreTruth(address, type, size, v != 0); };
        item->read_variable = [address, type, size] { return LoadTruth(address, type, size); };
      }
    }
    if (is_menu) BindChain(w, d, d.FirstChild(r, kMenuFirstChild), state, depth + 1);
  }
}

}  // namespace

void BindMenuVariables(Window& w, const Description& d, std::uint32_t record) {
  if (!record || !w.menubar || !w.menubar->state) return;
  BindChain(w, d, d.FirstChild(record, kMenuBarFirst), *w.menubar->state, 0);
  // Check marks are shown at once from the newly bound variables.
  RefreshMenuChecks(w.menubar);
}

void RefreshMenuChecks(MenuBar* bar) {
  if (!bar || !bar->state) return;
  // All check changes go into one batch, so the bar is redrawn at most once.
  bar->state->BeginBatch();
  for (const auto& item : bar->state->Items()) {
    if (!item->read_variable) continue;
    // A variable that gives no truth value leaves the item's check mark as it is.
    if (const std::optional<bool> truth = item->read_variable())
      bar->state->SetChecked(*item, *truth);
  }
  bar->state->EndBatch();
}

void RefreshMenuIcons(MenuBar* bar) {
  if (!bar || !bar->state) return;
  for (const auto& item : bar->state->Items()) {
    const std::uintptr_t key = item->is_menu ? item->submenu : item->CommandId();
    // `operator[]` makes an empty entry for a key seen first here; it then matches an item with no
    // icon, which is skipped.
    std::string& shown = bar->icon_names[key];
    if (shown == item->icon) continue;
    shown = item->icon;
    auto old = bar->icons.find(key);
    HBITMAP previous = old == bar->icons.end() ? nullptr : old->second;
    HBITMAP icon = LoadMenuIcon(item->icon);
    if (icon)
      bar->icons[key] = icon;
    else
      bar->icons.erase(key);
    // A hidden item is not in the native menu and is not touched there. Its new bitmap waits in
    // `icons` for `ShowIcon` when the entry is made again.
    const int pos = item->Hidden() ? -1 : bar->state->Position(*item);
    if (pos >= 0 && !(item->native_flags & kNativeSeparator)) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      info.hbmpItem = icon;
      SetMenuItemInfoA(reinterpret_cast<HMENU>(item->parent->handle), static_cast<UINT>(pos), TRUE,
                       &info);
    }
    // The old bitmap is deleted only after the menu has been given the new one, so the menu never
    // shows a freed bitmap.
    if (previous) DeleteObject(previous);
  }
}

// The height the system gives an item it draws itself: a menu line for text, a third of
// one for a separator.
int DrawnHeight(const MenuItem& item) {
  const int line = GetSystemMetrics(SM_CYMENUSIZE);
  // For example, a menu line of 19 pixels gives a separator 6. A line under 3 still gives 1.
  return (item.native_flags & kNativeSeparator) ? std::max(1, line / 3) : line;
}

void BreakColumnsOf(MenuState& state, MenuObject& drop_down) {
  std::vector<int> heights;
  // The heights follow the drop-down's item order, which `ApplyColumnBreaks` relies on.
  for (MenuItem* i : drop_down.items) heights.push_back(DrawnHeight(*i));
  state.ApplyColumnBreaks(drop_down, heights, GetSystemMetrics(SM_CYSCREEN),
                          GetSystemMetrics(SM_CYMENU));
}

void BreakMenuColumns(MenuBar* bar) {
  if (!bar || !bar->state) return;
  for (const auto& menu_item : bar->state->Items()) {
    if (!menu_item->is_menu) continue;
    MenuObject* drop_down = nullptr;
    // A drop-down's object is found through one of its items' parent; a drop-down with no items is
    // never found, so it is not broken.
    for (const auto& i : bar->state->Items())
      if (i->parent && i->parent->handle == menu_item->submenu) drop_down = i->parent;
    if (drop_down) BreakColumnsOf(*bar->state, *drop_down);
  }
}

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() = default;

std::unique_ptr<MenuPort> MakeNativeMenuPort(MenuBar& bar) {
  return std::make_unique<NativeMenuPort>(bar);
}

MenuBar* BuildMenuBar(const Description& d, std::uint32_t record, Window* owner, bool frame) {
  if (!record) return nullptr;
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  auto* bar = new MenuBar;
  bar->handle = menu;
  // Bit 0x1 set on the MENUBAR record, or a bar not built for the frame, makes `frame_own` false.
  bar->frame_own = frame && !(d.ULong(record + kRecordAttributesOffset) & 0x1);
  bar->feq = d.Long(record + kControlFeqOffset);
  // The port is made before the state, which is constructed over it, and the bar must outlive
  // both.
  bar->port = MakeNativeMenuPort(*bar);
  bar->state = std::make_unique<MenuState>(*bar->port);
  MenuState* state = bar->state.get();
  // The state calls this whenever a drop-down needs its columns redone.
  state->SetRelayout([state](MenuObject& m) { BreakColumnsOf(*state, m); });
  // Building is one batch: no window shows the bar yet, and it is drawn once at the end.
  bar->state->BeginBatch();
  // The top object is the bar itself, with `is_bar` set. Every item added below hangs under it or
  // under one of its drop-downs.
  MenuObject* top = bar->state->AddMenu(reinterpret_cast<MenuHandle>(menu), true);
  AddChain(d, d.FirstChild(record, kMenuBarFirst), top, *bar, owner, true, 0);
  BreakMenuColumns(bar);
  bar->state->EndBatch();
  return bar;
}

HMENU FindWindowMenu(const MenuBar* bar) {
  if (!bar || !bar->state) return nullptr;
  for (const auto& item : bar->state->Items()) {
    const ActionKind a = LookUpStandardAction(item->std_action).action;
    const bool arranges = a == ActionKind::kTileVertical ||
                          a == ActionKind::kTileHorizontal || a == ActionKind::kCascade ||
                          a == ActionKind::kArrangeIcons;
    // Only an ITEM inside a drop-down counts; an arrangement item placed directly on the bar is
    // ignored.
    if (!item->is_menu && arranges && item->parent && !item->parent->is_bar)
      return reinterpret_cast<HMENU>(item->parent->handle);
  }
  return nullptr;
}

void DestroyMenuBar(MenuBar* bar) {
  if (!bar) return;
  // An attached bar's native menu is destroyed with its window. Otherwise `DestroyMenu` also takes
  // every drop-down still inside it.
  if (!bar->attached && bar->handle) DestroyMenu(bar->handle);
  // Drop-downs of hidden MENUs are in no native menu; destroy them here.
  if (bar->state)
    for (const auto& item : bar->state->Items())
      if (item->is_menu && item->Hidden() && item->submenu)
        DestroyMenu(reinterpret_cast<HMENU>(item->submenu));
  // Every bitmap made for the bar is freed here, after the menus that showed them are gone.
  for (const auto& [id, icon] : bar->icons) DeleteObject(icon);
  delete bar;
}

}  // namespace tsl::window::win32
