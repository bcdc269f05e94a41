// Fixed list items and the list's selection. Portable.
#include "runtime/controls/list_items.h"

#include <algorithm>

namespace tsl::controls {

std::vector<ListItem> SplitListItems(std::string_view text) {
  std::vector<ListItem> items;
  if (text.empty()) return items;
  ListItem current;
  std::string* target = &current.text;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '|') {
      *target += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '|') {
      *target += '|';  // "||" is one literal bar
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '#') {
      // The value of the item before it; a second "|#" replaces the first.
      current.value.clear();
      current.has_value = true;
      target = &current.value;
      ++i;
      continue;
    }
    items.push_back(std::move(current));
    current = ListItem();
    target = &current.text;
  }
  items.push_back(std::move(current));
  return items;
}

std::string JoinListItems(const std::vector<ListItem>& items) {
  std::string out;
  auto append = [&out](std::string_view s) {
    for (char c : s) {
      if (c == '|') out += '|';
      out += c;
    }
  };
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += '|';
    append(items[i].text);
    if (items[i].has_value) {
      out += "|#";
      append(items[i].value);
    }
  }
  return out;
}

std::string FixedItemRows::ChosenValue(int row) {
  if (row < 0 || row >= Count()) return {};
  const ListItem& item = m_items[size_t(row)];
  return item.has_value ? item.value : item.text;
}

ListSelection::ListSelection(ListRows* rows, EditVariable* variable, FieldEventSink* events)
    : m_rows(rows), m_variable(variable), m_events(events) {}

void ListSelection::UpdateVariable() {
  m_selected_value = m_selected >= 0 ? m_rows->ChosenValue(m_selected) : std::string();
  // Nothing selected clears the variable.
  if (m_variable) m_variable->Write(m_selected_value);
}

bool ListSelection::Select(int row) {
  const int count = m_rows->Count();
  row = count == 0 ? -1 : std::clamp(row, -1, count - 1);
  if (row == m_selected) return false;
  m_selected = row;
  FitFirstVisible();
  UpdateVariable();
  if (m_events) m_events->Post(FieldEvent::kNewSelection, 0);
  return true;
}

void ListSelection::SelectQuietly(int row) {
  const int count = m_rows->Count();
  m_selected = count == 0 ? -1 : std::clamp(row, -1, count - 1);
  m_selected_value = m_selected >= 0 ? m_rows->ChosenValue(m_selected) : std::string();
  FitFirstVisible();
}

void ListSelection::Choose() {
  UpdateVariable();
  if (m_events) m_events->Post(FieldEvent::kAccepted, 0);
}

bool ListSelection::Key(ListKey key) {
  const int count = m_rows->Count();
  if (count == 0) return false;
  const int page = std::max(1, m_page_rows);
  int row = m_selected;
  switch (key) {
    case ListKey::kUp: row = row < 0 ? 0 : row - 1; break;
    case ListKey::kDown: row = row + 1; break;
    case ListKey::kPageUp: row = row < 0 ? 0 : row - page; break;
    case ListKey::kPageDown: row = row + page; break;
    case ListKey::kHome: row = 0; break;
    case ListKey::kEnd: row = count - 1; break;
  }
  return Select(std::clamp(row, 0, count - 1));
}

bool ListSelection::SourceChanged(const ListKeyCompare& sorted_key) {
  const int count = m_rows->Count();
  const int before = m_selected;
  int row = m_selected;
  if (count == 0) {
    row = -1;
  } else if (row >= 0 && sorted_key) {
    // The first row whose key is not below the old one; kept when equal.
    int low = 0, high = count;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (sorted_key(mid) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    row = std::min(low, count - 1);
  } else if (row >= count) {
    row = count - 1;
  }
  m_selected = row;
  FitFirstVisible();
  // The same position may now hold another row (the selected one was deleted): that is a
  // change too, and the variable must follow it.
  if (row == before && (row < 0 || m_rows->ChosenValue(row) == m_selected_value)) return false;
  UpdateVariable();
  if (m_events) m_events->Post(FieldEvent::kNewSelection, 0);
  return true;
}

bool ListSelection::ScrollTo(int first_visible) {
  const int before = m_first_visible;
  m_first_visible = std::clamp(first_visible, 0, std::max(0, m_rows->Count() - m_page_rows));
  return m_first_visible != before;
}

void ListSelection::SetPageRows(int rows) {
  m_page_rows = std::max(1, rows);
  FitFirstVisible();
}

// The selected row stays in view, and no empty space shows below the last row when rows
// above could fill it.
void ListSelection::FitFirstVisible() {
  const int count = m_rows->Count();
  if (m_selected >= 0) {
    if (m_selected < m_first_visible) m_first_visible = m_selected;
    if (m_selected >= m_first_visible + m_page_rows) m_first_visible = m_selected - m_page_rows + 1;
  }
  m_first_visible = std::clamp(m_first_visible, 0, std::max(0, count - m_page_rows));
}

}  // namespace tsl::controls
