// The SHEET's tab selection protocol, the variable rule and the strip layout. Portable.
#include "runtime/controls/tab_strip.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tsl::controls {
namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int ClampedWidth(const std::vector<int>& widths, size_t i, int min_width) {
  // A tab without a measured width counts as 0, so it gets min_width.
  const int w = i < widths.size() ? widths[i] : 0;
  return std::max(w, min_width);
}

}  // namespace

StripSide StripSideFromJustification(uint32_t attribute) {
  // Bits 2-4 choose the side: 4 gives left, 8 right, 12 below, and anything else puts the strip
  // above.
  switch (attribute & 0x1C) {
    case 4: return StripSide::kLeft;
    case 8: return StripSide::kRight;
    case 12: return StripSide::kBelow;
    default: return StripSide::kAbove;  // 16 or 0
  }
}

int TabTextAngle(uint8_t sheet_flags) {
  // Angles are in tenths of a degree, so 900 is 90 degrees.
  switch (sheet_flags & kSheetDirectionMask) {
    case 0x20: return 900;
    case 0x40: return 2700;
    case 0x60: return 1800;
    default: return 0;
  }
}

int NextSelectableTab(const std::vector<TabInfo>& tabs, int from, int direction, bool keyboard) {
  const int n = int(tabs.size());
  // The scan starts one step past `from`. From -1 going forward it begins at tab 0, and from
  // size() going back it begins at the last tab. Hidden tabs are always skipped, and disabled ones
  // only when `keyboard` is set.
  for (int i = from + direction; i >= 0 && i < n; i += direction) {
    const TabInfo& t = tabs[size_t(i)];
    if (!t.hidden && !(keyboard && t.disabled)) return i;
  }
  return -1;
}

std::string TabVariableValue(const std::vector<TabInfo>& tabs, int index, bool text_variable) {
  if (index < 0 || index >= int(tabs.size())) return {};
  // A numeric variable holds the 1-based position, so index 2 is stored as "3".
  return text_variable ? tabs[size_t(index)].text : std::to_string(index + 1);
}

int TabFromVariable(const std::vector<TabInfo>& tabs, std::string_view value, bool text_variable) {
  value = TrimRight(value);
  if (value.empty()) return -1;
  const int n = int(tabs.size());
  // The scan runs from the last tab, so with duplicate texts the last one wins. Exact trimmed text
  // is tried first, then a prefix match for text variables, and otherwise the value is read as a
  // 1-based number.
  for (int i = n - 1; i >= 0; --i)
    if (TrimRight(tabs[size_t(i)].text) == value) return i;
  if (text_variable) {
    for (int i = n - 1; i >= 0; --i)
      if (tabs[size_t(i)].text.compare(0, value.size(), value) == 0) return i;
    return -1;
  }
  int position = 0;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), position);
  if (r.ec != std::errc() || position < 1 || position > n) return -1;
  return position - 1;
}

TabSheet::TabSheet(std::vector<TabInfo> tabs, TabSheetHost* host, bool imm, bool text_variable)
    : m_tabs(std::move(tabs)), m_host(host), m_imm(imm), m_text_variable(text_variable) {}

// Hides the old page and shows the new one. The tabs' own HIDE and disable bits are left
// alone: a tab that is not current must stay in the strip and remain choosable.
void TabSheet::Apply(int index) {
  // Reselecting the current tab is a no-op. Otherwise the host is told both the old and the new
  // index, where -1 means no page.
  if (index == m_current) return;
  const int old = m_current;
  m_current = index;
  m_host->ShowPage(old, index);
}

bool TabSheet::SelectTab(int index, TabOrigin origin, bool notify) {
  const int n = int(m_tabs.size());
  if (index < 0 || index >= n) {
    // No tab that does not exist is touched: no page, no event, the variable kept.
    const bool changed = m_current != -1;
    Apply(-1);
    return changed;
  }
  const TabInfo& target = m_tabs[size_t(index)];
  // A click may choose a disabled tab; the keyboard and the program get the first
  // selectable one instead, and a hidden tab is never chosen.
  if (target.hidden || (target.disabled && origin != TabOrigin::kMouse)) {
    // A hidden target, or a disabled one chosen by keyboard or program, is redirected to the first
    // tab that is neither hidden nor disabled.
    const int selectable = NextSelectableTab(m_tabs, -1, 1, true);
    if (selectable >= 0) {
      index = selectable;
    } else {
      const int shown = NextSelectableTab(m_tabs, -1, 1, false);
      // When every tab is hidden, nothing is selected.
      if (shown < 0) return SelectTab(-1, origin, false);
      index = shown;
      // Falling back to a disabled but shown tab happens silently, with no event and the variable
      // left unchanged.
      notify = false;
    }
  }
  if (index == m_current) {
    // Reselecting the current tab with IMM re-posts the event, but the result is still false.
    if (notify && m_imm) m_host->PostNewSelection();
    return false;
  }
  // Vetoes are checked in order: a closing window, the old tab refusing to give up focus, then the
  // host's TabChanging (after which focus is restored), then a required field left unfilled on the
  // old tab, which gets a beep and the focus.
  if (notify) {
    if (m_host->WindowClosing()) return false;
    if (m_current >= 0 && !m_host->TakeFocusFromTab(m_current)) return false;
    if (!m_host->TabChanging()) {
      m_host->RestoreFocus();
      return false;
    }
    if (m_current >= 0 && m_tabs[size_t(m_current)].required) {
      const int control = m_host->FirstUnsatisfiedRequired(m_current);
      if (control != 0) {
        m_host->Beep();
        m_host->FocusControl(control);
        return false;
      }
    }
  }
  // The page switches before the event is posted and the variable is stored, so both see the new
  // tab.
  Apply(index);
  if (notify) {
    m_host->PostNewSelection();
    m_host->StoreVariable(TabVariableValue(m_tabs, index, m_text_variable));
  }
  return true;
}

bool TabSheet::Step(int direction) {
  direction = direction < 0 ? -1 : 1;
  int target = NextSelectableTab(m_tabs, m_current, direction, true);
  // Past either end, the search wraps around from the opposite end.
  if (target < 0)
    target = NextSelectableTab(m_tabs, direction > 0 ? -1 : int(m_tabs.size()), direction, true);
  if (target < 0) return false;
  return SelectTab(target, TabOrigin::kKeyboard, true);
}

void TabSheet::SyncFromVariable(std::string_view value) {
  const int named = TabFromVariable(m_tabs, value, m_text_variable);
  // A hidden named tab is ignored. SelectTab may redirect a disabled tab, so success is judged by
  // m_current rather than by the name.
  if (named >= 0 && !m_tabs[size_t(named)].hidden) {
    SelectTab(named, TabOrigin::kProgram, false);
    if (m_current == named) return;
  }
  const int selectable = NextSelectableTab(m_tabs, -1, 1, true);
  if (selectable >= 0) {
    SelectTab(selectable, TabOrigin::kProgram, false);
    // The variable is rewritten to match the tab actually chosen.
    m_host->StoreVariable(TabVariableValue(m_tabs, selectable, m_text_variable));
    return;
  }
  // Every tab disabled or hidden: one is shown, the variable is not touched.
  SelectTab(NextSelectableTab(m_tabs, -1, 1, false), TabOrigin::kProgram, false);
}

// The index counts only non-hidden tabs. With tab 0 hidden and tab 2 current, it returns 1.
int TabSheet::NativeCurrent() const {
  if (m_current < 0) return -1;
  int visible = 0;
  for (int i = 0; i < m_current; ++i)
    if (!m_tabs[size_t(i)].hidden) ++visible;
  return visible;
}

bool TabSheet::SetNativeCurrent(int visible_index) {
  int visible = 0;
  for (int i = 0; i < int(m_tabs.size()); ++i) {
    if (m_tabs[size_t(i)].hidden) continue;
    // The counter advances past each shown tab. A visible index beyond the shown count selects
    // nothing.
    if (visible++ == visible_index) return SelectTab(i, TabOrigin::kProgram, false);
  }
  return SelectTab(-1, TabOrigin::kProgram, false);
}

StripLayout LayoutStrip(const std::vector<TabInfo>& tabs, const std::vector<int>& widths,
                        const StripOptions& options) {
  StripLayout layout;
  // Every tab gets a slot, and hidden ones keep the default slot with shown unset.
  layout.slots.resize(tabs.size());
  std::vector<size_t> shown;
  int total = 0;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].hidden) continue;
    shown.push_back(i);
    total += ClampedWidth(widths, i, options.min_width);
  }
  // With no shown tab, the layout is returned with its defaults.
  if (shown.empty()) return layout;

  // Lays out a run of tabs on one row from offset 0, widened to fill it with SPREAD.
  auto place_row = [&](const std::vector<size_t>& row_tabs, int row, int room) {
    int used = 0;
    for (size_t i : row_tabs) used += ClampedWidth(widths, i, options.min_width);
    const int k = int(row_tabs.size());
    // Slack is shared out, with the remainder going to the first tabs. For room 100, used 91 and 4
    // tabs, the extra is 9, so the tabs widen by 3, 2, 2 and 2.
    const int extra = options.spread && used < room ? room - used : 0;
    int offset = 0;
    for (int j = 0; j < k; ++j) {
      TabSlot& s = layout.slots[row_tabs[size_t(j)]];
      s.shown = true;
      s.row = row;
      s.offset = offset;
      s.width = ClampedWidth(widths, row_tabs[size_t(j)], options.min_width) + extra / k +
                (j < extra % k ? 1 : 0);
      offset += s.width;
    }
  };

  if (options.one_row) {
    layout.rows = 1;
    // If everything fits, no arrows are drawn and the whole row is shown.
    if (total <= options.length) {
      place_row(shown, 0, options.length);
      layout.first_visible = int(shown.front());
      layout.last_visible = int(shown.back());
      return layout;
    }
    layout.arrows = true;
    // arrow_space is taken from the length for the scroll arrows.
    const int room = std::max(0, options.length - options.arrow_space);
    size_t first = 0;
    while (first + 1 < shown.size() && int(shown[first]) < options.first_visible) ++first;
    std::vector<size_t> run;
    int used = 0;
    for (size_t j = first; j < shown.size(); ++j) {
      const int w = ClampedWidth(widths, shown[j], options.min_width);
      // A run always holds at least one tab, even one wider than the room.
      if (!run.empty() && used + w > room) break;
      run.push_back(shown[j]);
      used += w;
    }
    place_row(run, 0, room);
    layout.first_visible = int(run.front());
    layout.last_visible = int(run.back());
    return layout;
  }

  std::vector<size_t> run;
  int used = 0;
  int row = 0;
  for (size_t i : shown) {
    const int w = ClampedWidth(widths, i, options.min_width);
    // A tab that would overflow the row starts a new row, and the filled row is placed first.
    if (!run.empty() && used + w > options.length) {
      place_row(run, row++, options.length);
      run.clear();
      used = 0;
    }
    run.push_back(i);
    used += w;
  }
  place_row(run, row, options.length);
  layout.rows = row + 1;
  layout.first_visible = int(shown.front());
  layout.last_visible = int(shown.back());
  return layout;
}

int ScrollTabIntoView(const std::vector<TabInfo>& tabs, const std::vector<int>& widths,
                      const StripOptions& options, int index) {
  StripOptions o = options;
  // An invalid or hidden index keeps the current scroll position.
  if (index < 0 || index >= int(tabs.size()) || tabs[size_t(index)].hidden) return o.first_visible;
  if (index < o.first_visible) return index;
  // The first visible tab advances one shown tab at a time until the index fits or would itself
  // become first.
  for (;;) {
    const StripLayout layout = LayoutStrip(tabs, widths, o);
    if (!layout.arrows || index <= layout.last_visible) return layout.first_visible;
    const int next = NextSelectableTab(tabs, layout.first_visible, 1, false);
    if (next < 0 || next > index) return index;
    o.first_visible = next;
  }
}

TabExtent TextExtentOnStrip(int text_width, int text_height, int angle, StripSide side) {
  // The box the turned text needs, then laid along or across the strip.
  const double radians = double(((angle % 3600) + 3600) % 3600) * 3.14159265358979323846 / 1800.0;
  const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
  const int w = int(std::lround(text_width * c + text_height * s));
  const int h = int(std::lround(text_width * s + text_height * c));
  const bool horizontal = side == StripSide::kAbove || side == StripSide::kBelow;
  // For a strip at the left or right, the box is turned so that its first value runs along the
  // strip.
  return horizontal ? TabExtent{w, h} : TabExtent{h, w};
}

int StripLength(const StripRect& client, StripSide side) {
  const bool horizontal = side == StripSide::kAbove || side == StripSide::kBelow;
  return horizontal ? client.right - client.left : client.bottom - client.top;
}

StripRect PageRect(const StripRect& client, StripSide side, int strip) {
  StripRect page = client;
  switch (side) {
    // The strip thickness is clamped so the page never inverts when the strip is thicker than the
    // client area.
    case StripSide::kAbove: page.top = std::min(client.bottom, client.top + strip); break;
    case StripSide::kBelow: page.bottom = std::max(client.top, client.bottom - strip); break;
    case StripSide::kLeft: page.left = std::min(client.right, client.left + strip); break;
    case StripSide::kRight: page.right = std::max(client.left, client.right - strip); break;
  }
  return page;
}

StripRect TabRect(const StripRect& client, StripSide side, int row_thickness, int rows, int place,
                  int offset, int width) {
  const int strip = rows * row_thickness;
  // Place 0 is the row touching the page. Above a client whose top is 0, with 3 rows 20 thick,
  // place 0 spans 40..60.
  const int near = place * row_thickness;  // distance of the row's page edge from the page
  switch (side) {
    case StripSide::kAbove: {
      const int bottom = client.top + strip - near;
      return {client.left + offset, bottom - row_thickness, client.left + offset + width, bottom};
    }
    case StripSide::kBelow: {
      const int top = client.bottom - strip + near;
      return {client.left + offset, top, client.left + offset + width, top + row_thickness};
    }
    case StripSide::kLeft: {
      const int right = client.left + strip - near;
      return {right - row_thickness, client.top + offset, right, client.top + offset + width};
    }
    case StripSide::kRight: {
      const int left = client.right - strip + near;
      return {left, client.top + offset, left + row_thickness, client.top + offset + width};
    }
  }
  return {};
}

void ArrowRects(const StripRect& client, StripSide side, int row_thickness, int size,
                StripRect* back, StripRect* forward) {
  switch (side) {
    case StripSide::kAbove:
    case StripSide::kBelow: {
      // Both arrows sit at the far end of the strip, in the row at its outer edge, with back
      // before forward.
      const int top = side == StripSide::kAbove ? client.top : client.bottom - row_thickness;
      *back = {client.right - 2 * size, top, client.right - size, top + row_thickness};
      *forward = {client.right - size, top, client.right, top + row_thickness};
      return;
    }
    case StripSide::kLeft:
    case StripSide::kRight: {
      const int left = side == StripSide::kLeft ? client.left : client.right - row_thickness;
      *back = {left, client.bottom - 2 * size, left + row_thickness, client.bottom - size};
      *forward = {left, client.bottom - size, left + row_thickness, client.bottom};
      return;
    }
  }
}

void RotatedTextOrigin(int cx, int cy, int text_width, int text_height, int angle, int* x, int* y) {
  // The font turns its text anticlockwise about the start point: the baseline runs along
  // (cos, -sin) on the screen and the glyphs hang along (sin, cos).
  const double radians = double(angle) * 3.14159265358979323846 / 1800.0;
  // The start point is moved back by half the text along the baseline and half its height along
  // the glyph direction, so the turned text centres on (cx, cy).
  const double c = std::cos(radians), s = std::sin(radians);
  *x = int(std::lround(cx - text_width / 2.0 * c - text_height / 2.0 * s));
  *y = int(std::lround(cy + text_width / 2.0 * s - text_height / 2.0 * c));
}

int ScrollStrip(const std::vector<TabInfo>& tabs, const StripLayout& layout, int direction) {
  if (direction < 0) {
    // Back scrolls to the previous shown tab, and stays put at the start.
    const int previous = NextSelectableTab(tabs, layout.first_visible, -1, false);
    return previous >= 0 ? previous : layout.first_visible;
  }
  // Forward scrolls only when arrows are shown and some shown tab lies beyond the last visible
  // one.
  if (!layout.arrows || NextSelectableTab(tabs, layout.last_visible, 1, false) < 0)
    return layout.first_visible;
  const int next = NextSelectableTab(tabs, layout.first_visible, 1, false);
  return next >= 0 ? next : layout.first_visible;
}

// The row moves to the front of the order, the place next to the page. A row not in the order is
// ignored.
void BringRowToPage(std::vector<int>* order, int row) {
  const auto it = std::find(order->begin(), order->end(), row);
  if (it == order->end()) return;
  order->erase(it);
  order->insert(order->begin(), row);
}

}  // namespace tsl::controls
