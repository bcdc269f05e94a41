// Fixed items of a list source, and the list's selection: which row is selected and
// shown first, how keys move it, how it is found again after the source changes, and the
// events and variable updates that follow. Portable.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/controls/edit_core.h"

namespace tsl::controls {

struct ListItem {
  std::string text;   // what the row shows
  std::string value;  // what choosing it stores
  bool has_value = false;

  bool operator==(const ListItem& o) const {
    return text == o.text && value == o.value && has_value == o.has_value;
  }
};

// Splits a fixed-items text: "|" ends an item, "||" is one literal bar, and "|#"
// introduces the value of the item before it (up to the next bar). An empty text has no
// items.
std::vector<ListItem> SplitListItems(std::string_view text);
// The fixed-items text of `items`: bars in texts and values doubled, values after "|#".
// Splitting it gives the items back (except one empty item, which joins to no text).
std::string JoinListItems(const std::vector<ListItem>& items);

// The rows a list reads: fixed items, a queue, a record group. Only the rows drawn are
// read, so a bound queue is never copied.
class ListRows {
 public:
  virtual ~ListRows() = default;
  virtual int Count() const = 0;
  // The value the use variable receives when `row` (0-based) is selected; a queue source
  // also loads the row into its record buffer.
  virtual std::string ChosenValue(int row) = 0;
};

// Fixed items as rows: an item's value, or its text when it has none.
class FixedItemRows : public ListRows {
 public:
  explicit FixedItemRows(std::vector<ListItem> items) : m_items(std::move(items)) {}
  int Count() const override { return int(m_items.size()); }
  std::string ChosenValue(int row) override;
  const std::vector<ListItem>& items() const { return m_items; }

 private:
  std::vector<ListItem> m_items;
};

enum class ListKey { kUp, kDown, kPageUp, kPageDown, kHome, kEnd };

// How the previous selection is found in a changed source: by position, or, for a source
// sorted on a key, by halving the search range. `compare(row)` tells whether the row's
// key is below (<0), equal to (0) or above (>0) the previously selected row's key.
using ListKeyCompare = std::function<int(int row)>;

class ListSelection {
 public:
  // The rows, variable and sink are borrowed and must outlive the selection.
  ListSelection(ListRows* rows, EditVariable* variable, FieldEventSink* events);

  // Selects `row` (0-based, -1 none; clamped to the rows). When it changes the variable is
  // updated and EVENT:NewSelection posted (a drop-down's sink reports to its owner).
  // Returns whether it changed.
  bool Select(int row);
  // Shows `row` as selected without updating the variable or posting (the variable
  // already holds its value).
  void SelectQuietly(int row);
  // Double-click or Enter: the variable is updated and EVENT:Accepted posted.
  void Choose();
  // Moves by a navigation key; returns whether the selection changed.
  bool Key(ListKey key);

  // After rows were added or removed: the selection kept by position (or found again by
  // key), clamped to the last row; an empty source clears the variable.
  bool SourceChanged(const ListKeyCompare& sorted_key = nullptr);

  // The number of whole rows the list shows; the first visible row follows.
  void SetPageRows(int rows);
  // Scrolls the view (a scroll bar, the wheel) without moving the selection; the first
  // visible row is clamped so no empty space shows that rows could fill. Returns whether
  // it moved.
  bool ScrollTo(int first_visible);
  int page_rows() const { return m_page_rows; }

  int selected() const { return m_selected; }
  // 1-based for the Selected property; 0 when nothing is selected.
  int selected_property() const { return m_selected + 1; }
  int first_visible() const { return m_first_visible; }

 private:
  void UpdateVariable();
  void FitFirstVisible();

  ListRows* m_rows;
  EditVariable* m_variable;
  FieldEventSink* m_events;
  int m_selected = -1;
  std::string m_selected_value;  // what the selected row gave the variable
  int m_first_visible = 0;
  int m_page_rows = 1;
};

}  // namespace tsl::controls
