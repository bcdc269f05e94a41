// Tests of menu item state over a fake native menu: record words, position lookup, checks,
// flags, grayed, hide and show, Follows, column breaks, redraws and the merge order.
#include "runtime/window/menu_items.h"

#include "runtime/window/menu_commands.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_menu_item.h"

#include "runtime/core/string_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tsl::window {
namespace {

// A native menu as a list of entries; each operation checks its position like the system.
class FakeMenus : public MenuPort {
 public:
  // One native entry: for a popup entry (kNativePopup set) id_or_menu holds the submenu handle,
  // otherwise the command id, as IdAt and SubMenuAt read it.
  struct Entry {
    std::uint32_t flags;
    std::uintptr_t id_or_menu;
    std::string text;
  };
  // operator[] makes an empty list the first time a handle is used, so Count on an unseen handle
  // answers 0 rather than failing.
  std::map<MenuHandle, std::vector<Entry>> menus;
  // Each RedrawBar call is appended here, so tests count redraws by the size and contents of this
  // list.
  std::vector<MenuHandle> redraws;
  int end_reserve = 0;  // entries at the end that insertion skips (caption buttons)

  int Count(MenuHandle m) override { return static_cast<int>(menus[m].size()); }
  // A popup entry reports the all-ones id instead of a command id; its handle is reached through
  // SubMenuAt.
  std::uint32_t IdAt(MenuHandle m, int pos) override {
    const Entry& e = menus[m].at(pos);
    return (e.flags & kNativePopup) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.id_or_menu);
  }
  MenuHandle SubMenuAt(MenuHandle m, int pos) override {
    const Entry& e = menus[m].at(pos);
    return (e.flags & kNativePopup) ? e.id_or_menu : 0;
  }
  // With "&Edit" and a "close-button" in the bar and end_reserve 1, this gives 1, so an entry
  // placed at the end lands before the button.
  int EndPosition(MenuHandle m) override { return Count(m) - end_reserve; }
  void Insert(MenuHandle m, int pos, std::uint32_t flags, std::uintptr_t id,
              const std::string& text) override {
    auto& list = menus[m];
    // ASSERT_* in a void function returns from Insert only: a bad position records a failure and
    // leaves the list unchanged.
    ASSERT_GE(pos, 0);
    ASSERT_LE(pos, static_cast<int>(list.size()));
    list.insert(list.begin() + pos, Entry{flags, id, text});
  }
  void Modify(MenuHandle m, int pos, std::uint32_t flags, std::uintptr_t id,
              const std::string& text) override {
    // at() throws std::out_of_range for a position past the end, so a wrong position shows up as
    // an error instead of a write.
    menus[m].at(pos) = Entry{flags, id, text};
  }
  void Remove(MenuHandle m, int pos) override {
    auto& list = menus[m];
    ASSERT_LT(pos, static_cast<int>(list.size()));
    list.erase(list.begin() + pos);
  }
  void Check(MenuHandle m, int pos, bool on) override {
    auto& f = menus[m].at(pos).flags;
    // Only the checked bit changes; grayed and other bits stay as they were.
    f = on ? (f | kNativeChecked) : (f & ~kNativeChecked);
  }
  void Enable(MenuHandle m, int pos, bool on) override {
    auto& f = menus[m].at(pos).flags;
    // Enabling clears the grayed bit and disabling sets it, the reverse sense of Check.
    f = on ? (f & ~kNativeGrayed) : (f | kNativeGrayed);
  }
  void RedrawBar(MenuHandle bar) override { redraws.push_back(bar); }

  // "text:flags" per entry, flags in hex without the popup bit.
  std::string Show(MenuHandle m) {
    std::string s;
    for (const Entry& e : menus[m]) {
      if (!s.empty()) s += " ";
      char buf[16];
      // The popup bit is masked off, so the bar's "&Edit" entry reads "&Edit:0" until another flag
      // is set.
      std::snprintf(buf, sizeof buf, "%x", e.flags & ~kNativePopup);
      s += e.text + ":" + buf;
    }
    return s;
  }
};

constexpr MenuHandle kBar = 1;
constexpr MenuHandle kEdit = 2;

// Builds a bar whose one popup entry "&Edit" opens kEdit, holding cut, copy, paste and a toggling
// "Chec&k" whose variable writes land in written.
struct MenuFixture : ::testing::Test {
  FakeMenus native;
  MenuState state{native};
  MenuObject* bar = nullptr;
  MenuObject* edit = nullptr;
  MenuItem* cut = nullptr;
  MenuItem* copy = nullptr;
  MenuItem* paste = nullptr;
  MenuItem* check = nullptr;
  std::vector<int> written;

  void SetUp() override {
    // Both lists exist, empty, before the state adds entries to them.
    native.menus[kBar];
    native.menus[kEdit];
    state.BeginBatch();
    bar = state.AddMenu(kBar, true);
    edit = state.AddMenu(kEdit, false);
    MenuItem menu;
    menu.feq = 1;
    menu.is_menu = true;
    menu.submenu = kEdit;
    menu.text = "&Edit";
    state.AddItem(bar, menu);
    cut = state.AddItem(edit, Make(kFeqCut, "Cu&t"));
    copy = state.AddItem(edit, Make(kFeqCopy, "&Copy"));
    paste = state.AddItem(edit, Make(kFeqPaste, "&Paste"));
    MenuItem c = Make(20, "Chec&k");
    c.attributes |= kItemToggles;
    // Each value the item writes to its variable is recorded, so a test sees how many real changes
    // reached it.
    c.write_variable = [this](int v) { written.push_back(v); };
    check = state.AddItem(edit, c);
    state.EndBatch();
    native.redraws.clear();
  }
  static MenuItem Make(std::int32_t feq, const char* text) {
    MenuItem item;
    item.feq = feq;
    item.text = text;
    return item;
  }
};

using MenuItems = MenuFixture;

// Each row maps record bits plus the check and empty-text inputs to native flags and attributes;
// the last row, 0x48 with check, gives 0x4001 and 0x01, the union of the 0x8, 0x40 and check rows.
TEST(MenuRecords, RecordBitsToRunTimeWords) {
  struct Row {
    std::uint32_t record;
    bool check, empty;
    std::uint32_t native, attributes;
  };
  const Row rows[] = {
      {0, false, false, 0, 0},
      {0x10, false, false, 0x0800, 0x10},
      {0, false, true, 0x0800, 0x10},  // an empty text is a separator
      {0x8, false, false, 0x4000, 0},
      {0x40, false, false, 0x0001, 0},
      {0x400, false, false, 0, 0x400},
      {0, true, false, 0, 0x01},
      {0x48, true, false, 0x4001, 0x01},
  };
  for (const Row& r : rows) {
    const ItemWords w = ItemWordsFromRecord(r.record, r.check, r.empty);
    EXPECT_EQ(w.native_flags, r.native) << r.record;
    EXPECT_EQ(w.attributes, r.attributes) << r.record;
  }
}

// Uses its own port and state so the fixture's build does not count: two items give change_count 2
// and a single redraw, which happens only at EndBatch.
TEST_F(MenuItems, BuildingRedrawsOnceAtTheEndOfTheBatch) {
  FakeMenus n;
  MenuState s(n);
  s.BeginBatch();
  MenuObject* b = s.AddMenu(kBar, true);
  s.AddItem(b, Make(1, "A"));
  s.AddItem(b, Make(2, "B"));
  EXPECT_TRUE(n.redraws.empty());
  s.EndBatch();
  EXPECT_EQ(n.redraws, std::vector<MenuHandle>{kBar});
  EXPECT_EQ(b->change_count, 2);
}

TEST_F(MenuItems, PositionsAndChecks) {
  EXPECT_EQ(state.Position(*copy), 1);
  EXPECT_EQ(state.Position(*bar->items[0]), 0);
  // Setting the state it already has changes nothing.
  state.SetChecked(*copy, false);
  // The four AddItem calls in SetUp leave the count at 4, and setting copy to unchecked, as it
  // already is, does not raise it.
  EXPECT_EQ(edit->change_count, 4);
  // Checked works on any item; the variable hears it.
  state.SetChecked(*check, true);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:0 Chec&k:8");
  state.SetChecked(*check, true);
  state.ToggleCheck(*check);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0");
  EXPECT_EQ(written, (std::vector<int>{1, 0}));
  // Without CHECK choosing does not toggle.
  state.ToggleCheck(*copy);
  EXPECT_FALSE(copy->Checked());
}

TEST_F(MenuItems, HiddenItemKeepsItsOwnCheckedBit) {
  state.SetHidden(*check, true);
  // A hidden item has no native entry, so Position reports -1.
  EXPECT_EQ(state.Position(*check), -1);
  state.ToggleCheck(*check);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(written, std::vector<int>{1});
  state.ToggleCheck(*check);
  state.ToggleCheck(*check);
  // Each toggle while hidden still writes the variable, giving 1, then 0, then 1.
  EXPECT_EQ(written, (std::vector<int>{1, 0, 1}));
  state.SetHidden(*check, false);
  // The kept checked bit becomes native flag 8 when the entry is put back.
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:0 Chec&k:8");
}

TEST_F(MenuItems, HideAndShowKeepTheDeclaredPlace) {
  struct Step {
    MenuItem* MenuFixture::*item;
    bool hide;
    const char* after;
  };
  // Showing an item puts it back among the visible entries in declared order, e.g. copy returns
  // between cut and check when paste is still hidden.
  const Step steps[] = {
      {&MenuFixture::copy, true, "Cu&t:0 &Paste:0 Chec&k:0"},
      {&MenuFixture::paste, true, "Cu&t:0 Chec&k:0"},
      {&MenuFixture::copy, false, "Cu&t:0 &Copy:0 Chec&k:0"},
      {&MenuFixture::check, true, "Cu&t:0 &Copy:0"},
      {&MenuFixture::paste, false, "Cu&t:0 &Copy:0 &Paste:0"},
      {&MenuFixture::cut, true, "&Copy:0 &Paste:0"},
      {&MenuFixture::cut, false, "Cu&t:0 &Copy:0 &Paste:0"},
      {&MenuFixture::check, false, "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0"},
  };
  for (const Step& s : steps) {
    state.SetHidden(*(this->*s.item), s.hide);
    EXPECT_EQ(native.Show(kEdit), s.after);
  }
}

TEST_F(MenuItems, ShowingAtTheEndStopsBeforeCaptionButtons) {
  // A caption-style entry at the end of the bar; end_reserve 1 makes insertion stop before it.
  native.menus[kBar].push_back({0, 0xF060, "close-button"});
  native.end_reserve = 1;
  MenuItem* last = state.AddItem(bar, Make(30, "&Last"));
  state.SetHidden(*last, true);
  state.SetHidden(*last, false);
  EXPECT_EQ(native.Show(kBar), "&Edit:0 &Last:0 close-button:0");
}

TEST_F(MenuItems, ChangesWhileHiddenShowWhenShown) {
  state.SetHidden(*copy, true);
  state.SetRight(*copy, true);
  state.SetDisabled(*copy, true);
  state.SetSeparate(*copy, true);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Paste:0 Chec&k:0");
  state.SetHidden(*copy, false);
  // The three changes made while hidden all reach the entry when it is shown: 0x4000 right, 0x800
  // separator and 0x1 grayed give 4801.
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:4801 &Paste:0 Chec&k:0");
  EXPECT_TRUE(copy->attributes & kItemSeparate);
}

TEST_F(MenuItems, EnablingClearsTheKeptGrayedBit) {
  state.SetDisabled(*cut, true);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:1 &Copy:0 &Paste:0 Chec&k:0");
  state.SetDisabled(*cut, false);
  // A later change that rewrites the entry must not gray it again.
  state.SetRight(*cut, true);
  state.SetHidden(*cut, true);
  state.SetHidden(*cut, false);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:4000 &Copy:0 &Paste:0 Chec&k:0");
}

TEST_F(MenuItems, FlagChangesAndRedraws) {
  state.SetRight(*bar->items[0], true);
  EXPECT_EQ(native.Show(kBar), "&Edit:4000");
  // A change to a bar entry redraws the bar once, as nothing is batched or deferred here.
  EXPECT_EQ(native.redraws, std::vector<MenuHandle>{kBar});
  const int count = bar->change_count;
  state.SetRight(*bar->items[0], true);  // already so
  EXPECT_EQ(bar->change_count, count);
  // Drop-down changes count but redraw no bar.
  state.SetSeparate(*paste, true);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:800 Chec&k:0");
  EXPECT_EQ(native.redraws.size(), 1u);
  state.SetSeparate(*paste, false);
  EXPECT_FALSE(paste->attributes & kItemSeparate);
  // Attributes alone touch no native entry.
  state.SetAttribute(*paste, kItemMax, true);
  state.SetAttribute(*paste, kItemFirst, true);
  // Attribute bits are kept on the item only and reach neither the flags nor the redraw list.
  EXPECT_EQ(paste->attributes, static_cast<std::uint32_t>(kItemMax | kItemFirst));
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0");
}

TEST_F(MenuItems, PendingRedrawWaitsForTheIdleStep) {
  state.BeginBatch();
  state.SetRight(*bar->items[0], true);
  // Inside an open batch DrawPending draws nothing; the redraw waits for EndBatch.
  state.DrawPending();  // the batch is still open
  EXPECT_TRUE(native.redraws.empty());
  state.EndBatch();
  EXPECT_EQ(native.redraws, std::vector<MenuHandle>{kBar});
}

TEST_F(MenuItems, RedrawsDeferredForTheLoopWaitForTheIdleStep) {
  state.DeferRedraws(true);
  state.SetRight(*bar->items[0], true);
  // Both changes fall inside the deferral, so neither draws and the bar is only marked as pending.
  state.BeginBatch();  // a batch ending inside the deferral leaves its redraw pending
  state.SetRight(*bar->items[0], false);
  state.EndBatch();
  state.DeferRedraws(false);
  EXPECT_TRUE(native.redraws.empty());
  EXPECT_TRUE(bar->redraw_pending);
  state.DrawPending();
  // DrawPending draws the pending bar once for the two changes.
  EXPECT_EQ(native.redraws, std::vector<MenuHandle>{kBar}) << "two changes, one redraw";
  // The second call finds no deferral left, so the next change draws at once and the list grows to
  // two.
  state.DeferRedraws(false);  // one too many: changes draw at once again
  state.SetRight(*bar->items[0], true);
  EXPECT_EQ(native.redraws.size(), 2u);
}

TEST(MenuFollows, MovesOrRefuses) {
  // Items: 0 cut, 1 copy, 2 paste, 3 check; the edit menu's entry is in the bar.
  struct Row {
    const char* what;
    int self;
    std::int32_t other;
    int hide;  // index of an item hidden first, -1 for none
    bool moved;
    const char* after;
  };
  const Row rows[] = {
      {"copy after paste", 1, kFeqPaste, -1, true, "Cu&t:0 &Paste:0 &Copy:0 Chec&k:0"},
      {"cut after the last", 0, 20, -1, true, "&Copy:0 &Paste:0 Chec&k:0 Cu&t:0"},
      {"check after cut", 3, kFeqCut, -1, true, "Cu&t:0 Chec&k:0 &Copy:0 &Paste:0"},
      {"itself", 1, kFeqCopy, -1, false, "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0"},
      {"an item of another menu", 1, 1, -1, false, "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0"},
      {"not a menu item", 1, 999, -1, false, "Cu&t:0 &Copy:0 &Paste:0 Chec&k:0"},
      {"a hidden other", 0, kFeqPaste, 2, false, "Cu&t:0 &Copy:0 Chec&k:0"},
      {"hidden itself", 0, kFeqPaste, 0, false, "&Copy:0 &Paste:0 Chec&k:0"},
  };
  // Each row builds a fresh state without a batch, so a hide or move in one row cannot carry into
  // the next.
  for (const Row& r : rows) {
    FakeMenus n;
    MenuState s(n);
    MenuObject* b = s.AddMenu(kBar, true);
    MenuObject* e = s.AddMenu(kEdit, false);
    MenuItem m = MenuFixture::Make(1, "&Edit");
    m.is_menu = true;
    m.submenu = kEdit;
    s.AddItem(b, m);
    MenuItem* items[4] = {s.AddItem(e, MenuFixture::Make(kFeqCut, "Cu&t")),
                          s.AddItem(e, MenuFixture::Make(kFeqCopy, "&Copy")),
                          s.AddItem(e, MenuFixture::Make(kFeqPaste, "&Paste")),
                          s.AddItem(e, MenuFixture::Make(20, "Chec&k"))};
    if (r.hide >= 0) s.SetHidden(*items[r.hide], true);
    const int before = e->change_count;
    EXPECT_EQ(s.Follows(*items[r.self], r.other), r.moved) << r.what;
    EXPECT_EQ(n.Show(kEdit), r.after) << r.what;
    // change_count rises by exactly one when the item moved and not at all when Follows refuses.
    EXPECT_EQ(e->change_count, before + (r.moved ? 1 : 0)) << r.what;
  }
}

TEST_F(MenuItems, FollowsReordersTheDeclaredList) {
  // Follows also reorders the declared list, so a later hide and show puts cut back after paste,
  // not at its first place.
  ASSERT_TRUE(state.Follows(*cut, kFeqPaste));
  EXPECT_EQ(native.Show(kEdit), "&Copy:0 &Paste:0 Cu&t:0 Chec&k:0");
  state.SetHidden(*cut, true);
  state.SetHidden(*cut, false);
  EXPECT_EQ(native.Show(kEdit), "&Copy:0 &Paste:0 Cu&t:0 Chec&k:0");
}

// Rows give item heights, forced breaks, screen height and line height; with 100 and 20 the limit
// is 80, and after a break the running sum restarts, so 16 items of 10 break at indexes 7 and 14.
TEST(MenuColumns, BreaksAtTheFirstItemThatWouldOverflow) {
  struct Row {
    std::vector<int> heights;
    std::vector<bool> max;
    int screen, line;
    std::vector<bool> breaks;
  };
  const Row rows[] = {
      {{10, 10, 10}, {}, 100, 20, {false, false, false}},
      // limit 80: 10+..+70 = 70, the eighth would reach 80
      {std::vector<int>(10, 10), {}, 100, 20,
       {false, false, false, false, false, false, false, true, false, false}},
      {std::vector<int>(16, 10), {}, 100, 20,
       {false, false, false, false, false, false, false, true, false, false, false, false,
        false, false, true, false}},
      {{10, 10, 10}, {false, true, false}, 100, 20, {false, true, false}},
  };
  for (const Row& r : rows) EXPECT_EQ(ColumnBreaks(r.heights, r.max, r.screen, r.line), r.breaks);
}

TEST_F(MenuItems, ColumnBreaksReachTheNativeMenuAndFollowHides) {
  // Four items of 30 on a screen of 100 with lines of 20: the third starts a column.
  state.ApplyColumnBreaks(*edit, {30, 30, 30, 30}, 100, 20);
  // 30 + 30 = 60 fits, but the third item would make 90, over the limit of 80, so paste gets the
  // column break flag 0x20.
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:20 Chec&k:0");
  state.SetHidden(*cut, true);
  state.ApplyColumnBreaks(*edit, {30, 30, 30, 30}, 100, 20);
  // With cut hidden, copy and paste are the first two visible entries, so the break moves to
  // check.
  EXPECT_EQ(native.Show(kEdit), "&Copy:0 &Paste:0 Chec&k:20");
}

TEST_F(MenuItems, HideShowFollowsAndTextAskForNewColumns) {
  std::vector<MenuHandle> asked;
  // The relayout callback is called with the menu on hide, show, Follows and SetText, and each
  // call reapplies breaks of 30 per item.
  state.SetRelayout([&](MenuObject& m) {
    asked.push_back(m.handle);
    // Two items of 30 fit a screen of 100 with lines of 20; the third starts a column.
    state.ApplyColumnBreaks(m, std::vector<int>(m.items.size(), 30), 100, 20);
  });
  state.SetHidden(*cut, true);
  EXPECT_EQ(native.Show(kEdit), "&Copy:0 &Paste:0 Chec&k:20");
  state.SetHidden(*cut, false);
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 &Copy:0 &Paste:20 Chec&k:0");
  state.Follows(*cut, kFeqPaste);
  EXPECT_EQ(native.Show(kEdit), "&Copy:0 &Paste:0 Cu&t:20 Chec&k:0");
  state.SetText(*copy, "C&opy");
  state.SetRight(*copy, true);  // a flag change keeps the columns as they are
  EXPECT_EQ(asked, (std::vector<MenuHandle>{kEdit, kEdit, kEdit, kEdit}));
  state.SetRight(*bar->items[0], true);  // the bar itself has no columns
  EXPECT_EQ(asked.size(), 4u);
}

// Frame entries marked kItemFirst go first, then child kItemFirst entries, then plain frame
// entries, plain child entries, and frame kItemLast entries last, each group in its given order.
TEST(MenuMerge, ChildEntriesAroundTheFrames) {
  auto e = [](bool child, std::uint32_t attrs, int index) {
    MergeEntry m;
    m.from_child = child;
    m.attributes = attrs;
    m.index = index;
    return m;
  };
  const std::vector<MergeEntry> frame = {e(false, 0, 0), e(false, 0, 1), e(false, kItemLast, 2),
                                         e(false, kItemFirst, 3)};
  const std::vector<MergeEntry> child = {e(true, 0, 0), e(true, kItemFirst, 1), e(true, 0, 2)};
  std::string order;
  for (const MergeEntry& m : MergeOrder(frame, child))
    order += (m.from_child ? "c" : "f") + std::to_string(m.index) + " ";
  EXPECT_EQ(order, "f3 c1 f0 f1 c0 c2 f2 ");
  // No child entries: the frame's bar as declared.
  order.clear();
  for (const MergeEntry& m : MergeOrder({e(false, 0, 0), e(false, 0, 1)}, {}))
    order += std::to_string(m.index);
  EXPECT_EQ(order, "01");
}

// Properties of items through the property chain: each get reads what a set wrote, and a
// text, disable or check set reaches the native menu.
TEST_F(MenuItems, PropertiesReadAndChangeTheItem) {
  // GetThroughChain leaves its answer on the core string stack, and PopString takes it off so the
  // stack stays balanced between calls.
  auto get = [](MenuItemLink& link, const char* property) {
    PropertyLink* links[] = {&link};
    GetThroughChain(links, DecodeProperty(property, 0));
    return core::PopString();
  };
  auto set = [](MenuItemLink& link, const char* property, const char* value) {
    PropertyLink* links[] = {&link};
    return SetThroughChain(links, DecodeProperty(property, 0), value);
  };
  MenuItemLink menu(state, *bar->items[0]);
  MenuItemLink item(state, *copy);
  // A menu entry reports type 19 and a plain item 20.
  EXPECT_EQ(get(menu, "Type"), "19");
  EXPECT_EQ(get(item, "Type"), "20");
  EXPECT_EQ(get(menu, "Text"), "&Edit");
  EXPECT_EQ(get(item, "Target"), std::to_string(kFeqCopy));

  struct Case {
    const char* property;
    const char* value;
    const char* reads;
  } const cases[] = {
      {"Std", "7", "7"},       {"Msg", "Copies the selection", "Copies the selection"},
      {"Key", "579", "579"},   {"Icon", "copy.ico", "copy.ico"},
      {"Text", "C&opy now", "C&opy now"},
      {"Disable", "1", "1"},   {"Checked", "1", "1"},  {"Disable", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_TRUE(set(item, c.property, c.value));
    EXPECT_EQ(get(item, c.property), c.reads);
  }
  EXPECT_EQ(copy->std_action, 7);
  EXPECT_EQ(copy->key, 579u);
  // The new text and the checked flag 8 reach copy's entry; the grayed bit is gone after Disable
  // 0.
  EXPECT_EQ(native.Show(kEdit), "Cu&t:0 C&opy now:8 &Paste:0 Chec&k:0");

  // Read-only and unknown codes change nothing; the type stays an item's.
  EXPECT_TRUE(set(item, "Type", "19"));
  EXPECT_EQ(get(item, "Type"), "20");
  EXPECT_FALSE(set(item, "Width", "40"));
  EXPECT_EQ(get(item, "Width"), "");
}

}  // namespace
}  // namespace tsl::window
