// Lists under Wine: fixed items selected by clicks and keys and chosen by double-click and
// Enter; the variable receives the items' values and the events follow the changes. The
// drawing of the format's modifiers is checked by pixels of the list drawn into a bitmap;
// scrolling, the locator and expanders by their events.
#include "runtime/controls/win32/list_control.h"

#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::PumpFor;
using window::win32::testing::Watchdog;

std::vector<FieldEvent> g_posted;
void Record(ControlObject&, FieldEvent event, int) { g_posted.push_back(event); }

class ListControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    m_old = SetFieldEventPoster(&Record);
    g_posted.clear();
    m_window = window::win32::DeclareWindow("LISTTEST", "W$LIST", {&m_pick});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    m_list = m_window->ControlByFeq(1)->hwnd;
    ShowWindow(m_window->hwnd, SW_SHOW);
    PumpFor(30);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    SetFieldEventPoster(m_old);
  }
  void Click(int row, UINT message = WM_LBUTTONDOWN) {
    RECT r{};
    ASSERT_TRUE(ListRowRect(m_list, row, &r)) << row;
    SendMessageA(m_list, message, MK_LBUTTON, MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2));
  }
  int Selected() const { return ListSelectionOf(m_list)->selected(); }

  char m_pick = 'N';
  HWND m_list = nullptr;
  FieldEventPoster m_old = nullptr;
  std::unique_ptr<window::win32::Window> m_window;
  Watchdog m_watchdog{"ListControl test", 60000};
};

TEST_F(ListControl, ClicksKeysAndChoices) {
  EXPECT_EQ(Selected(), 1);  // the variable's value, shown without an event
  EXPECT_TRUE(g_posted.empty());

  Click(0);
  EXPECT_EQ(m_pick, 'Y');
  Click(0);  // the same row again
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));

  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(m_pick, 'N');
  SendMessageA(m_list, WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(m_pick, 'M');
  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);  // held at the last row
  EXPECT_EQ(Selected(), 2);

  g_posted.clear();
  Click(0, WM_LBUTTONDBLCLK);
  EXPECT_EQ(m_pick, 'Y');
  SendMessageA(m_list, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection, FieldEvent::kAccepted,
                                               FieldEvent::kAccepted}));

  // Below the last row and in the header: nothing.
  g_posted.clear();
  RECT last{};
  ASSERT_TRUE(ListRowRect(m_list, 2, &last));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, last.bottom + 30));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
  EXPECT_EQ(Selected(), 0);
  EXPECT_TRUE(g_posted.empty());
}

int g_header_presses = 0;
int RefuseHeaderPress(ControlObject&, FieldEvent event) {
  if (event == FieldEvent::kHeaderPressed) ++g_header_presses;
  return 1;  // CYCLE
}

// A header press is delivered at once and a CYCLE leaves the selection alone; dragging the
// resizable column's divider changes its width in the Format text and posts ColumnResize.
TEST_F(ListControl, HeaderPressAndDividerDrag) {
  SyncEventDeliverer old = SetSyncEventDeliverer(&RefuseHeaderPress);
  g_header_presses = 0;
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
  EXPECT_EQ(g_header_presses, 1);
  EXPECT_EQ(Selected(), 1);
  SetSyncEventDeliverer(old);

  EXPECT_EQ(ListFormatText(m_list), "60L(2)|M~Answer~");
  int edge = 0;
  ASSERT_TRUE(ListColumnRight(m_list, 0, &edge));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge - 1, 30));
  const int wider = edge + m_window->ToPixelsX(20);
  SendMessageA(m_list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(wider - 1, 30));
  SendMessageA(m_list, WM_LBUTTONUP, 0, MAKELPARAM(wider - 1, 30));
  EXPECT_EQ(ListFormatText(m_list), "80L(2)|M~Answer~");
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kColumnResize}));
  EXPECT_EQ(Selected(), 1);  // the drag selected nothing
}

// A queue bound to a list: rows drawn from its records, the chosen field stored, and a
// deleted record noticed at the next refresh through the change counter.
TEST_F(ListControl, QueueRowsAndTheirChanges) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "MESSAGE", core::FieldShape().Size(20))
      .Add(core::TypeCode::kString, "CATEGORY", core::FieldShape().Size(10));
  const std::vector<uint8_t> layout = b.Build();
  core::Queue* queue = core::QueueNew(layout.data());
  ASSERT_NE(queue, nullptr);
  for (const char* m : {"File not found", "Access denied", "Disk full"}) {
    uint8_t* buffer = core::QueueBuffer(queue);
    std::memset(buffer, ' ', 30);
    std::memcpy(buffer, m, std::strlen(m));
    std::memcpy(buffer + 20, "System", 6);
    core::QueueAdd(queue);
  }
  char chosen[20];
  std::memset(chosen, ' ', sizeof chosen);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$QUEUE", {chosen, &queue});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND list = w->ControlByFeq(1)->hwnd;
  EXPECT_EQ(ListCellText(list, 1, 0), "Access denied");
  EXPECT_EQ(ListCellText(list, 2, 1), "System");
  EXPECT_EQ(ListFormatText(list), "80L(2)|M~Message~@s20@S(255)40L(2)|M~Category~L(1)@s10@");

  RECT r{};
  ASSERT_TRUE(ListRowRect(list, 2, &r));
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, (r.top + r.bottom) / 2));
  EXPECT_EQ(std::string(chosen, 20), "Disk full           ");
  core::QueueGet(queue, 3);
  core::QueueDelete(queue);
  g_posted.clear();
  window::win32::Display();
  EXPECT_EQ(ListSelectionOf(list)->selected(), 1);
  EXPECT_EQ(std::string(chosen, 20), "Access denied       ");
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));
  window::win32::CloseWindow(w.get());
  core::QueueDispose(queue);
}

// The list drawn into a 32-bit bitmap (WM_PRINTCLIENT), read pixel by pixel.
class Snapshot {
 public:
  explicit Snapshot(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    m_width = r.right;
    m_height = r.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = m_width;
    bi.bmiHeader.biHeight = -m_height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
    SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    GdiFlush();
    m_bits = static_cast<const std::uint32_t*>(bits);
  }
  ~Snapshot() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  // As a COLORREF (0x00BBGGRR).
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    const std::uint32_t p = m_bits[y * m_width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // How many pixels of a rectangle have the colour.
  int Count(const RECT& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == colour;
    return n;
  }
  // How many pixels are within `tolerance` of the colour in every channel (text drawn
  // with font smoothing is exact only where a glyph covers a whole pixel).
  int CountNear(const RECT& r, COLORREF colour, int tolerance) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF p = At(x, y);
        n += std::abs(GetRValue(p) - GetRValue(colour)) <= tolerance &&
             std::abs(GetGValue(p) - GetGValue(colour)) <= tolerance &&
             std::abs(GetBValue(p) - GetBValue(colour)) <= tolerance;
      }
    return n;
  }
  bool SameAs(const Snapshot& other, const RECT& r) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  const std::uint32_t* m_bits = nullptr;
  int m_width = 0, m_height = 0;
};

// A column marked "/" ends the first line of each row: the next column is drawn under it
// from the row's left, the row is two lines high, and a click on a row's second line
// selects that row.
TEST(ListLines, SecondLineOfEachRow) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  FieldEventPoster old = SetFieldEventPoster(&Record);
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "NAME", core::FieldShape().Size(10))
      .Add(core::TypeCode::kString, "NOTE", core::FieldShape().Size(10));
  const std::vector<std::uint8_t> layout = b.Build();
  core::Queue* queue = core::QueueNew(layout.data());
  ASSERT_NE(queue, nullptr);
  for (const char* name : {"Alpha", "Beta", "Gamma"}) {
    std::memset(core::QueueBuffer(queue), ' ', 20);
    std::memcpy(core::QueueBuffer(queue), name, std::strlen(name));
    std::memcpy(core::QueueBuffer(queue) + 10, "WWWWWWWW", 8);
    core::QueueAdd(queue);
  }
  char chosen[10];
  std::memset(chosen, ' ', sizeof chosen);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$LINES", {chosen, &queue});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND list = w->ControlByFeq(1)->hwnd;
  RECT r0{}, r1{};
  ASSERT_TRUE(ListRowRect(list, 0, &r0));
  ASSERT_TRUE(ListRowRect(list, 1, &r1));
  const int h = r0.bottom - r0.top, half = h / 2;
  EXPECT_EQ(r1.top, r0.bottom);
  int column_right = 0;
  ASSERT_TRUE(ListColumnRight(list, 1, &column_right));
  EXPECT_EQ(column_right, w->ToPixelsX(60));  // the second line starts at the left again
  {
    const Snapshot shot(list);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    const int x = w->ToPixelsX(60);
    // Ink on both lines of row 0 within the first 60 units; none beside them.
    EXPECT_GT(shot.CountNear(RECT{0, r0.top, x, r0.top + half}, ink, 80), 0);
    EXPECT_GT(shot.CountNear(RECT{0, r0.top + half, x, r0.bottom}, ink, 80), 0);
    EXPECT_EQ(shot.CountNear(RECT{x + 2, r0.top, 2 * x, r0.bottom}, ink, 80), 0);
  }
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, r1.top + half + half / 2));
  EXPECT_EQ(ListSelectionOf(list)->selected(), 1);
  EXPECT_EQ(std::string(chosen, 10), "Beta      ");
  EXPECT_EQ(ListFormatText(list), "60L(2)~Name~/60L(2)");
  window::win32::CloseWindow(w.get());
  core::QueueDispose(queue);
  SetFieldEventPoster(old);
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0), kMagenta = RGB(255, 0, 255), kBlack = RGB(0, 0, 0);

// A 16x16 magenta icon whose left half is transparent (mask set, colour black).
HICON HalfIcon() {
  std::vector<std::uint32_t> colour(16 * 16);
  std::vector<std::uint8_t> mask(16 * 16 / 8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      colour[size_t(y * 16 + x)] = x < 8 ? 0 : 0x00FF00FF;
      if (x < 8) mask[size_t(y * 2 + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = CreateBitmap(16, 16, 1, 32, colour.data());
  ii.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  return icon;
}

// The queue of the drawn list: name, four row colours, icon, tree level, a right-aligned
// text, a scrolling text and its tip, a transparent icon's text and number, a last text.
struct DrawRow {
  const char* name;
  std::int32_t colours[4];
  std::int32_t icon, level;
  const char* right;
  const char* scroll;
  const char* tip;
  std::int32_t jicon;
};

class DrawnList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    m_old = SetFieldEventPoster(&Record);
    g_posted.clear();
    core::LayoutBuilder b;
    b.Add(core::TypeCode::kString, "NAME", core::FieldShape().Size(20));
    for (const char* n : {"FG", "BG", "SFG", "SBG", "ICON", "LEVEL"}) b.Add(core::TypeCode::kLong, n);
    b.Add(core::TypeCode::kString, "RIGHT", core::FieldShape().Size(20))
        .Add(core::TypeCode::kString, "SCROLL", core::FieldShape().Size(60))
        .Add(core::TypeCode::kString, "TIP", core::FieldShape().Size(20))
        .Add(core::TypeCode::kString, "JTEXT", core::FieldShape().Size(4))
        .Add(core::TypeCode::kLong, "JICON")
        .Add(core::TypeCode::kString, "LAST", core::FieldShape().Size(10));
    m_layout = b.Build();
    m_queue = core::QueueNew(m_layout.data());
    ASSERT_NE(m_queue, nullptr);
    const DrawRow rows[] = {
        {"Root", {-1, -1, -1, -1}, 1, 1, "1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "Own tip", 1},
        {"Child", {-1, 0x00FF00, -1, -1}, 0, 2, "Much too long for it", "", "", 0},
        {"Closed", {-1, -1, -1, -1}, 0, -1, "3", "short", "", 1},
    };
    for (const DrawRow& r : rows) {
      std::uint8_t* p = core::QueueBuffer(m_queue);
      std::memset(p, ' ', 20);
      std::memcpy(p, r.name, std::strlen(r.name));
      std::int32_t longs[6] = {r.colours[0], r.colours[1], r.colours[2], r.colours[3], r.icon, r.level};
      std::memcpy(p + 20, longs, sizeof longs);
      std::uint8_t* q = p + 44;
      std::memset(q, ' ', 20 + 60 + 20 + 4);
      std::memcpy(q, r.right, std::strlen(r.right));
      std::memcpy(q + 20, r.scroll, std::strlen(r.scroll));
      std::memcpy(q + 80, r.tip, std::strlen(r.tip));
      std::memcpy(q + 100, "J", 1);
      std::memcpy(q + 104, &r.jicon, 4);
      std::memset(q + 108, ' ', 10);
      std::memcpy(q + 108, "Q", 1);
      core::QueueAdd(m_queue);
    }
    std::memset(m_chosen, ' ', sizeof m_chosen);
    m_window = window::win32::DeclareWindow("LISTTEST", "W$DRAW", {m_chosen, &m_queue});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    m_list = m_window->ControlByFeq(1)->hwnd;
    m_icon = HalfIcon();
    SetListIcons(m_list, {m_icon});
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    core::QueueDispose(m_queue);
    DestroyIcon(m_icon);
    SetFieldEventPoster(m_old);
  }
  int Left(int column) const {
    if (column == 0) return 0;
    int x = 0;
    EXPECT_TRUE(ListColumnRight(m_list, column - 1, &x));
    return x;
  }
  RECT Row(int row) const {
    RECT r{};
    EXPECT_TRUE(ListRowRect(m_list, row, &r)) << row;
    return r;
  }

  core::Queue* m_queue = nullptr;
  std::vector<std::uint8_t> m_layout;
  char m_chosen[20];
  HWND m_list = nullptr;
  HICON m_icon = nullptr;
  FieldEventPoster m_old = nullptr;
  std::unique_ptr<window::win32::Window> m_window;
  Watchdog m_watchdog{"DrawnList test", 60000};
};

TEST_F(DrawnList, HeadersColoursAndBorders) {
  const Snapshot shot(m_list);
  const int header = ListHeaderHeight(m_list);
  const RECT row0 = Row(0), row1 = Row(1);
  EXPECT_EQ(row0.top, header);
  const int rh = row0.bottom - row0.top;
  // Two bands: the group's one line, then the second column's two lines.
  EXPECT_GE(header, 3 * (rh - 2) + 8);
  // The group's header in its own colours: green behind blue text, over the first column
  // only; the first column's own header below it in the face colour.
  const int c1 = Left(1), c2 = Left(2);
  EXPECT_EQ(shot.At(c1 - 4, 3), kGreen);
  EXPECT_GT(shot.CountNear(RECT{2, 1, c1 - 2, rh}, kBlue, 60), 3);
  EXPECT_EQ(shot.At(c1 - 4, header - 3), GetSysColor(COLOR_BTNFACE));
  // The two-line header reaches the top: yellow at both ends of its band.
  EXPECT_EQ(shot.At(c1 + 3, 3), kYellow);
  EXPECT_EQ(shot.At(c1 + 3, header - 3), kYellow);

  // E(...) colours: a yellow cell with blue text; "*" row colours: a green row background.
  EXPECT_EQ(shot.At(c1 + 3, row0.top + rh / 2), kYellow);
  EXPECT_GT(shot.CountNear(RECT{c1, row1.top, c2, row1.bottom}, kBlue, 60), 3);
  EXPECT_EQ(shot.At(c1 - 6, row1.top + rh / 2), kGreen);
  EXPECT_EQ(shot.At(c1 - 6, row0.top + rh / 2), GetSysColor(COLOR_WINDOW));

  // Borders in the grid colour: "|" after the first and second columns, "_" under the first
  // column's cells only.
  EXPECT_EQ(shot.At(c1 - 1, row0.top + 2), kRed);
  EXPECT_EQ(shot.At(c2 - 1, row1.top + 2), kRed);
  EXPECT_EQ(shot.At(c1 - 8, row0.bottom - 1), kRed);
  EXPECT_EQ(shot.At(c1 + 3, row0.bottom - 1), kYellow);
  EXPECT_NE(shot.At(Left(3) - 1, row0.top + 2), kRed);  // the third column has no border
}

TEST_F(DrawnList, TreeIconsAndTheSelectionBar) {
  const RECT row0 = Row(0), row1 = Row(1), row2 = Row(2);
  const int rh = row0.bottom - row0.top;
  const Snapshot shot(m_list);
  const COLORREF frame = GetSysColor(COLOR_GRAYTEXT), ink = GetSysColor(COLOR_WINDOWTEXT);
  // Expanders: the root (its child follows) and the contracted row have one in the first
  // slot, a minus and a plus; the child has none, only the dotted lines.
  const int cx = rh / 2, box = std::max(5, rh / 2) | 1;
  auto expander = [&](const RECT& r) {
    const int middle = r.top + rh / 2;
    return RECT{cx - box / 2, middle - box / 2, cx + box / 2 + 1, middle + box / 2 + 1};
  };
  EXPECT_GT(shot.Count(expander(row0), frame), 4 * (box - 2));
  EXPECT_EQ(shot.At(cx, row0.top + rh / 2 - 1), GetSysColor(COLOR_WINDOW));  // a minus
  EXPECT_EQ(shot.At(cx, row2.top + rh / 2 - 1), ink);                       // a plus
  EXPECT_EQ(shot.At(cx + 1, row2.top + rh / 2), ink);
  EXPECT_LT(shot.Count(RECT{rh, row1.top, 2 * rh, row1.bottom}, frame), rh);
  EXPECT_GT(shot.Count(RECT{cx, row1.top, cx + 1, row1.bottom}, frame), 2);  // the root's line
  // The icon ("I", drawn whole) in its square after the root's slot: black where its mask
  // is clear, magenta elsewhere; the "J" column's icon shows the background instead.
  const int side = rh * 5 / 4, size = rh;
  const int icon = rh + (side - size) / 2;
  EXPECT_EQ(shot.At(icon + size / 4, row0.top + size / 2), kBlack);
  EXPECT_EQ(shot.At(icon + size * 3 / 4, row0.top + size / 2), kMagenta);
  const int j = Left(3) + (side - size) / 2;
  EXPECT_EQ(shot.At(j + size / 4, row0.top + size / 2), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(shot.At(j + size * 3 / 4, row0.top + size / 2), kMagenta);
  EXPECT_EQ(shot.At(j + size * 3 / 4, row1.top + size / 2), GetSysColor(COLOR_WINDOW));  // icon 0

  // B(...): the selected row's cell in that column is framed in red.
  RECT last{};
  ASSERT_TRUE(ListRowRect(m_list, 0, &last));
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Left(4) + 5, (last.top + last.bottom) / 2));
  EXPECT_EQ(std::string(m_chosen, 4), "Root");
  const Snapshot selected(m_list);
  EXPECT_EQ(selected.At(Left(4), row0.top + rh / 2), kRed);
  EXPECT_EQ(selected.At(Left(4) + 8, row0.top), kRed);
  EXPECT_EQ(shot.At(Left(4) + 8, row0.top), GetSysColor(COLOR_WINDOW));
}

// A 16x16 icon file of one opaque colour, written where the test can name it.
std::string WriteSolidIcon(const char* file, COLORREF colour) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + file;
  std::vector<std::uint8_t> b;
  auto put16 = [&](unsigned v) { b.push_back(std::uint8_t(v)); b.push_back(std::uint8_t(v >> 8)); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
  const unsigned pixels = 16 * 16 * 4, mask = 16 * 4;
  put16(0), put16(1), put16(1);                                     // an icon file of one image
  b.push_back(16), b.push_back(16), b.push_back(0), b.push_back(0);  // 16x16, no palette
  put16(1), put16(32), put32(40 + pixels + mask), put32(22);
  put32(40), put32(16), put32(32), put16(1), put16(32);  // colour and mask, 32 bits
  for (int i = 0; i < 6; ++i) put32(0);
  for (int i = 0; i < 16 * 16; ++i) put32(0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
  for (unsigned i = 0; i < mask; ++i) b.push_back(0);  // every pixel opaque
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &written, nullptr);
  CloseHandle(h);
  return path;
}

std::string GetIconList(ControlObject& c, int index) {
  const window::PropertyCall call{window::PropertyForm::kIndexed, 32007, index, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  if (!h.get || !h.get(c, call)) return "<none>";
  return core::PopString();
}
bool SetIconList(ControlObject& c, int index, std::string_view name) {
  const window::PropertyCall call{window::PropertyForm::kIndexed, 32007, index, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  return h.set && h.set(c, call, name);
}

// IconList: the program names the icons an icon field's numbers draw. A file's icon
// replaces the one given by handle, a number is a system icon, a name that loads nothing
// leaves the place empty, and each place reads back the name it was given.
TEST_F(DrawnList, IconListNamesTheIcons) {
  ControlObject& list = *m_window->ControlByFeq(1);
  const RECT row0 = Row(0), row2 = Row(2);
  const int rh = row0.bottom - row0.top, side = rh * 5 / 4, size = rh;
  const int icon = rh + (side - size) / 2;
  // The icon's square less its edge (the cell's lines may cross it).
  const RECT square{icon + 1, row0.top + 1, icon + size - 1, row0.top + size - 1};
  const int inner = (size - 2) * (size - 2);
  const std::string green = WriteSolidIcon("tsl_list_green.ico", kGreen);

  ASSERT_TRUE(SetIconList(list, 0, green));  // IconList,1
  {
    const Snapshot shot(m_list);
    EXPECT_EQ(shot.Count(square, kGreen), inner);
    // Row 2's "J" column shows icon 1 too.
    const int j = Left(3) + (side - size) / 2;
    EXPECT_EQ(shot.At(j + size / 4, row2.top + rh / 2), kGreen);
  }
  EXPECT_EQ(GetIconList(list, 0), green);

  ASSERT_TRUE(SetIconList(list, 0, "32515"));  // the system's exclamation icon
  {
    const Snapshot shot(m_list);
    EXPECT_EQ(shot.Count(square, kGreen), 0);
    EXPECT_LT(shot.Count(square, GetSysColor(COLOR_WINDOW)), inner);  // something drawn
  }

  ASSERT_TRUE(SetIconList(list, 0, "no such icon.ico"));
  EXPECT_EQ(Snapshot(m_list).Count(square, GetSysColor(COLOR_WINDOW)), inner);
  EXPECT_EQ(GetIconList(list, 0), "no such icon.ico");

  // Places past the end read back empty; out of range ones are refused without growing.
  EXPECT_EQ(GetIconList(list, 7), "");
  EXPECT_TRUE(SetIconList(list, 1 << 30, green));
  EXPECT_EQ(GetIconList(list, 1 << 30), "");
  EXPECT_TRUE(SetIconList(list, -1, green));
  EXPECT_EQ(GetIconList(list, -1), "");
  EXPECT_EQ(core::StringStackDepth(), 0);
  DeleteFileA(green.c_str());
}

TEST_F(DrawnList, ScrollingColumnAndTips) {
  const HWND bar = ListScrollBar(m_list, 2);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ListScrollBar(m_list, 1), nullptr);
  const int width = m_window->ToPixelsX(40), area = m_window->ToPixelsX(120);
  RECT b{};
  GetWindowRect(bar, &b);
  EXPECT_EQ(b.right - b.left, width);
  const RECT row0 = Row(0);
  const RECT cell{Left(2), row0.top, Left(3), row0.bottom};
  const Snapshot before(m_list);
  SendMessageA(m_list, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(ListColumnScroll(m_list, 2), 8);
  SendMessageA(m_list, WM_HSCROLL, SB_RIGHT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(ListColumnScroll(m_list, 2), area - width);
  const Snapshot after(m_list);
  EXPECT_FALSE(before.SameAs(after, cell));
  const RECT other{0, row0.top, Left(2), row0.bottom};
  EXPECT_TRUE(before.SameAs(after, other));
  SendMessageA(m_list, WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(ListColumnScroll(m_list, 2), std::max(0, area - 2 * width));
  SendMessageA(m_list, WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(ListColumnScroll(m_list, 2), 0);
  EXPECT_TRUE(before.SameAs(Snapshot(m_list), cell));

  // Tips: a cell's own ("P"), the column's ("Q"), a cut text's whole text, none.
  const RECT row1 = Row(1), row2 = Row(2);
  const int mid0 = (row0.top + row0.bottom) / 2, mid1 = (row1.top + row1.bottom) / 2,
            mid2 = (row2.top + row2.bottom) / 2;
  EXPECT_EQ(ListTipAt(m_list, Left(2) + 4, mid0), "Own tip");
  EXPECT_EQ(ListTipAt(m_list, Left(2) + 4, mid2), "");  // "short" fits, no own tip
  EXPECT_EQ(ListTipAt(m_list, Left(4) + 4, mid1), "Default tip");
  EXPECT_EQ(ListTipAt(m_list, Left(1) + 4, mid1), "Much too long for it");
  EXPECT_EQ(ListTipAt(m_list, Left(1) + 4, mid0), "");
  EXPECT_EQ(ListTipAt(m_list, Left(1) + 4, 2), "");  // the header
  // The tip window's tool follows the mouse.
  SendMessageA(m_list, WM_MOUSEMOVE, 0, MAKELPARAM(Left(1) + 4, mid1));
  char text[80] = {};
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = m_list;
  ti.uId = 1;
  ti.lpszText = text;
  ASSERT_NE(ListTipWindow(m_list), nullptr);
  SendMessageA(ListTipWindow(m_list), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Much too long for it");
  // SYSTEM NoTips silences the cell tips.
  SetSystemNoTips(true);
  SendMessageA(m_list, WM_MOUSEMOVE, 0, MAKELPARAM(Left(2) + 4, mid0));
  text[0] = 'x';
  text[1] = 0;
  SendMessageA(ListTipWindow(m_list), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  SetSystemNoTips(false);
  EXPECT_STREQ(text, "");
}

int g_refuse = 0;
std::vector<FieldEvent> g_delivered;
int Deliver(ControlObject&, FieldEvent event) {
  g_delivered.push_back(event);
  return g_refuse;
}

// An expander clicked selects its row, delivers Expanding or Contracting at once and,
// unless CYCLE refused it, posts Expanded or Contracted; + and - do the same by keys.
TEST_F(DrawnList, ExpanderEvents) {
  SyncEventDeliverer old = SetSyncEventDeliverer(&Deliver);
  g_delivered.clear();
  g_refuse = 0;
  const RECT row0 = Row(0), row1 = Row(1), row2 = Row(2);
  const int cx = (row0.bottom - row0.top) / 2;
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, (row0.top + row0.bottom) / 2));
  EXPECT_EQ(g_delivered, (std::vector<FieldEvent>{FieldEvent::kContracting}));
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection, FieldEvent::kContracted}));
  EXPECT_EQ(std::string(m_chosen, 4), "Root");

  g_posted.clear();
  g_delivered.clear();
  g_refuse = 1;  // CYCLE
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, (row2.top + row2.bottom) / 2));
  EXPECT_EQ(g_delivered, (std::vector<FieldEvent>{FieldEvent::kExpanding}));
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));

  // The child has no expander: its slot is part of the cell.
  g_posted.clear();
  g_delivered.clear();
  g_refuse = 0;
  SendMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, (row1.top + row1.bottom) / 2));
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection}));
  SendMessageA(m_list, WM_KEYDOWN, VK_ADD, 1);  // nothing to open
  EXPECT_TRUE(g_delivered.empty());

  // Keys on the contracted row: - does nothing, + opens it.
  g_posted.clear();
  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(m_list, WM_KEYDOWN, VK_SUBTRACT, 1);
  EXPECT_TRUE(g_delivered.empty());
  SendMessageA(m_list, WM_KEYDOWN, VK_ADD, 1);
  EXPECT_EQ(g_delivered, (std::vector<FieldEvent>{FieldEvent::kExpanding}));
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection, FieldEvent::kExpanded}));
  SetSyncEventDeliverer(old);
}

// An IMM list reports its keys and scroll bar as scroll events; its scroll bar moves the
// view and leaves the selection; typing in its locator column finds rows and posts Locate.
TEST(ImmList, ScrollEventsAndTheLocator) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  Watchdog watchdog{"ImmList test", 60000};
  FieldEventPoster old = SetFieldEventPoster(&Record);
  g_posted.clear();
  char fruit[10];
  std::memset(fruit, ' ', sizeof fruit);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$IMM", {fruit});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND list = w->ControlByFeq(1)->hwnd;
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  const ListSelection* sel = ListSelectionOf(list);
  const int page = sel->page_rows();
  ASSERT_LT(page, 12);

  struct Step {
    UINT message;
    WPARAM wp;
    std::vector<FieldEvent> posted;
    int selected, first;
  } steps[] = {
      {WM_KEYDOWN, VK_DOWN, {FieldEvent::kNewSelection, FieldEvent::kScrollDown}, 0, 0},
      {WM_KEYDOWN, VK_UP, {FieldEvent::kScrollUp}, 0, 0},  // at the top: no change, still told
      {WM_VSCROLL, SB_LINEDOWN, {FieldEvent::kScrollDown}, 0, 1},
      {WM_VSCROLL, SB_PAGEDOWN, {FieldEvent::kPageDown}, 0, std::min(1 + page, 12 - page)},
      {WM_VSCROLL, SB_BOTTOM, {FieldEvent::kScrollBottom}, 0, 12 - page},
      {WM_VSCROLL, SB_TOP, {FieldEvent::kScrollTop}, 0, 0},
      {WM_KEYDOWN, VK_NEXT, {FieldEvent::kNewSelection, FieldEvent::kPageDown}, page, 1},
      {WM_KEYDOWN, VK_END, {FieldEvent::kNewSelection, FieldEvent::kScrollBottom}, 11, 12 - page},
      {WM_KEYDOWN, VK_HOME, {FieldEvent::kNewSelection, FieldEvent::kScrollTop}, 0, 0},
      {WM_VSCROLL, SB_THUMBPOSITION, {FieldEvent::kScrollDrag}, 0, 0},
      {WM_VSCROLL, SB_THUMBTRACK, {FieldEvent::kScrollTrack}, 0, 0},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), {FieldEvent::kScrollDown}, 0, 3},
      {WM_CHAR, 'c', {FieldEvent::kNewSelection, FieldEvent::kLocate}, 3, 3},
      {WM_CHAR, 'x', {FieldEvent::kLocate}, 3, 3},  // "cx" matches nothing
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.message << " " << s.wp);
    g_posted.clear();
    SendMessageA(list, s.message, s.wp, 0);
    EXPECT_EQ(g_posted, s.posted);
    EXPECT_EQ(sel->selected(), s.selected);
    EXPECT_EQ(sel->first_visible(), s.first);
  }
  EXPECT_EQ(std::string(fruit, 6), "Cherry");
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 11);
  EXPECT_EQ(si.nPos, 3);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  window::win32::CloseWindow(w.get());
  SetFieldEventPoster(old);
}

// A decimal column lines up the texts' decimal marks at its offset from the right edge;
// a text without a mark ends there.
TEST(DecimalList, MarksLineUp) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  Watchdog watchdog{"DecimalList test", 60000};
  char amount[10];
  std::memset(amount, ' ', sizeof amount);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$DEC", {amount});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  ControlObject* c = w->ControlByFeq(1);
  const HWND list = c->hwnd;
  const Snapshot shot(list);
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, c->font->handle);
  auto width = [&](const char* t) {
    SIZE size{};
    GetTextExtentPoint32A(dc, t, static_cast<int>(std::strlen(t)), &size);
    return static_cast<int>(size.cx);
  };
  int right = 0;
  ASSERT_TRUE(ListColumnRight(list, 0, &right));
  const int mark = right - 2 - w->ToPixelsX(10);  // the text area ends 2 pixels in
  const char* before[] = {"1", "22", "7"};
  for (int row = 0; row < 3; ++row) {
    RECT r{};
    ASSERT_TRUE(ListRowRect(list, row, &r));
    int first = -1;  // the first inked column of the row
    for (int x = 0; x < right && first < 0; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (shot.At(x, y) != GetSysColor(COLOR_WINDOW)) {
          first = x;
          break;
        }
    ASSERT_GE(first, 0) << row;
    // Glyphs start up to a couple of pixels after their origin.
    EXPECT_NEAR(first + width(before[row]), mark, 3) << row;
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  window::win32::CloseWindow(w.get());
}

// Columns wider than the list move under its horizontal scroll bar: their borders, the
// dividers and clicks follow them.
TEST(WideList, HorizontalScrollMovesTheColumns) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  Watchdog watchdog{"WideList test", 60000};
  char pick[10];
  std::memset(pick, ' ', sizeof pick);
  auto w = window::win32::DeclareWindow("LISTTEST", "W$WIDE", {pick});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND list = w->ControlByFeq(1)->hwnd;
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  RECT client{};
  GetClientRect(list, &client);
  const int column = w->ToPixelsX(60), whole = 3 * column;
  ASSERT_GT(whole, client.right);
  RECT row{};
  ASSERT_TRUE(ListRowRect(list, 0, &row));
  const int middle = (row.top + row.bottom) / 2;
  const COLORREF grid = RGB(0x80, 0x80, 0x80);
  EXPECT_EQ(Snapshot(list).At(column - 1, middle), grid);

  SendMessageA(list, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), 8);
  EXPECT_EQ(Snapshot(list).At(column - 1 - 8, middle), grid);
  SendMessageA(list, WM_HSCROLL, SB_RIGHT, 0);
  const int furthest = whole - client.right;
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), furthest);
  const Snapshot right(list);
  EXPECT_EQ(right.At(client.right - 1, middle), grid);  // the last column's border
  EXPECT_EQ(right.At(2 * column - 1 - furthest, middle), grid);
  int edge = 0;
  ASSERT_TRUE(ListColumnRight(list, 1, &edge));
  EXPECT_EQ(edge, 2 * column - furthest);
  // A click lands on the row under it, and the moved divider of "B" still drags.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 4, middle));
  EXPECT_EQ(std::string(pick, 3), "One");
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge - 1, middle));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 9, middle));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(edge + 9, middle));
  EXPECT_NE(ListFormatText(list).find("L|M~B~"), std::string::npos);
  EXPECT_EQ(ListFormatText(list).find("60L|M~B~"), std::string::npos) << ListFormatText(list);
  // Left and Right move the columns by a line.
  const int at = GetScrollPos(list, SB_HORZ);
  ASSERT_GE(at, 8);
  SendMessageA(list, WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), at - 8);
  SendMessageA(list, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), at);
  SendMessageA(list, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0);
  EXPECT_EQ(Snapshot(list).At(column - 1, middle), grid);
  window::win32::CloseWindow(w.get());
}

// A list without IMM moves by its keys but posts no scroll events.
TEST_F(ListControl, KeysPostNoScrollEventsWithoutImm) {
  SendMessageA(m_list, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(m_list, WM_KEYDOWN, VK_HOME, 1);
  SendMessageA(m_list, WM_CHAR, 'm', 1);  // no locator column: typing does nothing
  EXPECT_EQ(g_posted, (std::vector<FieldEvent>{FieldEvent::kNewSelection, FieldEvent::kNewSelection}));
  EXPECT_EQ(Selected(), 0);
}

}  // namespace
}  // namespace tsl::controls::win32
