// Menu items at run time over a native menu interface. Portable.
#include "runtime/window/menu_items.h"

#include "runtime/window/menu_commands.h"

#include <algorithm>

namespace tsl::window {

// Maps record bits onto the two run-time words. A separator record or an item with empty text gets
// the separator bit in both words. Right and Grayed go only to the native word, Hide only to the
// attribute word, and the CHECK byte becomes kItemToggles. For example, a record of 0x48 (Right
// and Grayed) with the CHECK byte set gives native flags 0x4001 and attributes 0x01.
ItemWords ItemWordsFromRecord(std::uint32_t record_attributes, bool check_byte, bool empty_text) {
  ItemWords w;
  if ((record_attributes & kRecordSeparator) || empty_text) {
    w.attributes |= kItemSeparate;
    w.native_flags |= kNativeSeparator;
  }
  if (record_attributes & kRecordRight) w.native_flags |= kNativeRightJustify;
  if (record_attributes & kRecordGrayed) w.native_flags |= kNativeGrayed;
  if (record_attributes & kRecordHide) w.attributes |= kItemHidden;
  if (check_byte) w.attributes |= kItemToggles;
  return w;
}

std::uint32_t MenuItem::CommandId() const { return CommandIdOf(feq); }

// Menus are heap objects owned through unique_ptr, so the returned pointer stays valid as m_menus
// grows.
MenuObject* MenuState::AddMenu(MenuHandle handle, bool is_bar) {
  auto menu = std::make_unique<MenuObject>();
  menu->handle = handle;
  menu->is_bar = is_bar;
  m_menus.push_back(std::move(menu));
  return m_menus.back().get();
}

// The item is owned by m_items, and the menu's list holds only a pointer to it in declared order.
// A hidden item joins the declared list but gets no native entry, so Position answers -1 for it
// until it is shown.
MenuItem* MenuState::AddItem(MenuObject* menu, MenuItem item) {
  item.parent = menu;
  m_items.push_back(std::make_unique<MenuItem>(std::move(item)));
  MenuItem* added = m_items.back().get();
  menu->items.push_back(added);
  if (!added->Hidden()) {
    const std::uint32_t flags = added->native_flags | (added->is_menu ? kNativePopup : 0);
    m_port.Insert(menu->handle, m_port.EndPosition(menu->handle), flags, IdOrMenu(*added),
                  added->text);
  }
  MarkChanged(menu);
  return added;
}

// Two passes, so an ITEM wins over a MENU that shares its equate. Only when no ITEM matches is the
// first matching MENU returned.
MenuItem* MenuState::ItemByFeq(std::int32_t feq) const {
  for (const auto& item : m_items)
    if (item->feq == feq && !item->is_menu) return item.get();
  for (const auto& item : m_items)
    if (item->feq == feq) return item.get();
  return nullptr;
}

// MENUs carry no command identifier, so only items are compared. Both sides are 16 bits: an id of
// 0x13FFD matches the item with equate -3 (0x3FFD).
MenuItem* MenuState::ItemById(std::uint32_t id) const {
  for (const auto& item : m_items)
    if (!item->is_menu && item->CommandId() == (id & 0xFFFF)) return item.get();
  return nullptr;
}

// Pairs with the kNativePopup flag that callers add for a MENU, so the native side reads the value
// as a drop-down handle.
std::uintptr_t MenuState::IdOrMenu(const MenuItem& item) const {
  return item.is_menu ? item.submenu : item.CommandId();
}

// The native position is searched for rather than taken from the declared index, because hidden
// siblings and Follows make the two differ. The scan runs from last to first, matching a MENU by
// its drop-down handle and an item by its command id.
int MenuState::Position(const MenuItem& item) {
  const MenuHandle menu = item.parent->handle;
  for (int pos = m_port.Count(menu) - 1; pos >= 0; --pos) {
    if (item.is_menu ? m_port.SubMenuAt(menu, pos) == item.submenu
                     : m_port.IdAt(menu, pos) == item.CommandId())
      return pos;
  }
  return -1;
}

// Rewrites the whole native entry: flags, id or drop-down, and text. A hidden item is skipped
// because it has no native entry; SetHidden inserts it later with the item's current words.
void MenuState::Replace(MenuItem& item) {
  if (item.Hidden()) return;
  const int pos = Position(item);
  if (pos < 0) return;
  m_port.Modify(item.parent->handle, pos, item.native_flags | (item.is_menu ? kNativePopup : 0),
                IdOrMenu(item), item.text);
}

// Every change is counted, but only a bar is redrawn. Inside a batch, or while redraws are
// deferred, the bar is only flagged, and EndBatch or DrawPending draws it later.
void MenuState::MarkChanged(MenuObject* menu) {
  ++menu->change_count;
  if (!menu->is_bar) return;
  if (m_batch == 0 && m_defer == 0)
    m_port.RedrawBar(menu->handle);
  else
    menu->redraw_pending = true;
}

void MenuState::EndBatch() {
  // An unmatched EndBatch does not drive the count below zero.
  if (m_batch > 0) --m_batch;
  if (m_batch == 0 && m_defer == 0) DrawPending();
}

void MenuState::DeferRedraws(bool on) {
  // Turning deferral off draws nothing; the pending bars wait for DrawPending.
  if (on)
    ++m_defer;
  else if (m_defer > 0)
    --m_defer;
}

void MenuState::DrawPending() {
  // Only the batch count is checked, so the idle step draws even while redraws are deferred.
  if (m_batch != 0) return;
  for (auto& menu : m_menus) {
    if (!menu->redraw_pending) continue;
    menu->redraw_pending = false;
    m_port.RedrawBar(menu->handle);
  }
}

// The item's own bit is the truth: a hidden item has no native state to read (the
// system answers 0xFFFFFFFF for position -1, which would read as checked).
void MenuState::SetChecked(MenuItem& item, bool checked) {
  // MENUs carry no mark. When the state already holds, nothing happens: the native menu, the
  // variable and the change count are all left alone.
  if (item.is_menu || item.Checked() == checked) return;
  // The state is known to differ here, so flipping the bit sets it to `checked`.
  item.native_flags ^= kNativeChecked;
  if (!item.Hidden()) {
    const int pos = Position(item);
    if (pos >= 0) m_port.Check(item.parent->handle, pos, checked);
  }
  if (item.write_variable) item.write_variable(checked ? 1 : 0);
  MarkChanged(item.parent);
}

void MenuState::ToggleCheck(MenuItem& item) {
  // Only items declared with CHECK toggle when chosen, whereas SetChecked serves any item.
  if (!(item.attributes & kItemToggles)) return;
  SetChecked(item, !item.Checked());
}

void MenuState::SetNativeFlag(MenuItem& item, std::uint32_t flag, bool on) {
  // Nothing happens when the bit already holds. Otherwise Replace resends the whole native word,
  // including the checked and grayed bits.
  if (((item.native_flags & flag) != 0) == on) return;
  item.native_flags ^= flag;
  Replace(item);
  MarkChanged(item.parent);
}

void MenuState::SetSeparate(MenuItem& item, bool on) {
  // The attribute bit is set even when the native bit already matched and SetNativeFlag returns
  // early.
  item.attributes = on ? (item.attributes | kItemSeparate) : (item.attributes & ~kItemSeparate);
  SetNativeFlag(item, kNativeSeparator, on);
}

void MenuState::SetAttribute(MenuItem& item, std::uint32_t bit, bool on) {
  // Only the attribute word changes: no native call and no redraw. The bits take effect where they
  // are read: Max in ApplyColumnBreaks, First and Last in MergeOrder, Toggles in ToggleCheck.
  item.attributes = on ? (item.attributes | bit) : (item.attributes & ~bit);
}

// Enabling clears the kept grayed bit too, or a later Right, Separate or show would
// gray the item again.
void MenuState::SetDisabled(MenuItem& item, bool disabled) {
  // There is no early return, so repeating the same state still calls Enable and marks the menu
  // changed.
  item.native_flags =
      disabled ? (item.native_flags | kNativeGrayed) : (item.native_flags & ~kNativeGrayed);
  if (!item.Hidden()) {
    const int pos = Position(item);
    if (pos >= 0) m_port.Enable(item.parent->handle, pos, !disabled);
  }
  MarkChanged(item.parent);
}

void MenuState::SetHidden(MenuItem& item, bool hidden) {
  if (item.Hidden() == hidden) return;
  MenuObject* menu = item.parent;
  if (hidden) {
    const int pos = Position(item);
    // The native entry is removed before the hidden bit is set.
    if (pos >= 0) m_port.Remove(menu->handle, pos);
    item.attributes |= kItemHidden;
  } else {
    item.attributes &= ~kItemHidden;
    // Before the next visible declared sibling, else at the end of the menu.
    int pos = -1;
    auto it = std::find(menu->items.begin(), menu->items.end(), &item);
    // The search stops at the first visible later sibling that has a native position; a sibling
    // not found natively is passed over.
    for (++it; it != menu->items.end() && pos < 0; ++it)
      if (!(*it)->Hidden()) pos = Position(**it);
    if (pos < 0) pos = m_port.EndPosition(menu->handle);
    m_port.Insert(menu->handle, pos, item.native_flags | (item.is_menu ? kNativePopup : 0),
                  IdOrMenu(item), item.text);
  }
  MarkChanged(menu);
  Relayout(menu);
}

// Refused when the other item is hidden: its position -1 plus one would put this item at
// the top. The declared list moves too, so later hides and shows keep the new place.
bool MenuState::Follows(MenuItem& item, std::int32_t other_feq) {
  MenuObject* menu = item.parent;
  MenuItem* other = nullptr;
  // When several siblings share the equate, the last one in declared order is used.
  for (MenuItem* sibling : menu->items)
    if (sibling->feq == other_feq) other = sibling;
  if (!other || other == &item || item.Hidden() || other->Hidden()) return false;
  const int pos = Position(item);
  if (pos < 0) return false;
  m_port.Remove(menu->handle, pos);
  // When the item stood before the other, the removal shifts the other up by one. For example,
  // with the item at 1 and the other at 3, the other reads 2 and the item is put back at 3.
  const int other_pos = Position(*other);  // read after the removal
  m_port.Insert(menu->handle, other_pos + 1,
                item.native_flags | (item.is_menu ? kNativePopup : 0), IdOrMenu(item), item.text);
  auto& list = menu->items;
  list.erase(std::find(list.begin(), list.end(), &item));
  // The declared list mirrors the native move, so SetHidden later finds the same next sibling.
  list.insert(std::find(list.begin(), list.end(), other) + 1, &item);
  MarkChanged(menu);
  Relayout(menu);
  return true;
}

void MenuState::SetText(MenuItem& item, std::string text) {
  // The text is kept even for a hidden item, and it is used when the item is shown.
  item.text = std::move(text);
  Replace(item);
  MarkChanged(item.parent);
  Relayout(item.parent);
}

std::vector<bool> ColumnBreaks(const std::vector<int>& heights, const std::vector<bool>& max,
                               int screen_height, int line_height) {
  std::vector<bool> breaks(heights.size(), false);
  const int limit = screen_height - line_height;
  int running = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const bool forced = i < max.size() && max[i];
    if (forced || (running > 0 && running + heights[i] >= limit)) {
      breaks[i] = true;
      running = heights[i];
    } else {
      running += heights[i];
    }
  }
  return breaks;
}

void MenuState::ApplyColumnBreaks(MenuObject& menu, const std::vector<int>& heights,
                                  int screen_height, int line_height) {
  std::vector<MenuItem*> shown;
  std::vector<int> shown_heights;
  std::vector<bool> max;
  // `heights` is indexed by declared position, including hidden items. Hidden items are dropped
  // before the breaks are computed, so they take no space, and items past the end of `heights` are
  // ignored.
  for (std::size_t i = 0; i < menu.items.size() && i < heights.size(); ++i) {
    if (menu.items[i]->Hidden()) continue;
    shown.push_back(menu.items[i]);
    shown_heights.push_back(heights[i]);
    max.push_back((menu.items[i]->attributes & kItemMax) != 0);
  }
  const std::vector<bool> breaks = ColumnBreaks(shown_heights, max, screen_height, line_height);
  // The batch collects the per-item changes into one redraw at its end. SetNativeFlag does not
  // call the relayout hook, so setting the breaks does not re-enter it.
  BeginBatch();
  for (std::size_t i = 0; i < shown.size(); ++i)
    SetNativeFlag(*shown[i], kNativeColumnBreak, breaks[i]);
  EndBatch();
}

std::vector<MergeEntry> MergeOrder(const std::vector<MergeEntry>& frame,
                                   const std::vector<MergeEntry>& child) {
  // Ranks 0 to 4 give the five groups; stable_sort keeps the declared order within each group. For
  // example, frame File(First), Edit, Help(Last) with child Window gives File, Edit, Window, Help.
  auto rank = [](const MergeEntry& e) {
    if (e.from_child) return (e.attributes & kItemFirst) ? 1 : 3;
    if (e.attributes & kItemFirst) return 0;
    return (e.attributes & kItemLast) ? 4 : 2;
  };
  std::vector<MergeEntry> all;
  for (MergeEntry e : frame) {
    // from_child is set from the list an entry came in, whatever the caller put there.
    e.from_child = false;
    all.push_back(e);
  }
  for (MergeEntry e : child) {
    e.from_child = true;
    all.push_back(e);
  }
  std::stable_sort(all.begin(), all.end(),
                   [&](const MergeEntry& a, const MergeEntry& b) { return rank(a) < rank(b); });
  return all;
}

}  // namespace tsl::window
