// The SHEET's tabs: which tab is selected and how the selection changes (the changing
// step with its refusals, the changed step with its event and variable), keyboard
// stepping, the variable rule, the counts the native tab messages use, and the layout of
// the strip into rows. Portable: the window side supplies a TabSheetHost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::controls {

// SHEET flag byte.
inline constexpr uint8_t kSheetNoSheet = 0x02;
inline constexpr uint8_t kSheetJoin = 0x04;
inline constexpr uint8_t kSheetWizard = 0x08;
inline constexpr uint8_t kSheetSpread = 0x10;
inline constexpr uint8_t kSheetDirectionMask = 0x60;
// TAB flag byte.
inline constexpr uint8_t kTabRequired = 0x02;

// Side of the strip, as the `position` state holds it.
enum class StripSide : int { kLeft = 0, kAbove = 1, kRight = 2, kBelow = 3 };

// The strip's side from the justification field of the attribute word (mask 0x1C).
StripSide StripSideFromJustification(uint32_t attribute);
// Text angle in tenths of a degree from the flag byte's direction bits.
int TabTextAngle(uint8_t sheet_flags);

struct TabInfo {
  std::string text;
  bool hidden = false;    // HIDE: left out of the strip
  bool disabled = false;  // skipped by the keyboard
  bool required = false;  // REQ
};

// Who asks for a tab: a click may choose a disabled tab, the keyboard never does.
enum class TabOrigin { kMouse, kKeyboard, kProgram };

// What selecting needs from the window around the SHEET. Calls arrive on the window's
// thread, in the order of the change protocol.
class TabSheetHost {
 public:
  virtual ~TabSheetHost() = default;
  virtual bool WindowClosing() = 0;
  // The control with the focus, when it lies on `tab`, loses it first (its value is taken).
  // False when that control refused its text (a rejected entry): the change is refused and
  // the control keeps the focus for correction.
  virtual bool TakeFocusFromTab(int tab) = 0;
  // EVENT:TabChanging, delivered at once; false when the body ended with CYCLE.
  virtual bool TabChanging() = 0;
  // The first control on `tab` that is required and not satisfied, or 0.
  virtual int FirstUnsatisfiedRequired(int tab) = 0;
  virtual void Beep() = 0;
  virtual void FocusControl(int control) = 0;
  // A refused change puts the focus back where it was.
  virtual void RestoreFocus() = 0;
  // The page of `old_tab` (or none: -1) is hidden and that of `new_tab` (or none) shown.
  virtual void ShowPage(int old_tab, int new_tab) = 0;
  virtual void PostNewSelection() = 0;
  // The bound variable receives a tab's text or 1-based position (see TabVariableValue).
  virtual void StoreVariable(const std::string& value) = 0;
};

class TabSheet {
 public:
  // `host` is borrowed and must outlive the sheet.
  TabSheet(std::vector<TabInfo> tabs, TabSheetHost* host, bool imm, bool text_variable);

  // The one way the selection changes. Returns whether `current` changed.
  bool SelectTab(int index, TabOrigin origin, bool notify);
  // Right (+1) or Left (-1): the next selectable tab, wrapping to the first or last.
  bool Step(int direction);
  // The variable's value selects a tab; none selects the first selectable tab and stores
  // it. Every tab disabled or hidden: the first one not hidden is shown, the variable kept.
  void SyncFromVariable(std::string_view value);

  // TCM_GETCURSEL and TCM_SETCURSEL count the tabs that are not hidden.
  int NativeCurrent() const;
  bool SetNativeCurrent(int visible_index);
  int NumTabs() const { return int(m_tabs.size()); }

  int current() const { return m_current; }
  const std::vector<TabInfo>& tabs() const { return m_tabs; }
  std::vector<TabInfo>& tabs() { return m_tabs; }

 private:
  void Apply(int index);

  std::vector<TabInfo> m_tabs;
  TabSheetHost* m_host;
  bool m_imm;
  bool m_text_variable;
  int m_current = -1;
};

// Stepping from `from` by `direction`: the first tab that is not hidden (and, for the
// keyboard, not disabled), or -1 at either end.
int NextSelectableTab(const std::vector<TabInfo>& tabs, int from, int direction, bool keyboard);
// The value the bound variable receives for `index`: its text for a text variable, else
// its 1-based position over all tabs.
std::string TabVariableValue(const std::vector<TabInfo>& tabs, int index, bool text_variable);
// The tab a variable's value names: equal text (from the last tab), else for a text
// variable the last tab whose text begins with it, else the position; -1 for none.
int TabFromVariable(const std::vector<TabInfo>& tabs, std::string_view value, bool text_variable);

// Strip layout. Widths are in pixels along the strip; a hidden tab has no slot.
struct StripOptions {
  int length = 0;        // the strip's length (the sheet's width, or height at the sides)
  int min_width = 0;     // MinWidth
  bool one_row = false;  // JOIN or HScroll
  bool spread = false;   // SPREAD
  int arrow_space = 0;   // room the two scroll arrows take in one-row mode
  int first_visible = 0;
};

struct TabSlot {
  bool shown = false;  // in the strip (not hidden and, in one-row mode, in the range)
  int row = 0;         // row in creation order: 0 holds the first tabs
  int offset = 0;      // along the strip
  int width = 0;
};

struct StripLayout {
  std::vector<TabSlot> slots;  // one per tab
  int rows = 0;
  bool arrows = false;
  int first_visible = 0;
  int last_visible = -1;
};

StripLayout LayoutStrip(const std::vector<TabInfo>& tabs, const std::vector<int>& widths,
                        const StripOptions& options);
// Strip geometry. Rectangles are in the sheet's client coordinates; "along" runs the way
// the tabs follow each other (across the sheet above and below it, down it at the sides),
// "across" the way the rows are stacked.
struct StripRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const StripRect&) const = default;
};

// The room a tab's text takes along the strip and across it, from its unrotated extent.
// Text turned a quarter runs across a strip above or below the page and along one beside
// it.
struct TabExtent {
  int along = 0;
  int across = 0;
};
TabExtent TextExtentOnStrip(int text_width, int text_height, int angle, StripSide side);
// The strip's length along its side of `client`.
int StripLength(const StripRect& client, StripSide side);
// The page: the client area less `strip` (the thickness of all rows) on `side`.
StripRect PageRect(const StripRect& client, StripSide side, int strip);
// A tab's outline: `place` counts rows from the page outwards (0 touches it), `offset`
// and `width` run along the strip from its start (the left, or the top at the sides).
StripRect TabRect(const StripRect& client, StripSide side, int row_thickness, int rows,
                  int place, int offset, int width);
// The two scroll arrows of a one-row strip, side by side at the end of the row (back
// first); each `size` long along the strip and as thick as the row.
void ArrowRects(const StripRect& client, StripSide side, int row_thickness, int size,
                StripRect* back, StripRect* forward);
// Where to start drawing text turned by `angle` so that its box of `text_width` x
// `text_height` is centred on (cx, cy): the start of the baseline-top corner the font
// rotates about.
void RotatedTextOrigin(int cx, int cy, int text_width, int text_height, int angle, int* x, int* y);
// A one-row strip scrolled one tab back (-1) or on (+1): the new first visible tab, or the
// current one when the strip cannot move that way (nothing before it, or the last tab
// already showing).
int ScrollStrip(const std::vector<TabInfo>& tabs, const StripLayout& layout, int direction);

// The first visible tab that brings `index` into view in one-row mode.
int ScrollTabIntoView(const std::vector<TabInfo>& tabs, const std::vector<int>& widths,
                      const StripOptions& options, int index);
// Row order after selecting a tab in `row`: it moves next to the page (place 0) and the
// rows between move back one place. `order[place]` is the row at that place.
void BringRowToPage(std::vector<int>* order, int row);

}  // namespace tsl::controls
