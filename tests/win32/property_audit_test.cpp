// Every property of the element, common control and window tables, set and read back on
// the Entry & Text window and its ENTRY, with what the system shows for the ones that have
// a native effect. One table per object; the rows run in order on one open window.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tsl::window::win32 {
namespace {

using testing::TakeReports;

// Thirty-two 512-byte buffers whose addresses Uses hands to DeclareWindow. Being static, they
// outlive the windows opened here and on other threads.
char g_variables[32][512];
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

constexpr std::int32_t kEntry = 4;       // ?LOC:TEXT
constexpr std::int32_t kOtherEntry = 6;  // ?LOC:TEXT:2

// Same stack protocol as a WindowRef call, but takes the Window and makes its ref. The property
// name, and for Set the value, is pushed, and the answer is popped, leaving depth 0.
std::string Get(Window* w, std::int32_t control, const std::string& property, int index = 0) {
  core::PushTextCopy(property);
  GetProperty(control, index, RefOf(w));
  return core::PopString();
}
void Set(Window* w, std::int32_t control, const std::string& property, const std::string& value, int index = 0) {
  core::PushTextCopy(property);
  core::PushTextCopy(value);
  SetProperty(control, index, RefOf(w));
}

LONG_PTR StyleOf(HWND h) { return GetWindowLongPtrA(h, GWL_STYLE); }

// The font the control draws with, read through WM_GETFONT. With no font, GetObjectA fails and lf
// stays zeroed.
LOGFONTA FontOf(HWND h) {
  LOGFONTA lf{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

// The ENTRY's window procedure as it was before the rows, saved so that Subclass can pass every
// message on to it.
WNDPROC g_original_proc = nullptr;
// A procedure at another address that behaves the same, so that a WNDProc set can be seen natively
// without changing the control.
LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  return CallWindowProcA(g_original_proc, h, m, wp, lp);
}

// Pointers are read and written as signed decimal numbers, like Handle.
std::string Number(const void* p) { return std::to_string(reinterpret_cast<std::intptr_t>(p)); }

// One property: an optional set, then the value read back (nullptr: not checked) and what
// the system shows (nullptr: nothing native to see).
struct Row {
  const char* name;
  const char* set;
  const char* expect;
  // Given the window and the native handle of the object the rows are about.
  std::function<bool(Window&, HWND)> native;
};

// Rows run in order on the same object, so each row sees what the earlier rows left. SCOPED_TRACE
// names the row and its value in any failure.
void RunRows(Window* w, std::int32_t feq, HWND h, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.set ? std::string(" = ") + r.set : std::string(" (get)")));
    if (r.set) Set(w, feq, r.name, r.set);
    if (r.expect) EXPECT_EQ(Get(w, feq, r.name), r.expect);
    if (r.native) EXPECT_TRUE(r.native(*w, h));
    // Every row, whether a set or a get, must leave the string stack balanced.
    EXPECT_EQ(core::StringStackDepth(), 0);
  }
}

class PropertyAudit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  // Opened and shown here, so every row starts on a visible window. A control reads as visible
  // only when its parent is visible too.
  void SetUp() override {
    TakeReports();
    m_window = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
    ShowWindow(m_window->hwnd, SW_SHOWNA);
  }
  void TearDown() override {
    if (m_window) DisposeWindow(std::move(m_window));
    // Runs after the dispose: any report during the test fails it, so every row must run without
    // one.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{});
  }
  std::unique_ptr<Window> m_window;
  testing::Watchdog m_watchdog{"Property audit", 60000};
};

TEST_F(PropertyAudit, ElementAndCommonControlPropertiesOfAnEntry) {
  Window* w = m_window.get();
  HWND e = w->ControlByFeq(kEntry)->hwnd;
  // Saved before the rows, so that the WNDProc rows can compare with it and put it back.
  g_original_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(e, GWLP_WNDPROC));
  const std::string handle = Number(e), proc = Number(reinterpret_cast<void*>(g_original_proc));
  const std::string subclass = Number(reinterpret_cast<void*>(&Subclass));
  auto text_is = [](const char* want) {
    return [want](Window&, HWND h) {
      char t[64] = "";
      GetWindowTextA(h, t, sizeof t);
      return std::string(t) == want;
    };
  };
  // Passes when the bit is set if on is true, or clear if on is false.
  auto style_has = [](LONG_PTR bit, bool on) {
    return [bit, on](Window&, HWND h) { return ((StyleOf(h) & bit) != 0) == on; };
  };
  // Where a row's expected value differs from its set, the set was refused, as with Type and FEQ.
  // Only one justification holds at a time, so setting Left makes Right read "". CPI 12 at 96 dpi
  // gives lfWidth MulDiv(1, 96, 12) = 8.
  const std::vector<Row> rows = {
      // element base
      {"Type", nullptr, "8", nullptr},
      {"Type", "3", "8", nullptr},  // read-only
      {"Text", "audit", "audit", text_is("audit")},
      {"Height", "14", "14", nullptr},
      {"FontName", "Courier New", "Courier New",
       [](Window&, HWND h) { return std::string(FontOf(h).lfFaceName) == "Courier New"; }},
      {"FontSize", "12", "12", nullptr},
      {"FontStyle", "700", "700", [](Window&, HWND h) { return FontOf(h).lfWeight == 700; }},
      {"FontColor", "255", "255", nullptr},
      {"FontColor", "-1", "-1", nullptr},  // the window's colour (none)
      {"FontCharSet", "0", "0", [](Window&, HWND h) { return FontOf(h).lfCharSet == ANSI_CHARSET; }},
      {"CPI", "12", "12", [](Window&, HWND h) { return FontOf(h).lfWidth == MulDiv(1, DisplayResolution().dpi_x, 12); }},
      {"CPI", "0", nullptr, [](Window&, HWND h) { return FontOf(h).lfWidth == 0; }},
      {"Hide", "1", "1", [](Window&, HWND h) { return !IsWindowVisible(h); }},
      {"Hide", "", "", [](Window&, HWND h) { return IsWindowVisible(h) != FALSE; }},
      {"HScroll", "1", "1", style_has(WS_HSCROLL, true)},
      {"VScroll", "1", "1", style_has(WS_VSCROLL, true)},
      {"HScroll", "", "", style_has(WS_HSCROLL, false)},
      {"VScroll", "", "", style_has(WS_VSCROLL, false)},
      {"Imm", "1", "1", nullptr},
      {"Imm", "", "", nullptr},
      {"FEQ", "1", "4", nullptr},  // taken: refused
      {"NoTips", "1", "1", nullptr},
      {"LazyDisplay", "1", "1", nullptr},
      {"NoTips", "", "", nullptr},
      {"LazyDisplay", "", "", nullptr},
      // common control
      {"Right", "1", "1", nullptr},
      {"Center", nullptr, "", nullptr},
      {"RightOffSet", "6", "6", nullptr},
      {"CenterOffSet", nullptr, "", nullptr},  // not the justification in force
      {"Left", "1", "1", nullptr},
      {"Right", nullptr, "", nullptr},
      {"LeftOffSet", nullptr, "0", nullptr},  // a justification set alone has no offset
      {"Decimal", "1", "1", nullptr},
      {"DecimalOffSet", "3", "3", nullptr},
      {"Center", "1", "1", nullptr},
      {"Skip", "1", "1", style_has(WS_TABSTOP, false)},
      {"Skip", "", "", style_has(WS_TABSTOP, true)},
      {"Trn", "", "", nullptr},
      {"Trn", "1", "1", nullptr},
      {"Full", "1", "1", nullptr},
      {"Scroll", "1", "1", nullptr},
      {"Color", "255", "255", nullptr},
      {"SelectedColor", "65280", "65280", nullptr},
      {"SelectedFillColor", "16711680", "16711680", nullptr},
      {"Color", "-1", "-1", nullptr},
      {"Handle", nullptr, handle.c_str(), nullptr},
      {"Tip", "a tip", "a tip", nullptr},
      {"ToolTip", nullptr, "a tip", nullptr},
      {"Msg", "a message", "a message", nullptr},
      {"Hlp", "~topic", "~topic", nullptr},
      {"Key", "1101", "1101", nullptr},
      {"Std", "15", "15", nullptr},
      {"Std", "0", "0", nullptr},
      {"Cursor", "", "", nullptr},
      {"Disable", "1", "1", [](Window&, HWND h) { return !IsWindowEnabled(h); }},
      {"Disable", "", "", [](Window&, HWND h) { return IsWindowEnabled(h) != FALSE; }},
      {"WNDProc", nullptr, proc.c_str(), nullptr},
      {"WNDProc", subclass.c_str(), subclass.c_str(),
       [](Window&, HWND h) { return GetWindowLongPtrA(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Subclass); }},
      {"WNDProc", proc.c_str(), proc.c_str(), nullptr},
      // what other parts of the runtime read
      {"Parent", nullptr, "0", nullptr},
      {"InToolBar", nullptr, "", nullptr},
      {"NoWidth", "1", "1", nullptr},
      {"NoHeight", "1", "1", nullptr},
      {"Target", nullptr, "4", nullptr},
  };
  // The rows end with CPI set to 0, so the read that follows gives the characters per inch of the
  // font as drawn.
  RunRows(w, kEntry, e, rows);
  // Without characters per inch of its own the font reads what it draws.
  EXPECT_GT(std::stoi(Get(w, kEntry, "CPI")), 5);

  // Renumbering moves the control to its new equate and native identifier, and back.
  Set(w, kEntry, "FEQ", "99");
  // After renumbering, the control answers at 99 and nothing answers at 4.
  EXPECT_EQ(Get(w, 99, "Type"), "8");
  EXPECT_EQ(Get(w, kEntry, "Type"), "");
  // The native identifier follows the equate, offset by 0x4000.
  EXPECT_EQ(GetDlgCtrlID(e), 99 + 0x4000);
  // Renumbered back so that the rest of the test and TearDown find it at 4.
  Set(w, 99, "FEQ", std::to_string(kEntry));
  EXPECT_EQ(Get(w, kEntry, "FEQ"), "4");
}

TEST_F(PropertyAudit, PropertiesOfTheWindow) {
  Window* w = m_window.get();
  HWND h = w->hwnd;
  // Taken before the rows, so that the Handle, ClientHandle, Thread and ClientWNDProc rows compare
  // with live values.
  const std::string handle = Number(h), client = Number(w->client_hwnd);
  const std::string thread = std::to_string(w->thread_number);
  const std::string client_proc = Number(reinterpret_cast<void*>(GetWindowLongPtrA(w->client_hwnd, GWLP_WNDPROC)));
  auto style_has = [](LONG_PTR bit, bool on) {
    return [bit, on](Window&, HWND h) { return ((StyleOf(h) & bit) != 0) == on; };
  };
  // The frame rows run as a chain: Double drops the thick frame and Resize then reads "", and
  // NoFrame followed by Resize brings it back. The MaxHeight check also covers the MinWidth row
  // through WM_GETMINMAXINFO. The EventsWaiting row only checks that the read keeps the stack
  // balanced.
  const std::vector<Row> rows = {
      // element base
      {"Type", nullptr, "25", nullptr},
      {"Text", "Audit", "Audit",
       [](Window&, HWND h) {
         char t[32] = "";
         GetWindowTextA(h, t, sizeof t);
         return std::string(t) == "Audit";
       }},
      {"FontName", "Arial", "Arial", nullptr},
      {"FontSize", "9", "9", nullptr},
      {"HScroll", "1", "1", style_has(WS_HSCROLL, true)},
      {"HScroll", "", "", style_has(WS_HSCROLL, false)},
      {"Imm", "1", "1", nullptr},
      {"NoTips", "1", "1", nullptr},
      {"FEQ", nullptr, "0", nullptr},
      {"Hide", "1", "1", [](Window&, HWND h) { return !IsWindowVisible(h); }},
      {"Hide", "", "", [](Window&, HWND h) { return IsWindowVisible(h) != FALSE; }},
      {"Active", "1", "1", [](Window&, HWND h) { return GetActiveWindow() == h; }},
      // window classes
      {"Resize", nullptr, "1", style_has(WS_THICKFRAME, true)},
      {"Double", "1", "1", style_has(WS_THICKFRAME, false)},
      {"Resize", nullptr, "", nullptr},
      {"NoFrame", "1", "1", nullptr},
      {"Resize", "1", "1", style_has(WS_THICKFRAME, true)},
      {"Max", "", "", style_has(WS_MAXIMIZEBOX, false)},
      {"System", "", "", style_has(WS_SYSMENU, false)},  // MAX alone gives a system menu too
      {"System", "1", "1", style_has(WS_SYSMENU, true)},
      {"Max", "1", "1", style_has(WS_MAXIMIZEBOX, true)},
      {"ToolBox", "1", "1", nullptr},  // docking's business: no native style of its own
      {"ToolBox", "", "", nullptr},
      {"Gray", "1", "1", nullptr},
      {"Mask", "1", "1", nullptr},
      {"Auto", "1", "1", nullptr},
      {"Iconize", "1", "1", [](Window&, HWND h) { return IsIconic(h) != FALSE; }},
      {"Iconize", "", "", [](Window&, HWND h) { return !IsIconic(h); }},
      {"Maximize", "1", "1", [](Window&, HWND h) { return IsZoomed(h) != FALSE; }},
      {"Maximize", "", "", [](Window&, HWND h) { return !IsZoomed(h); }},
      {"Center", "1", "1", nullptr},
      {"Mdi", nullptr, "", nullptr},  // opened without a frame
      {"Icon", "", "",
       [](Window&, HWND h) { return SendMessageA(h, WM_GETICON, ICON_BIG, 0) != 0; }},
      {"Cursor", "", "", nullptr},
      {"Msg", "window message", "window message", nullptr},
      {"Hlp", "~window", "~window", nullptr},
      {"Timer", "25", "25", [](Window& w, HWND) { return w.timer_id != 0; }},
      {"Timer", "0", "0", [](Window& w, HWND) { return w.timer_id == 0; }},
      {"Palette", "16", "16", nullptr},
      {"Color", "255", "255", nullptr},
      {"SelectedColor", "65280", "65280", nullptr},
      {"SelectedFillColor", "16711680", "16711680", nullptr},
      {"Color", "-1", "-1", nullptr},
      {"MinWidth", "100", "100", nullptr},
      {"MinHeight", "50", "50", nullptr},
      {"MaxWidth", "600", "600", nullptr},
      {"MaxHeight", "400", "400",
       [](Window& w, HWND h) {
         MINMAXINFO info{};
         SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
         return info.ptMaxTrackSize.y >= w.ToPixelsY(400) && info.ptMinTrackSize.x >= w.ToPixelsX(100);
       }},
      {"Handle", nullptr, handle.c_str(), nullptr},
      {"ClientHandle", nullptr, client.c_str(), nullptr},
      {"ClientWNDProc", nullptr, client_proc.c_str(), nullptr},
      // what other parts of the runtime read
      {"Thread", nullptr, thread.c_str(), nullptr},
      {"AcceptAll", nullptr, "", nullptr},
      {"EventsWaiting", nullptr, nullptr, nullptr},
  };
  RunRows(w, 0, h, rows);

  // The units switch: Width reads in millimetres, then in dialog units again.
  const int width_dlu = std::stoi(Get(w, 0, "Width"));
  // MM switches the window's units: its width then reads as a smaller, positive number.
  Set(w, 0, "MM", "1");
  const int width_mm = std::stoi(Get(w, 0, "Width"));
  EXPECT_LT(width_mm, width_dlu);
  EXPECT_GT(width_mm, 0);
  Set(w, 0, "MM", "");
  // Switching back gives exactly the same width as before.
  EXPECT_EQ(std::stoi(Get(w, 0, "Width")), width_dlu);

  // A window minimised or maximised by the user reads so.
  ShowWindow(h, SW_MINIMIZE);
  // The window was minimised with ShowWindow, not through the property, and Iconize reads the
  // native state.
  EXPECT_EQ(Get(w, 0, "Iconize"), "1");
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(Get(w, 0, "Iconize"), "");
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_EQ(Get(w, 0, "Maximize"), "1");
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(Get(w, 0, "Maximize"), "");

  // A scroll bar given at run time scrolls the controls when they do not fit; taken away,
  // the view goes back to its origin.
  Set(w, 0, "clientheight", "60");
  auto entry_top = [&] {
    RECT r{};
    GetWindowRect(w->ControlByFeq(kEntry)->hwnd, &r);
    return r.top;
  };
  // The client height was cut to 60, so the controls do not fit and the scroll bar gets a range.
  // This is the ENTRY's screen top before scrolling.
  const LONG top = entry_top();
  Set(w, 0, "VScroll", "1");
  Set(w, 0, "VScrollPos", "20");
  EXPECT_EQ(Get(w, 0, "VScrollPos"), "20");
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 20);
  // A position of 20 moves the controls up by 20 screen pixels.
  EXPECT_EQ(entry_top(), top - 20);
  Set(w, 0, "VScroll", "");
  // Removing the scroll bar sets the position back to 0 and returns the controls to their first
  // place.
  EXPECT_EQ(Get(w, 0, "VScrollPos"), "0");
  EXPECT_EQ(entry_top(), top);
}

TEST_F(PropertyAudit, ReportOleDdeAndDockingCodesAnswerNothing) {
  Window* w = m_window.get();
  // A few of each family, on the window and on the ENTRY: a get reads "", a set changes
  // nothing that a get could show.
  const char* const named_only[] = {"Sum", "PageNo", "Landscape", "Preview", "Absolute",  // report
                                    "OLE", "CLSID", "ProgID", "DoVerb", "Create",        // OLE
                                    "DDEmode", "Dock", "Docked", "Together"};            // DDE, docking
  // Control 0 is the window, and kEntry is the ENTRY.
  for (const std::int32_t feq : {0, kEntry}) {
    for (const char* name : named_only) {
      SCOPED_TRACE(std::string(name) + " on " + std::to_string(feq));
      EXPECT_EQ(Get(w, feq, name), "");
      // A set of "1" still leaves the get reading "" and the stack balanced. TearDown also checks
      // that no report was made.
      Set(w, feq, name, "1");
      EXPECT_EQ(Get(w, feq, name), "");
      EXPECT_EQ(core::StringStackDepth(), 0);
    }
  }
}

TEST_F(PropertyAudit, SystemFontGroupsReachStatusBarsAndTipWindowsMadeAfterwards) {
  // Returns "" for a window with no font set, because WM_GETFONT then gives null.
  auto face_of = [](HWND h) {
    LOGFONTA lf{};
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    if (f) GetObjectA(f, sizeof lf, &lf);
    return std::string(f ? lf.lfFaceName : "");
  };
  Window* w = m_window.get();
  // Sets on the system object by numeric code, with control 0 and index 0.
  auto set_system = [](const char* code, const char* value) {
    core::PushTextCopy(code);
    core::PushTextCopy(value);
    SetProperty(0, 0, kSystemObject);
  };
  set_system("31780", "Courier New");  // StatusFont's name
  set_system("31776", "Times New Roman");  // TipsFont's name
  // Status section 1 is made after the font name was set, so the status bar takes the new face.
  Set(w, 0, "Status", "60", 1);  // the status bar made now
  ASSERT_NE(w->status_bar, nullptr);
  EXPECT_EQ(face_of(w->status_bar), "Courier New");

  // A thread's tip window is made with the tool-tip font of that moment.
  testing::GuiThread thread;
  std::string tip_face;
  // The window is opened on another thread, so that thread makes its own tip window with the face
  // set above.
  ASSERT_TRUE(thread.Run([&] {
    auto other = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(other.get());
    // If the thread has no tip window, tip_face stays "" and the check below fails.
    if (HWND tip = controls::win32::ThreadTipWindow()) tip_face = face_of(tip);
    DisposeWindow(std::move(other));
  }));
  EXPECT_EQ(tip_face, "Times New Roman");

  // Set back to "", because these font names are process-wide and outlast this test.
  set_system("31776", "");
  set_system("31780", "");
}

}  // namespace
}  // namespace tsl::window::win32
