// The property interface on real windows under Wine: the Entry & Text window's controls
// read and changed through GetProperty and SetProperty, positions both ways, Hide and
// Disable seen by the system, the 506 report for a bad Handle, the special targets, a kind
// handler asked first, and a set on another thread's window made on that thread.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/menu_commands.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <atomic>

#include <commctrl.h>
#include <string>

namespace tsl::window::win32 {
namespace {

using testing::GuiThread;
using testing::TakeReports;

// Thirty-two separate 512-byte buffers whose addresses Uses hands to DeclareWindow, in order.
// Being static, they outlive every window the tests declare, open and dispose.
char g_variables[32][512];
// Builds a new vector on each call, but the addresses are the same each time, so every window
// declared in this file is given the same buffers.
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

// Field equates in the Entry & Text window. kFirstString is a STRING control (its Type reads 2
// below), and kLocText is an ENTRY (its Type reads 8).
constexpr std::int32_t kFirstString = 1;
constexpr std::int32_t kLocText = 4;  // the first ENTRY, bound to LOC:TEXT

// The call goes through the runtime's string stack. The property name is pushed, GetProperty pops
// it and pushes its answer, and PopString takes that answer off. The tests check that
// StringStackDepth is back to 0, so a call must leave the stack balanced even when nobody answers
// and the result is "".
std::string Get(WindowRef window, std::int32_t control, const std::string& property, int index = 0) {
  core::PushTextCopy(property);
  GetProperty(control, index, window);
  return core::PopString();
}
// The name is pushed first and the value last, so the value is on top when SetProperty pops them.
// SetProperty leaves nothing behind: the depth check after the sets in the first test relies on
// this.
void Set(WindowRef window, std::int32_t control, const std::string& property, const std::string& value,
         int index = 0) {
  core::PushTextCopy(property);
  core::PushTextCopy(value);
  SetProperty(control, index, window);
}

class Properties : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The GUI runtime and the control kinds must be started before
  // any window is declared or opened.
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  // Drains reports left by earlier tests, so each test's report checks see only its own. The
  // window is declared but not opened, so each test chooses when OpenWindow runs and on which
  // thread.
  void SetUp() override {
    TakeReports();
    m_window = DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  }
  // A test that disposed or moved the window leaves m_window empty. Otherwise the window is
  // disposed here, whether or not it is still open.
  void TearDown() override {
    if (m_window) DisposeWindow(std::move(m_window));
  }
  // Returns nullptr when opening made no native window, so that callers can assert on it and print
  // the reports that say why.
  Window* Open() {
    OpenWindow(m_window.get());
    return m_window->hwnd ? m_window.get() : nullptr;
  }
  std::unique_ptr<Window> m_window;
  // As a member it lives as long as the fixture, so its limit covers SetUp, the test body and
  // TearDown.
  testing::Watchdog m_watchdog{"Properties test", 60000};
};

TEST_F(Properties, TypeAndTextOfControlsAndWindow) {
  Window* w = Open();
  ASSERT_NE(w, nullptr) << ::testing::PrintToString(TakeReports());
  // "PROP:Type" and "prop:type" both resolve, so names are matched with or without the prefix and
  // regardless of case.
  EXPECT_EQ(Get(RefOf(w), kLocText, "PROP:Type"), "8");
  EXPECT_EQ(Get(RefOf(w), kFirstString, "prop:type"), "2");
  // A name given as a number is used as the property code itself. 31745 is Type's code, as
  // ClassAnswersType below also relies on.
  EXPECT_EQ(Get(kTargetWindow, kLocText, "31745"), "8");  // the thread's top window
  // Control 0 stands for the window itself, so this reads the window's caption.
  EXPECT_EQ(Get(RefOf(w), 0, "Text"), "Entry & Text Control");

  // The change is checked natively with GetWindowTextA, not only through the runtime's own
  // read-back.
  Set(RefOf(w), kLocText, "Text", "hello");
  char native[64] = "";
  GetWindowTextA(w->ControlByFeq(kLocText)->hwnd, native, sizeof native);
  EXPECT_STREQ(native, "hello");
  EXPECT_EQ(Get(RefOf(w), kLocText, "Text"), "hello");
  EXPECT_EQ(Get(RefOf(w), kLocText, "Text", 2), "");  // past its group: not Type

  // NextField walks the 22 controls once, in creation order.
  std::vector<std::string> walked;
  // Each NextField answer is fed back as the index for the next one, and an empty answer ends the
  // walk. The limit of 30 stops a walk that cycles instead of ending. With 22 controls, the 23rd
  // call gives "".
  for (std::string at = Get(RefOf(w), 0, "NextField"); !at.empty() && walked.size() < 30;
       at = Get(RefOf(w), 0, "NextField", std::stoi(at)))
    walked.push_back(at);
  // Equal counts, with the order matched below, mean that NextField visits each control in the
  // list exactly once, in the list's order.
  ASSERT_EQ(walked.size(), w->Controls().size());
  for (std::size_t i = 0; i < walked.size(); ++i)
    EXPECT_EQ(walked[i], std::to_string(w->Controls()[i]->feq));

  // Nobody answers: an unknown control, an unknown name, the printer.
  EXPECT_EQ(Get(RefOf(w), 999, "Type"), "");
  EXPECT_EQ(Get(RefOf(w), kLocText, "NoSuchName"), "");
  EXPECT_EQ(Get(kPrinterObject, 0, "Text"), "");
  // Unlike the printer, the system object answers, and it needs no window for it.
  EXPECT_EQ(Get(kSystemObject, 0, "TipDelay"), "50");
  // None of the gets above, answered or not, left anything on the string stack.
  EXPECT_EQ(core::StringStackDepth(), 0);
}

TEST_F(Properties, PositionsRoundTripInWindowUnits) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ControlObject* entry = w->ControlByFeq(kLocText);
  // "At" with index 2 is compared below with Ypos, and "At" with index 4 with Height, so At's
  // index picks one part of the position.
  const int x = std::stoi(Get(RefOf(w), kLocText, "Xpos"));
  const int y = std::stoi(Get(RefOf(w), kLocText, "At", 2));
  const int width = std::stoi(Get(RefOf(w), kLocText, "Width"));
  const int height = std::stoi(Get(RefOf(w), kLocText, "At", 4));
  RECT before{};
  // Native pixels taken before any set, so the checks below can compare the movement rather than
  // absolute places.
  GetWindowRect(entry->hwnd, &before);

  Set(RefOf(w), kLocText, "Xpos", std::to_string(x + 10));
  Set(RefOf(w), kLocText, "Width", std::to_string(width + 20));
  // The smallest 32-bit value as a coordinate leaves Ypos as it was. The Ypos and top checks below
  // depend on that.
  Set(RefOf(w), kLocText, "Ypos", "-2147483648");  // stays
  EXPECT_EQ(Get(RefOf(w), kLocText, "Xpos"), std::to_string(x + 10));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Ypos"), std::to_string(y));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Width"), std::to_string(width + 20));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Height"), std::to_string(height));
  RECT after{};
  GetWindowRect(entry->hwnd, &after);
  // Compares movement in pixels: the conversion of x+10 minus the conversion of x. This lets the
  // rounding in ToPixelsX fall the same way on both sides.
  EXPECT_EQ(after.left - before.left, w->ToPixelsX(x + 10) - w->ToPixelsX(x));
  // An unchanged top confirms that the refused Ypos did not move the control.
  EXPECT_EQ(after.top, before.top);
  // The new native width is the conversion of the new width on its own.
  EXPECT_EQ(after.right - after.left, w->ToPixelsX(width + 20));

  // A STRING declared without a size reads the size it was given when created.
  RECT made{};
  GetWindowRect(w->ControlByFeq(kFirstString)->hwnd, &made);
  const std::string string_width = Get(RefOf(w), kFirstString, "Width");
  // The answer is the created pixel width converted back with FromPixelsX. It is therefore the
  // native size, not a declared size of zero, as the check below then confirms.
  EXPECT_EQ(string_width, std::to_string(w->FromPixelsX(made.right - made.left)));
  EXPECT_GT(std::stoi(string_width), 0);

  // The window's own size, and its client size.
  const int window_width = std::stoi(Get(RefOf(w), 0, "Width"));
  // Width on control 0 is the window's own width, and it must read back exactly in window units.
  Set(RefOf(w), 0, "Width", std::to_string(window_width + 8));
  EXPECT_EQ(Get(RefOf(w), 0, "Width"), std::to_string(window_width + 8));
  // clientwidth sizes the client area rather than the outer frame, and it reads back the same 300.
  Set(RefOf(w), 0, "clientwidth", "300");
  EXPECT_EQ(Get(RefOf(w), 0, "clientwidth"), "300");
}

TEST_F(Properties, HideDisableAndAnInvalidHandle) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  // The window is shown without being activated. IsWindowVisible is false for a child of a hidden
  // window, so without this the entry would read hidden from the start.
  ShowWindow(w->hwnd, SW_SHOWNA);
  HWND entry = w->ControlByFeq(kLocText)->hwnd;
  ASSERT_TRUE(IsWindowVisible(entry));
  // Hide is carried out natively and then read back as "1". An empty value shows the control again
  // and reads back "".
  Set(RefOf(w), kLocText, "Hide", "1");
  EXPECT_FALSE(IsWindowVisible(entry));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Hide"), "1");
  Set(RefOf(w), kLocText, "Hide", "");
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Hide"), "");

  Set(RefOf(w), kLocText, "Disable", "1");
  EXPECT_FALSE(IsWindowEnabled(entry));
  EXPECT_EQ(Get(RefOf(w), kLocText, "Disable"), "1");
  // "0" clears Disable, as "" clears Hide.
  Set(RefOf(w), kLocText, "Disable", "0");
  EXPECT_TRUE(IsWindowEnabled(entry));

  // Drains reports so that the count below holds only what the Handle set produced.
  TakeReports();
  // 12345 is not a window, so the set is refused with one report. The control keeps its native
  // window, as the Handle read then shows.
  Set(RefOf(w), kLocText, "Handle", "12345");
  const std::vector<std::string> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("CTLMAIN - invalid handle"), std::string::npos) << reports[0];
  // Handle reads the HWND as a signed decimal number.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Handle"), std::to_string(reinterpret_cast<std::intptr_t>(entry)));

  // A window that is not open answers nothing.
  CloseWindow(w);
  // The window is closed but not disposed: TearDown still disposes it after these calls.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Type"), "");
  // The set is made with nothing for a later read to show.
  Set(RefOf(w), kLocText, "Text", "ignored");
}

TEST_F(Properties, AWindowsColourTakesItsSharedBrushAndGivesItBack) {
  // The baseline count before opening. This window has no colour of its own, so opening it adds no
  // brush.
  const int brushes = LiveBrushCount();
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->background, nullptr) << "the Entry & Text window has no colour of its own";
  // Setting a colour takes exactly one more live brush and gives the window a background.
  Set(RefOf(w), 0, "Color", "255");
  EXPECT_EQ(Get(RefOf(w), 0, "Color"), "255");
  EXPECT_NE(w->background, nullptr) << "the window's brush follows its colour";
  EXPECT_EQ(LiveBrushCount(), brushes + 1);
  // -1 removes the colour. The brush goes back, background becomes null, and the count returns to
  // the baseline.
  Set(RefOf(w), 0, "Color", "-1");
  EXPECT_EQ(w->background, nullptr);
  EXPECT_EQ(LiveBrushCount(), brushes);
  // A colour still set when the window closes is given back by CloseWindow, not only by a later
  // Set.
  Set(RefOf(w), 0, "Color", "65280");
  CloseWindow(w);
  EXPECT_EQ(LiveBrushCount(), brushes) << "closing gives the brush back";
}

TEST_F(Properties, TimerAcceptAllAndEventsWaitingReachTheEventLoop) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  // A nonzero Timer starts a native timer, seen as a nonzero timer_id. 0 stops it and clears
  // timer_id.
  Set(RefOf(w), 0, "Timer", "10");
  EXPECT_EQ(Get(RefOf(w), 0, "Timer"), "10");
  EXPECT_NE(w->timer_id, 0u);
  Set(RefOf(w), 0, "Timer", "0");
  EXPECT_EQ(w->timer_id, 0u);

  // AcceptAll reads "1" when on and "" when off, never "0".
  Set(RefOf(w), 0, "AcceptAll", "1");
  EXPECT_EQ(Get(RefOf(w), 0, "AcceptAll"), "1");
  Set(RefOf(w), 0, "AcceptAll", "");
  EXPECT_EQ(Get(RefOf(w), 0, "AcceptAll"), "");

  // A posted event waits; the loop delivers until nothing does.
  Post(1023);
  // Post has queued one event for the window, so EventsWaiting reads the count 1 until the loop
  // takes it.
  EXPECT_EQ(Get(RefOf(w), 0, "EventsWaiting"), "1");
  int delivered = 0;
  bool drained = false;
  // The callback runs once per event that Accept delivers. It breaks when EventsWaiting reads "".
  // After 51 calls it breaks anyway, so a queue that never empties cannot hang the test.
  Accept([&] {
    drained = Get(RefOf(w), 0, "EventsWaiting").empty();
    return drained || ++delivered > 50 ? kOutcomeBreak : kOutcomeNormal;
  });
  EXPECT_TRUE(drained);
  CloseWindow(w);
}

// Maps a control's screen rectangle into the client window's coordinates. MapWindowPoints treats
// the RECT as two POINTs, top-left and bottom-right. Window units are measured from the client
// window, so these values are what ToPixelsX and ToPixelsY are compared with.
RECT ClientRectOf(const Window& w, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, w.client_hwnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(Properties, DeferMoveHoldsMovesUntilTheBatchIsFull) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  HWND a = w->ControlByFeq(kLocText)->hwnd, b = w->ControlByFeq(kFirstString)->hwnd;
  const RECT a0 = ClientRectOf(*w, a), b0 = ClientRectOf(*w, b);
  // DeferMove of 2 holds moves until two have been asked for, then applies both at once.
  Set(kSystemObject, 0, "DeferMove", "2");
  EXPECT_EQ(Get(kSystemObject, 0, "DeferMove"), "2");
  const int ax = std::stoi(Get(RefOf(w), kLocText, "Xpos")) + 20;
  const int by = std::stoi(Get(RefOf(w), kFirstString, "Ypos")) + 20;
  Set(RefOf(w), kLocText, "Xpos", std::to_string(ax));
  EXPECT_EQ(ClientRectOf(*w, a).left, a0.left);  // held
  Set(RefOf(w), kFirstString, "Ypos", std::to_string(by));
  EXPECT_EQ(ClientRectOf(*w, a).left, w->ToPixelsX(ax));  // both applied together
  EXPECT_EQ(ClientRectOf(*w, b).top, w->ToPixelsY(by));
  EXPECT_NE(ClientRectOf(*w, b).top, b0.top);
  // Applying the batch uses up the count, so DeferMove reads 0 afterwards.
  EXPECT_EQ(Get(kSystemObject, 0, "DeferMove"), "0");
  // A negative setting collects until DeferMove is set again.
  Set(kSystemObject, 0, "DeferMove", "-1");
  // The width is held while DeferMove is negative, so the native width does not change yet.
  Set(RefOf(w), kLocText, "Width", "30");
  EXPECT_NE(ClientRectOf(*w, a).right - ClientRectOf(*w, a).left, w->ToPixelsX(30));
  // Setting 0 ends the collecting and applies what was held.
  Set(kSystemObject, 0, "DeferMove", "0");
  EXPECT_EQ(ClientRectOf(*w, a).right - ClientRectOf(*w, a).left, w->ToPixelsX(30));
}

TEST_F(Properties, HandleReplacesTheNativeWindowKeepingPlaceAndId) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ControlObject* c = w->ControlByFeq(kLocText);
  HWND old = c->hwnd;
  const RECT where = ClientRectOf(*w, old);
  // A new 10x10 child of the client window, placed at the origin, to be handed over as the ENTRY's
  // native window.
  HWND given = CreateWindowExA(0, "STATIC", "given", WS_CHILD, 0, 0, 10, 10, w->client_hwnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(given, nullptr);
  TakeReports();
  // A real window handle is taken without any report.
  Set(RefOf(w), kLocText, "Handle", std::to_string(reinterpret_cast<std::intptr_t>(given)));
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(c->hwnd, given);
  // The old native window is destroyed, not just detached.
  EXPECT_FALSE(IsWindow(old));
  // The given window takes the control's native identifier: the equate plus kControlIdBase.
  EXPECT_EQ(GetDlgCtrlID(given), kLocText + kControlIdBase);
  const RECT now = ClientRectOf(*w, given);
  // Only left and bottom are compared with the old place.
  EXPECT_EQ(now.left, where.left);
  EXPECT_EQ(now.bottom, where.bottom);
  // The given window carries the control object under the "tsl_pfield" window property.
  EXPECT_EQ(GetPropA(given, "tsl_pfield"), static_cast<HANDLE>(c));
  // Text is now read from the given window, whose creation text was "given".
  EXPECT_EQ(Get(RefOf(w), kLocText, "Text"), "given");
}

TEST_F(Properties, StatusSectionsFontsAndAlertKeys) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->status_bar, nullptr);
  Set(RefOf(w), 0, "Status", "60", 1);  // creates the status bar
  // Status with an index sets that section. After sections 1 and 2 are set, SB_GETPARTS counts two
  // parts.
  Set(RefOf(w), 0, "Status", "-1", 2);
  ASSERT_NE(w->status_bar, nullptr);
  EXPECT_EQ(SendMessageA(w->status_bar, SB_GETPARTS, 0, 0), 2);
  Set(RefOf(w), 0, "StatusText", "ready", 2);
  // StatusText's index picks the section, here the second.
  EXPECT_EQ(Get(RefOf(w), 0, "StatusText", 2), "ready");
  EXPECT_EQ(Get(RefOf(w), 0, "Status", 1), "60");

  Set(RefOf(w), kLocText, "FontSize", "14");
  // Font with index 2 reads the size just set, so Font's index picks one part of the font.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Font", 2), "14");
  LOGFONTA lf{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(w->ControlByFeq(kLocText)->hwnd, WM_GETFONT, 0, 0)),
             sizeof lf, &lf);
  EXPECT_EQ(lf.lfFaceName, std::string(Get(RefOf(w), kLocText, "FontName")));
  // A point size becomes a negative LOGFONT height, scaled by the vertical DPI. At 96 dpi, 14
  // points gives -MulDiv(14, 96, 72) = -19, since 18.67 rounds up.
  EXPECT_EQ(lf.lfHeight, -MulDiv(14, DisplayResolution().dpi_y, 72));

  // The About window's indexes: 255, 254, 253 are the last three slots.
  Set(RefOf(w), 0, "Alrt", "1", 255);
  // Setting slot 255 grew the window's list to 255 entries. Slots are 1-based, so slot 255 is
  // alerts[254] and slot 253 is alerts[252].
  Set(RefOf(w), 0, "Alrt", "5", 254);
  Set(RefOf(w), 0, "Alrt", "2", 253);
  EXPECT_EQ(w->alerts.size(), 255u);
  EXPECT_EQ(w->alerts[254], 1u);
  EXPECT_EQ(w->alerts[252], 2u);
  EXPECT_EQ(Get(RefOf(w), 0, "Alrt", 254), "5");
  Set(RefOf(w), kLocText, "Alrt", "112", 300);  // adds in the control's first free slot
  // Index 300 is past the slots, so the key goes into the first free slot. For a control with no
  // keys that is slot 1, and the control's list also grows to 255.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Alrt", 1), "112");
  EXPECT_EQ(w->ControlByFeq(kLocText)->alerts.size(), 255u);
}

TEST_F(Properties, HidingAContainerHidesWhatItHolds) {
  // A second window, local to this test. kGroup holds kList, and kOtherList sits in another group,
  // as the checks below show.
  auto w = DeclareWindow("NBEIP", "$MULTIWINDOW", Uses());
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
  ShowWindow(w->hwnd, SW_SHOWNA);
  constexpr std::int32_t kGroup = 1, kList = 2, kOtherList = 4;
  HWND list = w->ControlByFeq(kList)->hwnd, other = w->ControlByFeq(kOtherList)->hwnd;
  ASSERT_TRUE(IsWindowVisible(list));
  // Hiding the group hides its children natively, while their own Hide attribute stays "".
  Set(RefOf(w.get()), kGroup, "Hide", "1");
  EXPECT_FALSE(IsWindowVisible(w->ControlByFeq(kGroup)->hwnd));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_TRUE(IsWindowVisible(other));  // in the other group
  EXPECT_EQ(Get(RefOf(w.get()), kList, "Hide"), "");  // its own attribute is unchanged
  Set(RefOf(w.get()), kList, "Hide", "");  // shown only with its container
  EXPECT_FALSE(IsWindowVisible(list));
  Set(RefOf(w.get()), kGroup, "Hide", "");
  EXPECT_TRUE(IsWindowVisible(list));
  // A control hidden itself stays hidden when its container is shown again.
  Set(RefOf(w.get()), kList, "Hide", "1");
  // The list was hidden on its own just before, so its own attribute, not its container's, decides
  // it after the group is shown again.
  Set(RefOf(w.get()), kGroup, "Hide", "1");
  Set(RefOf(w.get()), kGroup, "Hide", "");
  EXPECT_FALSE(IsWindowVisible(list));
  // Disposed here because it is local. The fixture's m_window is never opened in this test.
  DisposeWindow(std::move(w));
}

TEST_F(Properties, WindowStyleAttributesRestyleAndResize) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ShowWindow(w->hwnd, SW_SHOWNA);
  // Reads the live native style on each call, so each check sees the restyle made by the Set
  // before it.
  auto style = [&] { return static_cast<DWORD>(GetWindowLongPtrA(w->hwnd, GWL_STYLE)); };
  // The description says RESIZE and MAX.
  EXPECT_EQ(Get(RefOf(w), 0, "Resize"), "1");
  EXPECT_NE(style() & WS_THICKFRAME, 0u);
  // NoFrame clears the thick frame and makes Resize read "". The frame attributes replace one
  // another.
  Set(RefOf(w), 0, "NoFrame", "1");
  EXPECT_EQ(Get(RefOf(w), 0, "Resize"), "");
  EXPECT_EQ(style() & WS_THICKFRAME, 0u);
  Set(RefOf(w), 0, "Resize", "1");
  EXPECT_NE(style() & WS_THICKFRAME, 0u);
  EXPECT_NE(style() & WS_MAXIMIZEBOX, 0u);
  // Clearing Max removes the maximise box while the thick frame stays.
  Set(RefOf(w), 0, "Max", "");
  EXPECT_EQ(style() & WS_MAXIMIZEBOX, 0u);
  EXPECT_TRUE(IsWindowVisible(w->hwnd));  // restyling keeps the window's state

  // Iconize and Maximize act on the native state, and "" restores the window each time.
  Set(RefOf(w), 0, "Iconize", "1");
  EXPECT_TRUE(IsIconic(w->hwnd));
  Set(RefOf(w), 0, "Iconize", "");
  EXPECT_FALSE(IsIconic(w->hwnd));
  Set(RefOf(w), 0, "Maximize", "1");
  EXPECT_TRUE(IsZoomed(w->hwnd));
  Set(RefOf(w), 0, "Maximize", "");
  EXPECT_FALSE(IsZoomed(w->hwnd));

  // Sizing limits in window units reach the system's tracking sizes.
  Set(RefOf(w), 0, "MinWidth", "200");
  MINMAXINFO info{};
  SendMessageA(w->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The tracking size covers the whole window including its frame, so it must exceed the pixel
  // width of 200 window units.
  EXPECT_GT(info.ptMinTrackSize.x, w->ToPixelsX(200));
  EXPECT_EQ(Get(RefOf(w), 0, "MinWidth"), "200");
}

TEST_F(Properties, AKeyAlertedOnTheFocusControlReachesTheLoop) {
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  ShowWindow(w->hwnd, SW_SHOWNA);
  HWND entry = w->ControlByFeq(kLocText)->hwnd;
  Set(RefOf(w), kLocText, "Alrt", "114", 0);  // F3, added on the ENTRY only
  std::vector<std::string> seen;
  // On event 515 the callback focuses the ENTRY and posts an F3 key-down to it. Events 15 and 16
  // are recorded with Field(), and the loop breaks on 15.
  Accept([&] {
    const std::uint32_t e = Event();
    if (e == 515) {
      SetFocus(entry);
      PostMessageA(entry, WM_KEYDOWN, VK_F3, 0);
    }
    if (e == 15 || e == 16) seen.push_back(std::to_string(e) + "/" + std::to_string(Field()));
    return e == 15 ? kOutcomeBreak : kOutcomeNormal;
  });
  // PreAlert at once, then the queued AlertKey, both for the ENTRY.
  EXPECT_EQ(seen, (std::vector<std::string>{"16/4", "15/4"}));
  CloseWindow(w);
}

// Do-nothing functions used as hooks. The test only installs them and compares their addresses.
void NoOpenWindow(Window*) {}
void NoHalt(std::int32_t) {}

TEST_F(Properties, SystemSettingsReachTheEngine) {
  // Hide on the system object sets the engine's own hide setting, not any window's.
  Set(kSystemObject, 0, "Hide", "1");
  EXPECT_TRUE(Settings().hide);
  EXPECT_EQ(Get(kSystemObject, 0, "Hide"), "1");
  Set(kSystemObject, 0, "Hide", "");
  EXPECT_FALSE(Settings().hide);
  // Each setting is set back to 0 after its check, because these settings are process-wide and
  // outlast this test.
  Set(kSystemObject, 0, "CharSet", "204");
  EXPECT_EQ(Settings().charset.load(), 204);
  Set(kSystemObject, 0, "CharSet", "0");
  Set(kSystemObject, 0, "ColorHighByte", "2");
  EXPECT_EQ(Settings().colour_high_byte.load(), 2);
  Set(kSystemObject, 0, "ColorHighByte", "0");
  // Threading reads "" when off. It is turned back on right after.
  Set(kSystemObject, 0, "Threading", "0");
  EXPECT_FALSE(ThreadingOn());
  EXPECT_EQ(Get(kSystemObject, 0, "Threading"), "");
  Set(kSystemObject, 0, "Threading", "1");
  EXPECT_TRUE(ThreadingOn());
  // A hook is given as its function's address in decimal, and "0" removes it.
  Set(kSystemObject, 0, "OpenWindowHook", std::to_string(reinterpret_cast<std::uintptr_t>(&NoOpenWindow)));
  EXPECT_EQ(Settings().open_window_hook.load(), &NoOpenWindow);
  Set(kSystemObject, 0, "OpenWindowHook", "0");
  EXPECT_EQ(Settings().open_window_hook.load(), nullptr);
  // HALT's hook: the runtime's own setting returns what SYSTEM installed.
  Set(kSystemObject, 0, "HaltHook", std::to_string(reinterpret_cast<std::uintptr_t>(&NoHalt)));
  // SetHaltHook returns the hook that was in place, here the one the system object installed,
  // while it installs nullptr.
  EXPECT_EQ(core::win32::SetHaltHook(nullptr), &NoHalt);
  Set(kSystemObject, 0, "HaltHook", "0");
}

TEST_F(Properties, AControlsCursorShowsOverIt) {
  Window* w = Open();
  ASSERT_NE(w, nullptr) << ::testing::PrintToString(TakeReports());
  ControlObject* entry = w->ControlByFeq(kLocText);
  ControlObject* other = w->ControlByFeq(kFirstString);
  Set(RefOf(w), kLocText, "Cursor", "no such cursor");
  // The name reads back as given, even though no such cursor exists.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Cursor"), "no such cursor");
  ASSERT_NE(entry->cursor, nullptr);  // an unknown name falls back to the arrow
  // A cursor the window's class does not show, so only the control's answer can set it.
  entry->cursor = LoadCursorA(nullptr, IDC_CROSS);
  // WM_SETCURSOR carries the hit-test code in the low word of lParam and the mouse message in the
  // high word. wParam names the window under the mouse, here the control.
  const LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  // TRUE means the window set the cursor itself. GetCursor then shows the control's cross.
  EXPECT_EQ(SendMessageA(w->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(entry->hwnd), over_client), TRUE);
  EXPECT_EQ(GetCursor(), entry->cursor);
  // A control without one leaves the cursor to the default handling.
  SetCursor(nullptr);
  // The cursor was cleared just before, so the comparison depends only on what this message does.
  SendMessageA(w->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(other->hwnd), over_client);
  EXPECT_NE(GetCursor(), entry->cursor);
}

TEST_F(Properties, MenuItemsAnswerThroughTheirWindow) {
  // An application frame with a menu. Its items are reached by equate through the frame's
  // WindowRef, like controls.
  std::unique_ptr<Window> frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(frame.get());
  ASSERT_NE(frame->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
  const WindowRef ref = RefOf(frame.get());
  // kFeqCopy answers as a menu item: its type code, itself as target, and its text with the
  // ampersand kept.
  EXPECT_EQ(Get(ref, kFeqCopy, "Type"), "20");
  EXPECT_EQ(Get(ref, kFeqCopy, "Target"), std::to_string(kFeqCopy));
  EXPECT_EQ(Get(ref, kFeqCopy, "Text"), "&Copy");
  EXPECT_EQ(Get(ref, kFeqCopy, "Std"), std::to_string(FindMenuItem(*frame, kFeqCopy)->std_action));

  Set(ref, kFeqCopy, "Text", "C&opy it");
  // Submenu 1 and item 1 are zero-based positions, the second of each, and the new text shows
  // there natively.
  HMENU edit = GetSubMenu(GetMenu(frame->hwnd), 1);
  char native[64] = "";
  GetMenuStringA(edit, 1, native, sizeof native, MF_BYPOSITION);
  EXPECT_STREQ(native, "C&opy it");
  Set(ref, kFeqCopy, "Msg", "Copies");
  // Msg, Key and Icon are held and read back exactly as given.
  Set(ref, kFeqCopy, "Key", "579");
  Set(ref, kFeqCopy, "Icon", "copy.ico");
  EXPECT_EQ(Get(ref, kFeqCopy, "Msg"), "Copies");
  EXPECT_EQ(Get(ref, kFeqCopy, "Key"), "579");
  EXPECT_EQ(Get(ref, kFeqCopy, "Icon"), "copy.ico");
  EXPECT_EQ(Get(ref, -999, "Type"), "");  // neither a control nor an item
  EXPECT_EQ(Get(ref, -2, "Type"), "19");   // the File menu
  EXPECT_EQ(Get(ref, -1, "Type"), "22");   // the menu bar
  EXPECT_EQ(Get(ref, -1, "Target"), "-1");
  // The menu bar has no text of its own.
  EXPECT_EQ(Get(ref, -1, "Text"), "");
  // The menu reads, answered or not, left the string stack balanced.
  EXPECT_EQ(core::StringStackDepth(), 0);
  CloseWindow(frame.get());
}

TEST_F(Properties, SystemVersionsReadTheProcessAndTheSystem) {
  const core::VersionRecord& program = core::win32::CurrentProcess()->version;
  // ExeVersion packs major*1000 + minor*100: version 2.3 reads "2300". Index 3 reads the build
  // alone.
  EXPECT_EQ(Get(kSystemObject, 0, "ExeVersion"), std::to_string(program.major * 1000 + program.minor * 100));
  EXPECT_EQ(Get(kSystemObject, 0, "ExeVersion", 3), std::to_string(program.build));
  EXPECT_EQ(Get(kSystemObject, 0, "LibVersion", 1), "10");
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(Get(kSystemObject, 0, "WindowsVersion", 1), std::to_string(info.dwMajorVersion));
  // The build is cut to its low 16 bits: a build number of 65537 reads "1".
  EXPECT_EQ(Get(kSystemObject, 0, "WindowsVersion", 3), std::to_string(info.dwBuildNumber & 0xFFFF));
  // Without an index, the three parts are joined with dots.
  EXPECT_EQ(Get(kSystemObject, 0, "WindowsVersion"),
            std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
                std::to_string(info.dwBuildNumber & 0xFFFF));
}

// Atomic because the handler writes it on the owner thread while the main thread reads it.
std::atomic<DWORD> g_set_thread{0};
// A set handler that records the thread it ran on. Returning false lets the set carry on.
bool RecordSetThread(ControlObject&, const PropertyCall&, std::string_view) {
  g_set_thread = GetCurrentThreadId();
  return false;  // the engine's classes still make the change
}

// A get handler pushes an answer and returns true, or returns false to pass. This one answers only
// code 31745, Type.
bool ClassAnswersType(ControlObject&, const PropertyCall& call) {
  if (call.code != 31745) return false;
  core::PushTextCopy("class");
  return true;
}
// Answers Type and 31744, Text, so it is reached for Text only when the first handler passes.
bool BaseAnswersTypeAndText(ControlObject&, const PropertyCall& call) {
  if (call.code != 31745 && call.code != 31744) return false;
  core::PushTextCopy("base");
  return true;
}

TEST_F(Properties, KindHandlersAreAskedClassFirstThenBase) {
  // Handlers for kind 8, the ENTRY's type, each given as get, set and object handlers. The first
  // set is asked before the second. The previous registration is returned so that it can be put
  // back.
  const KindProperties before = RegisterKindProperties(
      8, {{ClassAnswersType, nullptr, nullptr}, {BaseAnswersTypeAndText, nullptr, nullptr}});
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  // Type is answered by the first set. Text falls through to the second, because the first passes
  // on it.
  EXPECT_EQ(Get(RefOf(w), kLocText, "Type"), "class");
  EXPECT_EQ(Get(RefOf(w), kLocText, "Text"), "base");
  EXPECT_NE(Get(RefOf(w), kLocText, "Xpos"), "");  // the engine's classes answer the rest
  EXPECT_EQ(Get(RefOf(w), kFirstString, "Type"), "2");  // other kinds are not asked
  // Putting the old registration back restores the engine's own Type answer. The registry is keyed
  // by kind and outlives the test.
  RegisterKindProperties(8, before);
  EXPECT_EQ(Get(RefOf(w), kLocText, "Type"), "8");
}

// Filled in by TakeObject with the value pointer and the property code it was called with.
core::Value* g_object = nullptr;
std::int32_t g_object_code = 0;
// An object handler. Returning true marks the object as taken.
bool TakeObject(ControlObject&, const PropertyCall& call, core::Value* value) {
  g_object = value;
  g_object_code = call.code;
  return true;
}

TEST_F(Properties, ObjectPropertiesGoToTheKindOnly) {
  // Only the second set has a handler, and it takes objects only.
  const KindProperties before = RegisterKindProperties(8, {{}, {nullptr, nullptr, TakeObject}});
  Window* w = Open();
  ASSERT_NE(w, nullptr);
  auto* marker = reinterpret_cast<core::Value*>(&g_object_code);  // never dereferenced
  g_object = nullptr;
  // "PROP:Use" reaches the handler as code 31248, together with the exact pointer passed in.
  SetPropertyObject(kLocText, "PROP:Use", marker, 0, RefOf(w));
  EXPECT_EQ(g_object, marker);
  EXPECT_EQ(g_object_code, 31248);
  g_object = nullptr;
  SetPropertyObject(kFirstString, "Use", marker, 0, RefOf(w));  // a STRING: nobody takes it
  EXPECT_EQ(g_object, nullptr);
  RegisterKindProperties(8, before);
}

TEST_F(Properties, ASetOnAnotherThreadsWindowIsMadeOnThatThread) {
  // Records in the set handler which thread made the change.
  const KindProperties before = RegisterKindProperties(8, {{nullptr, RecordSetThread, nullptr}, {}});
  GuiThread owner;
  ASSERT_TRUE(owner.Started());
  // OpenWindow runs on the GuiThread, so that thread owns the window.
  ASSERT_TRUE(owner.Run([&] { OpenWindow(m_window.get()); }));
  ASSERT_NE(m_window->hwnd, nullptr);
  EXPECT_EQ(m_window->thread_id, owner.ThreadId());

  g_set_thread = 0;
  // Called on the main thread. The handler sees the owner's id, and the check right after reads it
  // at once, so Set returns only after the change is made.
  Set(RefOf(m_window.get()), kLocText, "Text", "from main");
  EXPECT_EQ(g_set_thread.load(), owner.ThreadId());
  // Gets are made from any thread.
  EXPECT_EQ(Get(RefOf(m_window.get()), kLocText, "Text"), "from main");
  // Answered from the main thread without being handed over.
  EXPECT_EQ(Get(RefOf(m_window.get()), kLocText, "Type"), "8");

  // Closed on its owner thread. TearDown then disposes it from the main thread.
  ASSERT_TRUE(owner.Run([&] { CloseWindow(m_window.get()); }));
  RegisterKindProperties(8, before);
}

}  // namespace
}  // namespace tsl::window::win32
