// Fixed items and the list's selection: splitting, choosing, keys, re-finding after the
// source changes, and the first visible row.
#include "runtime/controls/list_items.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tsl::controls {
namespace {

TEST(ListItemsTest, SplitsItemsBarsAndValues) {
  struct Case {
    const char* text;
    std::vector<ListItem> items;
  } cases[] = {
      {"", {}},
      {"One", {{"One", "", false}}},
      {"Yes|#Y|No|#N", {{"Yes", "Y", true}, {"No", "N", true}}},
      {"a||b|c", {{"a|b", "", false}, {"c", "", false}}},
      {"a|", {{"a", "", false}, {"", "", false}}},
      {"x|#1||2|y", {{"x", "1|2", true}, {"y", "", false}}},
      {"x|#1|#2", {{"x", "2", true}}},
      {"|#v", {{"", "v", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitListItems(c.text), c.items);
  }
}

class Variable : public EditVariable {
 public:
  std::string Read() const override { return value; }
  bool Write(std::string_view v) override {
    value = std::string(v);
    return true;
  }
  std::string value = "untouched";
};

class Events : public FieldEventSink {
 public:
  void Post(FieldEvent event, int) override { posted.push_back(event); }
  std::vector<FieldEvent> posted;
};

// Rows the test can grow and shrink, as a queue would.
class CountedRows : public ListRows {
 public:
  explicit CountedRows(std::vector<int> keys) : keys(std::move(keys)) {}
  int Count() const override { return int(keys.size()); }
  std::string ChosenValue(int row) override { return std::to_string(keys[size_t(row)]); }
  std::vector<int> keys;
};

TEST(ListSelectionTest, ChoosingAFixedItemStoresItsValue) {
  FixedItemRows rows(SplitListItems("Yes|#Y|No|#N|Maybe"));
  Variable var;
  Events events;
  ListSelection sel(&rows, &var, &events);
  EXPECT_TRUE(sel.Select(1));
  EXPECT_EQ(var.value, "N");
  EXPECT_EQ(sel.selected_property(), 2);
  EXPECT_FALSE(sel.Select(1));  // the same row again: no event
  sel.Select(2);
  EXPECT_EQ(var.value, "Maybe");  // no value: its text
  sel.Choose();
  EXPECT_EQ(events.posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection,
                                                    FieldEvent::kNewSelection,
                                                    FieldEvent::kAccepted}));
  EXPECT_TRUE(sel.Select(-1));
  EXPECT_EQ(var.value, "");
  EXPECT_EQ(sel.selected_property(), 0);

  // The variable's own value shown as selected: nothing stored, nothing posted, and
  // selecting that row again is no change.
  events.posted.clear();
  var.value = "Y";
  sel.SelectQuietly(0);
  EXPECT_EQ(sel.selected(), 0);
  EXPECT_FALSE(sel.Select(0));
  EXPECT_TRUE(events.posted.empty());
}

TEST(ListSelectionTest, KeysMoveWithinTheRowsAndKeepTheRowInView) {
  CountedRows rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ListSelection sel(&rows, nullptr, nullptr);
  sel.SetPageRows(4);
  struct Step {
    ListKey key;
    int selected;
    int first_visible;
  } steps[] = {
      {ListKey::kDown, 0, 0},     {ListKey::kPageDown, 4, 1}, {ListKey::kPageDown, 8, 5},
      {ListKey::kPageDown, 9, 6}, {ListKey::kDown, 9, 6},     {ListKey::kUp, 8, 6},
      {ListKey::kHome, 0, 0},     {ListKey::kUp, 0, 0},       {ListKey::kEnd, 9, 6},
      {ListKey::kPageUp, 5, 5},
  };
  for (const Step& s : steps) {
    sel.Key(s.key);
    EXPECT_EQ(sel.selected(), s.selected);
    EXPECT_EQ(sel.first_visible(), s.first_visible);
  }
}

// Scrolling leaves the selection alone and never shows empty space below the last row;
// the next key brings the selected row back into view.
TEST(ListSelectionTest, ScrollingKeepsTheSelection) {
  CountedRows rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Events events;
  ListSelection sel(&rows, nullptr, &events);
  sel.SetPageRows(4);
  sel.Select(1);
  events.posted.clear();
  const struct {
    int to, first_visible;
    bool moved;
  } cases[] = {{3, 3, true}, {3, 3, false}, {9, 6, true}, {-2, 0, true}, {6, 6, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(sel.ScrollTo(c.to), c.moved) << c.to;
    EXPECT_EQ(sel.first_visible(), c.first_visible) << c.to;
    EXPECT_EQ(sel.selected(), 1);
  }
  EXPECT_TRUE(events.posted.empty());
  sel.Key(ListKey::kDown);
  EXPECT_EQ(sel.first_visible(), 2);
}

TEST(ListItemsTest, LocatorFindsTheNextRowByPrefix) {
  const std::vector<std::string> texts = {"apple", "Banana", "blueberry", "cherry", "Bean"};
  auto text_of = [&](int row) { return texts[size_t(row)]; };
  struct Case {
    int from;
    const char* prefix;
    int row;
  } cases[] = {{0, "b", 1}, {2, "B", 2}, {3, "b", 4}, {0, "BL", 2}, {4, "ap", 0},
               {0, "z", -1}, {0, "", -1}, {9, "c", 3}, {0, "cherry pie", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(FindLocatorRow(int(texts.size()), c.from, c.prefix, text_of), c.row)
        << c.from << " " << c.prefix;
  EXPECT_EQ(FindLocatorRow(0, 0, "a", text_of), -1);
}

TEST(ListSelectionTest, SourceChangesKeepClampOrClearTheSelection) {
  CountedRows rows({10, 20, 30, 40, 50});
  Variable var;
  Events events;
  ListSelection sel(&rows, &var, &events);
  sel.SetPageRows(3);
  sel.Select(4);
  events.posted.clear();

  rows.keys.push_back(60);  // rows added: the selection stays
  EXPECT_FALSE(sel.SourceChanged());
  rows.keys.resize(3);  // the selected row is gone: clamped to the last row
  EXPECT_TRUE(sel.SourceChanged());
  EXPECT_EQ(sel.selected(), 2);
  EXPECT_EQ(var.value, "30");
  EXPECT_EQ(sel.first_visible(), 0);  // no empty space below the last row
  rows.keys.clear();  // an empty source clears the variable
  EXPECT_TRUE(sel.SourceChanged());
  EXPECT_EQ(sel.selected(), -1);
  EXPECT_EQ(var.value, "");
  EXPECT_EQ(events.posted.size(), 2u);
}

TEST(ListSelectionTest, SortedSourceFindsTheSelectedKeyAgain) {
  CountedRows rows({10, 20, 30, 40});
  Variable var;
  ListSelection sel(&rows, &var, nullptr);
  sel.Select(2);  // key 30
  const int key = 30;
  auto compare = [&rows, key](int row) {
    const int k = rows.keys[size_t(row)];
    return k < key ? -1 : k > key ? 1 : 0;
  };
  rows.keys = {5, 10, 15, 20, 30, 40};  // rows inserted before it
  EXPECT_TRUE(sel.SourceChanged(compare));
  EXPECT_EQ(sel.selected(), 4);
  EXPECT_EQ(var.value, "30");
  rows.keys = {5, 10, 15, 20, 40};  // its row deleted: the next key takes its place
  EXPECT_TRUE(sel.SourceChanged(compare));
  EXPECT_EQ(sel.selected(), 4);
  EXPECT_EQ(var.value, "40");
  EXPECT_FALSE(sel.SourceChanged(compare));  // nothing changed since
  rows.keys = {5, 10};  // every key below it: clamped to the last row
  EXPECT_TRUE(sel.SourceChanged(compare));
  EXPECT_EQ(sel.selected(), 1);
}

}  // namespace
}  // namespace tsl::controls
