// Menu items at run time: the record bits as native flag words, an item's position in its
// native menu, and the changes a program makes to items (check marks, right-justified,
// separators, grayed, hidden, moved, column breaks), each reaching the native menu through
// one small interface. Portable: the native side implements MenuPort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsl::window {

// The native flag word of an item (the platform's menu flags).
inline constexpr std::uint32_t kNativeGrayed = 0x0001;
inline constexpr std::uint32_t kNativeChecked = 0x0008;
inline constexpr std::uint32_t kNativePopup = 0x0010;
inline constexpr std::uint32_t kNativeColumnBreak = 0x0020;
inline constexpr std::uint32_t kNativeSeparator = 0x0800;
inline constexpr std::uint32_t kNativeRightJustify = 0x4000;

// The run-time attribute word of an item.
inline constexpr std::uint32_t kItemToggles = 0x01;    // CHECK: choosing toggles the mark
inline constexpr std::uint32_t kItemFirst = 0x02;
inline constexpr std::uint32_t kItemLast = 0x04;
inline constexpr std::uint32_t kItemSeparate = 0x10;
inline constexpr std::uint32_t kItemMax = 0x80;        // always starts a new column
inline constexpr std::uint32_t kItemHidden = 0x400;

// Attribute bits of MENU and ITEM records (a different encoding from the above).
inline constexpr std::uint32_t kRecordRight = 0x8;
inline constexpr std::uint32_t kRecordSeparator = 0x10;
inline constexpr std::uint32_t kRecordGrayed = 0x40;
inline constexpr std::uint32_t kRecordHide = 0x400;
inline constexpr std::uint32_t kRecordImm = 0x800;

// The run-time words of an item made from its record.
struct ItemWords {
  std::uint32_t native_flags = 0;
  std::uint32_t attributes = 0;
};
// `check_byte`: the ITEM's CHECK byte; `empty_text`: the item has no text (a separator).
ItemWords ItemWordsFromRecord(std::uint32_t record_attributes, bool check_byte, bool empty_text);

// A native menu handle, opaque here.
using MenuHandle = std::uintptr_t;

// The native menu operations item state needs. Positions are native positions.
class MenuPort {
 public:
  virtual ~MenuPort() = default;
  virtual int Count(MenuHandle menu) = 0;
  // The command identifier at `pos`, or the drop-down menu at `pos` (0 when none).
  virtual std::uint32_t IdAt(MenuHandle menu, int pos) = 0;
  virtual MenuHandle SubMenuAt(MenuHandle menu, int pos) = 0;
  // Where "the end of the menu" lies for an insertion (before a maximised child's caption
  // buttons in the frame's bar).
  virtual int EndPosition(MenuHandle menu) = 0;
  // `id_or_menu` is the command identifier, or the drop-down handle with kNativePopup.
  virtual void Insert(MenuHandle menu, int pos, std::uint32_t flags, std::uintptr_t id_or_menu,
                      const std::string& text) = 0;
  virtual void Modify(MenuHandle menu, int pos, std::uint32_t flags, std::uintptr_t id_or_menu,
                      const std::string& text) = 0;
  virtual void Remove(MenuHandle menu, int pos) = 0;
  virtual void Check(MenuHandle menu, int pos, bool checked) = 0;
  virtual void Enable(MenuHandle menu, int pos, bool enabled) = 0;
  // Redraws the menu bar of the window that shows `bar`.
  virtual void RedrawBar(MenuHandle bar) = 0;
};

struct MenuObject;

// One MENU or ITEM at run time.
struct MenuItem {
  std::int32_t feq = 0;
  bool is_menu = false;            // a MENU: `submenu` is its drop-down
  MenuHandle submenu = 0;
  std::string text;
  std::uint32_t native_flags = 0;
  std::uint32_t attributes = 0;    // kItem* bits, kItemHidden while hidden
  std::int32_t std_action = 0;
  bool imm = false;
  std::string msg;
  std::uint32_t key = 0;
  std::string icon;                // the icon name given through the property interface
  bool frame_own = false;
  void* owner = nullptr;           // the window whose menu declared it
  MenuObject* parent = nullptr;    // the menu that holds it
  // Receives the checked state (1 or 0) for an item bound to a variable.
  std::function<void(int)> write_variable;
  // Reads the bound variable's truth (nullopt: none or not a truth).
  std::function<std::optional<bool>()> read_variable;

  std::uint32_t CommandId() const;
  bool Hidden() const { return (attributes & kItemHidden) != 0; }
  bool Checked() const { return (native_flags & kNativeChecked) != 0; }
};

// A menu bar or drop-down: its native handle and its items in declaration order.
struct MenuObject {
  MenuHandle handle = 0;
  bool is_bar = false;
  std::vector<MenuItem*> items;
  int change_count = 0;
  bool redraw_pending = false;
};

// The items of a window's menus, their changes and the redraws they cause. One owner
// thread; the frame serialises changes to its merged menu with its own lock.
class MenuState {
 public:
  explicit MenuState(MenuPort& port) : m_port(port) {}

  MenuObject* AddMenu(MenuHandle handle, bool is_bar);
  // Adds an item at the end of `menu`'s declared list and, unless hidden, of its native menu.
  MenuItem* AddItem(MenuObject* menu, MenuItem item);
  MenuItem* ItemByFeq(std::int32_t feq) const;
  MenuItem* ItemById(std::uint32_t id) const;
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return m_items; }

  // The native position of the item, -1 when it is not in its menu (hidden).
  int Position(const MenuItem& item);

  // Flips the mark of an item declared with CHECK and writes its variable.
  void ToggleCheck(MenuItem& item);
  // The Checked property: any ITEM; nothing when the state already holds.
  void SetChecked(MenuItem& item, bool checked);
  // Right, Separate and the column break: flags of the native word.
  void SetNativeFlag(MenuItem& item, std::uint32_t flag, bool on);
  void SetRight(MenuItem& item, bool on) { SetNativeFlag(item, kNativeRightJustify, on); }
  void SetSeparate(MenuItem& item, bool on);
  // Max, First, Last, Check: attribute bits only.
  void SetAttribute(MenuItem& item, std::uint32_t bit, bool on);
  void SetDisabled(MenuItem& item, bool disabled);
  void SetHidden(MenuItem& item, bool hidden);
  // Moves the item right after the item `other_feq` of the same menu; false when refused.
  bool Follows(MenuItem& item, std::int32_t other_feq);
  void SetText(MenuItem& item, std::string text);

  // Breaks `menu` into columns with the heights the system draws its items with.
  void ApplyColumnBreaks(MenuObject& menu, const std::vector<int>& heights, int screen_height,
                         int line_height);

  // Called for a drop-down after a hide, show, Follows or text change of one of its items,
  // so that its column breaks are computed again.
  void SetRelayout(std::function<void(MenuObject&)> relayout) { m_relayout = std::move(relayout); }

  // A batch of changes redraws once at its end.
  void BeginBatch() { ++m_batch; }
  void EndBatch();
  // While the event loop runs program code the bar's redraws wait for the loop's idle
  // step, so that every change made by the events of one pass redraws the bar once.
  // Counted: each DeferRedraws(true) needs its DeferRedraws(false).
  void DeferRedraws(bool on);
  // The idle step: redraws what is still pending (not inside a batch).
  void DrawPending();

 private:
  void Replace(MenuItem& item);
  void MarkChanged(MenuObject* menu);
  std::uintptr_t IdOrMenu(const MenuItem& item) const;

  MenuPort& m_port;
  std::vector<std::unique_ptr<MenuObject>> m_menus;
  std::vector<std::unique_ptr<MenuItem>> m_items;
  int m_batch = 0;
  int m_defer = 0;
  std::function<void(MenuObject&)> m_relayout;
  void Relayout(MenuObject* menu) {
    if (m_relayout && menu && !menu->is_bar) m_relayout(*menu);
  }
};

// Which items of a drop-down start a new column: the running height starts at 0 and each
// item adds its height; an item that would reach `screen_height - line_height` starts a
// column and the running height restarts at its own height. `max` items always start one.
std::vector<bool> ColumnBreaks(const std::vector<int>& heights, const std::vector<bool>& max,
                               int screen_height, int line_height);

// One top-level entry of a menu bar taking part in a merge.
struct MergeEntry {
  bool from_child = false;
  std::uint32_t attributes = 0;  // kItemFirst, kItemLast
  int index = 0;                 // position in its own bar
};
// The order of the frame's bar while a child's bar is merged: frame entries with First,
// child entries with First, the other frame entries, the other child entries, frame entries
// with Last. Each group keeps its declared order.
std::vector<MergeEntry> MergeOrder(const std::vector<MergeEntry>& frame,
                                   const std::vector<MergeEntry>& child);

}  // namespace tsl::window
