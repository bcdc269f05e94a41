// The SHEET's tabs: the change protocol recorded as call sequences, keyboard stepping, the
// variable rule, the native counts and the strip layout.
#include "runtime/controls/tab_strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::controls {
namespace {

// Records what the sheet asks of its window, one line per call.
class RecordingHost : public TabSheetHost {
 public:
  // When this returns true, the "closing refuses" case expects the sheet to make no calls at all.
  bool WindowClosing() override { return closing; }
  // Records leaving the given tab. Returning false ends the change right after this call, as the
  // rejecting case expects.
  bool TakeFocusFromTab(int tab) override {
    calls.push_back("killfocus " + std::to_string(tab));
    return !focused_rejects;
  }
  // Returns false when cycle is set; the sheet then restores focus and keeps its current tab.
  bool TabChanging() override {
    calls.push_back("TabChanging");
    return !cycle;
  }
  // A nonzero result names the empty required control. The sheet beeps and focuses it instead of
  // changing tabs.
  int FirstUnsatisfiedRequired(int) override { return unsatisfied; }
  void Beep() override { calls.push_back("beep"); }
  void FocusControl(int control) override { calls.push_back("focus " + std::to_string(control)); }
  void RestoreFocus() override { calls.push_back("restore focus"); }
  // Records the page swap from the old tab to the new one; -1 stands for no tab.
  void ShowPage(int old_tab, int new_tab) override {
    calls.push_back("page " + std::to_string(old_tab) + "->" + std::to_string(new_tab));
  }
  void PostNewSelection() override { calls.push_back("NewSelection"); }
  // Records the stored value: a 1-based tab position, or the tab's text when the sheet has a text
  // variable.
  void StoreVariable(const std::string& value) override { calls.push_back("var " + value); }

  // These switches are set per case after the initial selection; calls collects every request in
  // order.
  bool closing = false;
  bool focused_rejects = false;
  bool cycle = false;
  int unsatisfied = 0;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The second TabInfo field is hidden and the third is disabled, so "Advanced" cannot be chosen by
// the program and "Hidden" is skipped.
std::vector<TabInfo> FourTabs() {
  return {{"General", false, false, false},
          {"Options", false, false, false},
          {"Advanced", false, true, false},  // disabled
          {"Hidden", true, false, false}};
}

// The plain change shows the full order: killfocus on the old tab, TabChanging, the page swap,
// NewSelection, then the variable (1-based, so tab 1 stores "2"). A disabled tab clicked with the
// mouse is still selected. The same tab chosen by the program, or a hidden tab clicked, falls back
// to tab 0. A target outside the tabs clears the selection with only a page call and still returns
// true. The same tab with IMM posts NewSelection but returns false.
TEST(TabSheetTest, ChangeProtocolBySituation) {
  struct Case {
    const char* name;
    bool closing;
    bool cycle;
    bool required_current;
    int unsatisfied;
    bool imm;
    int from;
    int to;
    TabOrigin origin;
    bool changed;
    int current_after;
    Calls calls;
  } cases[] = {
      {"plain change", false, false, false, 0, false, 0, 1, TabOrigin::kMouse, true, 1,
       {"killfocus 0", "TabChanging", "page 0->1", "NewSelection", "var 2"}},
      {"CYCLE refuses", false, true, false, 0, false, 0, 1, TabOrigin::kMouse, false, 0,
       {"killfocus 0", "TabChanging", "restore focus"}},
      {"closing refuses", true, false, false, 0, false, 0, 1, TabOrigin::kMouse, false, 0, {}},
      {"focused entry rejects its text", false, false, false, -1, false, 0, 1, TabOrigin::kMouse,
       false, 0, {"killfocus 0"}},
      {"REQ tab with an empty entry", false, false, true, 42, false, 0, 1, TabOrigin::kMouse,
       false, 0, {"killfocus 0", "TabChanging", "beep", "focus 42"}},
      {"REQ tab satisfied", false, false, true, 0, false, 0, 1, TabOrigin::kMouse, true, 1,
       {"killfocus 0", "TabChanging", "page 0->1", "NewSelection", "var 2"}},
      {"same tab without IMM", false, false, false, 0, false, 1, 1, TabOrigin::kMouse, false, 1,
       {}},
      {"same tab with IMM", false, false, false, 0, true, 1, 1, TabOrigin::kMouse, false, 1,
       {"NewSelection"}},
      {"disabled tab clicked", false, false, false, 0, false, 0, 2, TabOrigin::kMouse, true, 2,
       {"killfocus 0", "TabChanging", "page 0->2", "NewSelection", "var 3"}},
      {"disabled tab by program", false, false, false, 0, false, 1, 2, TabOrigin::kProgram, true,
       0, {"killfocus 1", "TabChanging", "page 1->0", "NewSelection", "var 1"}},
      {"hidden tab clicked", false, false, false, 0, false, 1, 3, TabOrigin::kMouse, true, 0,
       {"killfocus 1", "TabChanging", "page 1->0", "NewSelection", "var 1"}},
      {"outside the tabs", false, false, false, 0, false, 1, 7, TabOrigin::kProgram, true, -1,
       {"page 1->-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    auto tabs = FourTabs();
    // The required flag goes on the tab being left, which is the tab whose entries are checked.
    tabs[size_t(c.from)].required = c.required_current;
    // The third argument is the case's IMM setting; the fourth, false, means the variable receives
    // positions.
    TabSheet sheet(tabs, &host, c.imm, false);
    sheet.SelectTab(c.from, TabOrigin::kProgram, false);
    // Drops the calls made by the initial selection, so only the change under test is compared.
    host.calls.clear();
    host.closing = c.closing;
    host.cycle = c.cycle;
    // An unsatisfied count of -1 marks the case whose focused control rejects its text.
    host.focused_rejects = c.unsatisfied < 0;
    // Any negative value becomes 0 so the required check passes; the rejection comes from
    // focused_rejects instead.
    host.unsatisfied = c.unsatisfied < 0 ? 0 : c.unsatisfied;
    EXPECT_EQ(sheet.SelectTab(c.to, c.origin, true), c.changed);
    EXPECT_EQ(sheet.current(), c.current_after);
    EXPECT_EQ(host.calls, c.calls);
  }
}

// With the fourth constructor argument true, the variable receives the tab's text rather than its
// position.
TEST(TabSheetTest, TextVariableReceivesTheTabText) {
  RecordingHost host;
  TabSheet sheet(FourTabs(), &host, false, true);
  sheet.SelectTab(0, TabOrigin::kProgram, false);
  host.calls.clear();
  sheet.SelectTab(1, TabOrigin::kMouse, true);
  EXPECT_EQ(host.calls.back(), "var Options");
}

// Stepping forward from 1 passes the disabled tab 2 and the hidden tab 3 and wraps to 0. Stepping
// back from 0 wraps to 1 the same way.
TEST(TabSheetTest, KeyboardSkipsDisabledAndHiddenTabsAndWraps) {
  RecordingHost host;
  TabSheet sheet(FourTabs(), &host, false, false);
  sheet.SelectTab(0, TabOrigin::kProgram, false);
  struct Step {
    int direction;
    int current;
  } steps[] = {{1, 1}, {1, 0}, {-1, 1}, {-1, 0}};  // Ctrl+Tab past the last wraps to the first
  for (const Step& s : steps) {
    sheet.Step(s.direction);
    EXPECT_EQ(sheet.current(), s.current);
  }
}

// With no tabs, selecting, stepping and syncing all do nothing. Both indexes stay -1 and the host
// receives no calls.
TEST(TabSheetTest, SheetsWithoutSelectableTabs) {
  RecordingHost host;
  TabSheet empty({}, &host, true, false);
  EXPECT_FALSE(empty.SelectTab(0, TabOrigin::kMouse, true));
  EXPECT_FALSE(empty.Step(1));
  empty.SyncFromVariable("1");
  EXPECT_EQ(empty.current(), -1);
  EXPECT_EQ(empty.NativeCurrent(), -1);
  EXPECT_EQ(empty.NumTabs(), 0);
  EXPECT_TRUE(host.calls.empty());

  // Hidden tabs still count in NumTabs, but none can become current.
  TabSheet all_hidden({{"a", true, false, false}, {"b", true, false, false}}, &host, true, false);
  all_hidden.SyncFromVariable("");
  EXPECT_EQ(all_hidden.current(), -1);
  EXPECT_EQ(all_hidden.NumTabs(), 2);
  EXPECT_TRUE(host.calls.empty());

  // Every tab disabled: the first one is shown, nothing stored, nothing posted.
  TabSheet all_disabled({{"a", false, true, false}, {"b", false, true, false}}, &host, false,
                        false);
  // The "2" names a disabled tab. The sheet shows tab 0 with a page call only.
  all_disabled.SyncFromVariable("2");
  EXPECT_EQ(all_disabled.current(), 0);
  EXPECT_EQ(host.calls, (Calls{"page -1->0"}));
}

// For a text variable, equal text is searched from the last tab, then text that begins with the
// value, also from the last; the duplicate "Name" therefore gives 2. Otherwise the value is a
// 1-based position over all tabs, and 0 or 9 give -1. Equal text still matches for either kind of
// variable.
TEST(TabSheetTest, VariableRuleNamesATab) {
  const std::vector<TabInfo> tabs = {{"Name", false, false, false},
                                     {"Address", false, false, false},
                                     {"Name", false, false, false},
                                     {"Notes", false, false, false}};
  struct Case {
    const char* value;
    bool text_variable;
    int tab;
  } cases[] = {
      {"Name", true, 2},     // equal text, searched from the last tab
      {"Addr", true, 1},     // the last tab that begins with it
      {"N", true, 3},
      {"Zip", true, -1},
      {"", true, -1},
      {"2", false, 1},       // position over all tabs
      {"9", false, -1},
      {"0", false, -1},
      {"Notes", false, 3},   // equal text counts for any variable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TabFromVariable(tabs, c.value, c.text_variable), c.tab);
  }

  RecordingHost host;
  TabSheet sheet(tabs, &host, false, false);
  // The fallback selection stores "1" because it is made without the change protocol: there is no
  // killfocus, TabChanging or NewSelection.
  sheet.SyncFromVariable("7");  // names no tab: the first selectable one, stored
  EXPECT_EQ(sheet.current(), 0);
  EXPECT_EQ(host.calls, (Calls{"page -1->0", "var 1"}));
}

// Native positions skip hidden tabs: with a and c hidden, native 1 is d at index 3. Native 5 names
// no tab, so current becomes -1, yet the call still returns true.
TEST(TabSheetTest, NativeIndexCountsTabsThatAreNotHidden) {
  RecordingHost host;
  TabSheet sheet({{"a", true, false, false}, {"b", false, false, false},
                  {"c", true, false, false}, {"d", false, false, false}},
                 &host, false, false);
  EXPECT_TRUE(sheet.SetNativeCurrent(1));
  EXPECT_EQ(sheet.current(), 3);
  EXPECT_EQ(sheet.NativeCurrent(), 1);
  EXPECT_EQ(host.calls, (Calls{"page -1->3"}));  // no notification
  EXPECT_TRUE(sheet.SetNativeCurrent(5));
  EXPECT_EQ(sheet.current(), -1);
}

// Justification values 0, 4, 8 and 12 pick the side, and the low bit in 16 | 0x1 does not change
// it. Angles are in tenths of a degree: 0x20 gives 900, 0x40 gives 2700 even with kSheetJoin set,
// 0x60 gives 1800, and kSheetSpread alone gives 0.
TEST(TabStripTest, SideAndAngleFromTheRecord) {
  EXPECT_EQ(StripSideFromJustification(0), StripSide::kAbove);
  EXPECT_EQ(StripSideFromJustification(4), StripSide::kLeft);
  EXPECT_EQ(StripSideFromJustification(8), StripSide::kRight);
  EXPECT_EQ(StripSideFromJustification(12), StripSide::kBelow);
  EXPECT_EQ(StripSideFromJustification(16 | 0x1), StripSide::kAbove);
  EXPECT_EQ(TabTextAngle(0x20), 900);
  EXPECT_EQ(TabTextAngle(0x40 | kSheetJoin), 2700);
  EXPECT_EQ(TabTextAngle(0x60), 1800);
  EXPECT_EQ(TabTextAngle(kSheetSpread), 0);
}

// Rows fill up to length 100: 40 + 50 = 90, adding 30 would pass 100, so 30 starts row 1. Offsets
// accumulate within a row, so tab 1 sits at 40.
TEST(TabStripTest, RowsWrapSpreadAndMinimumWidth) {
  const std::vector<TabInfo> tabs(5);
  const std::vector<int> widths = {40, 50, 30, 60, 20};
  StripOptions o;
  o.length = 100;
  StripLayout l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.rows, 3);  // 40+50 | 30+60 | 20
  EXPECT_EQ(l.slots[1].row, 0);
  EXPECT_EQ(l.slots[1].offset, 40);
  EXPECT_EQ(l.slots[2].row, 1);
  EXPECT_EQ(l.slots[4].row, 2);
  EXPECT_FALSE(l.arrows);

  // Spread widens each row's tabs to fill 100, so the lone last tab gets the whole row.
  o.spread = true;
  l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.slots[0].width + l.slots[1].width, 100);  // widened to fill the row
  EXPECT_EQ(l.slots[4].width, 100);

  o.spread = false;
  // Tabs narrower than 45 are raised to it, giving 45, 50, 45, 60, 45. Since 45 + 60 and 60 + 45
  // both pass 100, the middle three tabs each take a row.
  o.min_width = 45;
  l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.slots[0].width, 45);
  EXPECT_EQ(l.rows, 4);  // 45+50 | 45 | 60 | 45
  EXPECT_EQ(l.slots[4].width, 45);
}

// The arrows take 20 of the 100, leaving 80. Hidden tab 1 takes no room: tabs 0 and 2 use 60, and
// tab 3 would reach 90.
TEST(TabStripTest, OneRowShowsArrowsAndARangeThatFits) {
  std::vector<TabInfo> tabs(6);
  tabs[1].hidden = true;
  const std::vector<int> widths(6, 30);
  StripOptions o;
  o.length = 100;
  o.one_row = true;  // JOIN: one row even though the tabs would fit in two
  o.arrow_space = 20;
  StripLayout l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.rows, 1);
  EXPECT_TRUE(l.arrows);
  EXPECT_EQ(l.first_visible, 0);
  EXPECT_EQ(l.last_visible, 2);  // tabs 0 and 2 fit in the 80 left beside the arrows
  EXPECT_FALSE(l.slots[1].shown);
  EXPECT_FALSE(l.slots[4].shown);

  // The result is the first visible tab that brings the target into view. Starting at 4, tabs 4
  // and 5 use 60 of the 80.
  EXPECT_EQ(ScrollTabIntoView(tabs, widths, o, 5), 4);  // shows 4 and 5
  o.first_visible = 3;
  EXPECT_EQ(ScrollTabIntoView(tabs, widths, o, 0), 0);

  // The five tabs that are not hidden need 150, which fits in 1000, so no arrows are shown.
  o.length = 1000;  // everything fits: no arrows
  l = LayoutStrip(tabs, widths, o);
  EXPECT_FALSE(l.arrows);
  EXPECT_EQ(l.last_visible, 5);
}

// The chosen row moves to the front of the order and the others keep their relative order. A row
// already at the front leaves the order unchanged.
TEST(TabStripTest, SelectedRowMovesNextToThePage) {
  std::vector<int> order = {0, 1, 2, 3};
  BringRowToPage(&order, 2);
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));
  BringRowToPage(&order, 2);
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));
  BringRowToPage(&order, 3);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 0, 1}));
}

// On the top and bottom sides an upright text's width lies along the strip. On the left and right
// sides, and when turned by 90° above, width and height swap. The angle is taken modulo 3600, so
// -900 and 4500 behave like 2700 and 900.
TEST(TabStripTest, TextExtentFollowsTheAngleAndTheSide) {
  struct Case {
    int angle;
    StripSide side;
    int along, across;
  } cases[] = {
      {0, StripSide::kAbove, 40, 10},    {900, StripSide::kAbove, 10, 40},
      {2700, StripSide::kBelow, 10, 40}, {1800, StripSide::kBelow, 40, 10},
      {0, StripSide::kLeft, 10, 40},     {900, StripSide::kRight, 40, 10},
      {-900, StripSide::kLeft, 40, 10},  {4500, StripSide::kAbove, 10, 40},
  };
  for (const Case& c : cases) {
    const TabExtent e = TextExtentOnStrip(40, 10, c.angle, c.side);
    EXPECT_EQ(e.along, c.along) << c.angle << " side " << int(c.side);
    EXPECT_EQ(e.across, c.across) << c.angle << " side " << int(c.side);
  }
  // At 45° a 40-wide, 0-high text covers 40 × cos 45° ≈ 28.28 both ways, kept as 28.
  const TabExtent diagonal = TextExtentOnStrip(40, 0, 450, StripSide::kAbove);
  EXPECT_EQ(diagonal.along, 28);
  EXPECT_EQ(diagonal.across, 28);
}

// A 200 x 100 sheet with two rows of 12: where the page, the rows and the arrows go on
// each side. Place 0 is the row touching the page.
TEST(TabStripTest, GeometryOnEachSide) {
  // The strip is 24 thick, two rows of 12. Each tab is offset 5 and 30 long, and each arrow is 20
  // long. Place 1 is the row farther from the page, and the arrows sit in that row at the strip's
  // end.
  const StripRect client{0, 0, 200, 100};
  struct Case {
    StripSide side;
    StripRect page, near_tab, far_tab, back, forward;
  } cases[] = {
      {StripSide::kAbove, {0, 24, 200, 100}, {5, 12, 35, 24}, {5, 0, 35, 12},
       {160, 0, 180, 12}, {180, 0, 200, 12}},
      {StripSide::kBelow, {0, 0, 200, 76}, {5, 76, 35, 88}, {5, 88, 35, 100},
       {160, 88, 180, 100}, {180, 88, 200, 100}},
      {StripSide::kLeft, {24, 0, 200, 100}, {12, 5, 24, 35}, {0, 5, 12, 35},
       {0, 60, 12, 80}, {0, 80, 12, 100}},
      {StripSide::kRight, {0, 0, 176, 100}, {176, 5, 188, 35}, {188, 5, 200, 35},
       {188, 60, 200, 80}, {188, 80, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.side));
    EXPECT_EQ(PageRect(client, c.side, 24), c.page);
    EXPECT_EQ(TabRect(client, c.side, 12, 2, 0, 5, 30), c.near_tab);
    EXPECT_EQ(TabRect(client, c.side, 12, 2, 1, 5, 30), c.far_tab);
    StripRect back, forward;
    ArrowRects(client, c.side, 12, 20, &back, &forward);
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(forward, c.forward);
  }
  // The strip runs along the width for top and bottom sides and along the height for left and
  // right sides.
  EXPECT_EQ(StripLength(client, StripSide::kBelow), 200);
  EXPECT_EQ(StripLength(client, StripSide::kRight), 100);
  // A strip thicker than the sheet leaves an empty page, never an inverted one.
  EXPECT_EQ(PageRect(client, StripSide::kBelow, 300), (StripRect{0, 0, 200, 0}));
}

// The origin is where drawing starts so that the turned 40 × 10 text is centred on (100, 50). At 0
// that is (100 - 20, 50 - 5). At 900 the text runs upward from (100 - 5, 50 + 20).
TEST(TabStripTest, TurnedTextIsCentredOnItsTab) {
  struct Case {
    int angle;
    int x, y;  // start point for a 40 x 10 text centred on (100, 50)
  } cases[] = {{0, 80, 45}, {900, 95, 70}, {2700, 105, 30}, {1800, 120, 55}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    RotatedTextOrigin(100, 50, 40, 10, c.angle, &x, &y);
    EXPECT_EQ(x, c.x) << c.angle;
    EXPECT_EQ(y, c.y) << c.angle;
  }
}

// Going back from the first tab stays at 0, and going forward from 0 passes hidden tab 1 to reach
// 2. From 2, tabs 2 and 3 fit in 80. Once the last tab shows, forward stays at 4, while back steps
// to 3.
TEST(TabStripTest, ArrowsScrollTheOneRowStripByOneTab) {
  std::vector<TabInfo> tabs(6);
  tabs[1].hidden = true;
  const std::vector<int> widths(6, 30);
  StripOptions o;
  o.length = 100;
  o.one_row = true;
  o.arrow_space = 20;
  StripLayout l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(ScrollStrip(tabs, l, -1), 0);  // nothing before the first tab
  o.first_visible = ScrollStrip(tabs, l, 1);
  EXPECT_EQ(o.first_visible, 2);  // the hidden tab is passed over
  l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.last_visible, 3);
  o.first_visible = 4;
  l = LayoutStrip(tabs, widths, o);
  EXPECT_EQ(l.last_visible, 5);
  EXPECT_EQ(ScrollStrip(tabs, l, 1), 4);  // the last tab shows: no further
  EXPECT_EQ(ScrollStrip(tabs, l, -1), 3);
}

}  // namespace
}  // namespace tsl::controls
