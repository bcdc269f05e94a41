// A window's own features under Wine: the focus on first display, the SYSTEM Hide setting,
// the window's background colour, scroll bars, the palette, drop identifiers, right-to-left
// layout, tool windows quitting with their owner, and ClearType fringes on text a prompt
// of the engine draws.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/window/drop_ids.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/dependent_windows.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/win32/window_palette.h"
#include "runtime/window/win32/window_scrolling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace tsl::window::win32 {
namespace {

using testing::GuiThread;
using testing::PumpFor;
using testing::PumpUntil;
using testing::TakeReports;
using testing::Watchdog;

// Module name handed to DeclareWindow for every test description of this fixture (W$FOCUS,
// W$SCROLL and the rest); the MDI tests use their own module instead.
constexpr char kModule[] = "ENGINEFEATURES";

// Storage shared by every window the tests declare: 32 buffers of 256 bytes each, never cleared
// between tests.
char g_variables[32][256];
// Builds a fresh vector of the 32 buffer addresses in row order, given to DeclareWindow and
// DeclareMdiWindow as the window's uses.
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

// Yields nullptr instead of dereferencing a null pointer when the window has no control with that
// feq.
HWND ControlHandle(const Window& w, std::int32_t feq) {
  const ControlObject* c = w.ControlByFeq(feq);
  return c ? c->hwnd : nullptr;
}

// Where a window's top-left client pixel is on the screen.
POINT ScreenOrigin(HWND hwnd) {
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  return p;
}

// The suite starts the GUI runtime and controls once. Each test snapshots the engine settings and
// the live font, brush and drop-target counts in SetUp, and TearDown puts the settings back and
// expects the counts unchanged. So a test must close every window it opens, or TearDown fails.
class WindowFeatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    // Drains reports left over from earlier work, so TearDown's emptiness check sees only this
    // test's reports.
    TakeReports();
    // Tests change hide, palettes and right_to_left freely; this copy is assigned back in
    // TearDown.
    m_saved = Settings();
    m_fonts = LiveFontCount();
    m_brushes = LiveBrushCount();
    m_drop_targets = DropTargetCount();
  }
  void TearDown() override {
    Settings() = m_saved;
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(LiveFontCount(), m_fonts) << "fonts not given back";
    EXPECT_EQ(LiveBrushCount(), m_brushes) << "brushes not given back";
    EXPECT_EQ(DropTargetCount(), m_drop_targets) << "drop targets left registered";
  }

  // Opens and shows a window of the test descriptions on the calling thread.
  static std::unique_ptr<Window> OpenShown(const char* label, Window* owner = nullptr) {
    // When OpenWindow creates no hwnd, the window is returned undisplayed and the caller's
    // ASSERT_NE on hwnd reports it.
    auto w = DeclareWindow(kModule, label, Uses());
    OpenWindow(w.get(), owner);
    if (w->hwnd) {
      FirstDisplay(w.get());
      // UpdateWindow paints at once; the 50 ms pump then handles what was posted, such as focus
      // changes.
      UpdateWindow(w->hwnd);
      PumpFor(50);
    }
    return w;
  }

  EngineSettings m_saved;
  int m_fonts = 0, m_brushes = 0;
  std::size_t m_drop_targets = 0;
  Watchdog m_watchdog{"WindowFeatures test", 60000};
};

TEST_F(WindowFeatures, FirstDisplayFocusesTheFirstControlThatCanTakeTheFocus) {
  // The prompt takes no focus, the first entry is SKIP and the second hidden: the button.
  GuiThread thread;
  std::unique_ptr<Window> w;
  HWND focus = nullptr;
  // GetFocus answers for the calling thread's queue, so it is read inside Run on the thread that
  // created the window.
  ASSERT_TRUE(thread.Run([&] {
    w = OpenShown("W$FOCUS");
    focus = GetFocus();
  }));
  ASSERT_NE(w->hwnd, nullptr);
  ASSERT_NE(w->first_focus, nullptr);
  EXPECT_EQ(w->first_focus->feq, 4);
  EXPECT_EQ(focus, ControlHandle(*w, 4)) << "focused for real, on the window's thread";
  // Disposed on the creating thread, since Win32 lets only a window's own thread destroy it.
  ASSERT_TRUE(thread.Run([&] { DisposeWindow(std::move(w)); }));
}

TEST_F(WindowFeatures, AnMdiChildTakesTheFocusIntoItsFirstEntry) {
  // The frame lives on the test's thread while the child is created on a GuiThread, as in the
  // other MDI cases.
  auto frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(frame.get());
  ASSERT_NE(frame->hwnd, nullptr);
  FirstDisplay(frame.get());
  GuiThread thread;
  std::unique_ptr<Window> child;
  HWND focus = nullptr;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
    FirstDisplay(child.get());
    PumpFor(50);
    focus = GetFocus();
  }));
  ASSERT_NE(child->hwnd, nullptr);
  ASSERT_NE(child->first_focus, nullptr);
  EXPECT_EQ(child->first_focus->feq, 4) << "the first ENTRY, ?LOC:TEXT";
  EXPECT_EQ(focus, child->first_focus->hwnd);
  ASSERT_TRUE(thread.Run([&] { DisposeWindow(std::move(child)); }));
  CloseWindow(frame.get());
}

TEST_F(WindowFeatures, TheHideSettingCreatesWindowsDisabledAndNeverShowsThem) {
  // Restored by TearDown, and also set back to false below to check the contrast within the test.
  Settings().hide = true;
  auto w = OpenShown("W$FOCUS");
  ASSERT_NE(w->hwnd, nullptr);
  EXPECT_TRUE(GetWindowLongA(w->hwnd, GWL_STYLE) & WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(w->hwnd));
  EXPECT_FALSE(IsWindowVisible(w->hwnd)) << "first display shows nothing";
  EXPECT_FALSE(w->modal.shown);
  EXPECT_NE(GetFocus(), ControlHandle(*w, 4));
  CloseWindow(w.get());
  // CloseWindow nulls the handle, which lets the same pointer be checked afterwards.
  EXPECT_EQ(w->hwnd, nullptr);

  // The frame is created disabled too, yet MDI children still open under it (hidden and
  // disabled as well); a frame disabled by a window over it still refuses them.
  auto frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(frame.get());
  ASSERT_NE(frame->hwnd, nullptr);
  FirstDisplay(frame.get());
  EXPECT_FALSE(IsWindowEnabled(frame->hwnd));
  EXPECT_FALSE(IsWindowVisible(frame->hwnd));
  GuiThread thread;
  std::unique_ptr<Window> child;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
    FirstDisplay(child.get());
  }));
  EXPECT_TRUE(TakeReports().empty());
  ASSERT_NE(child->hwnd, nullptr);
  EXPECT_FALSE(IsWindowEnabled(child->hwnd));
  EXPECT_FALSE(IsWindowVisible(child->hwnd));
  ASSERT_TRUE(thread.Run([&] { DisposeWindow(std::move(child)); }));
  // Raised by hand and lowered again before the frame closes. While raised, OpenWindow leaves the
  // child without an hwnd and raises exactly one report.
  ++frame->modal.disable_count;  // as a window over an MDI child does
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
  }));
  EXPECT_EQ(child->hwnd, nullptr);
  EXPECT_EQ(TakeReports().size(), 1u) << "530";
  --frame->modal.disable_count;
  // The child never got an hwnd, but its object is still released on the thread that declared it.
  ASSERT_TRUE(thread.Run([&] { child.reset(); }));
  CloseWindow(frame.get());

  Settings().hide = false;
  // The same description, with hide off, opens enabled and visible, so the results above came from
  // the setting alone.
  w = OpenShown("W$FOCUS");
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  EXPECT_TRUE(IsWindowVisible(w->hwnd));
  CloseWindow(w.get());
}

TEST_F(WindowFeatures, AWindowsOwnColourFillsItsClientAndTheCellsOfItsPrompts) {
  // Baseline taken here rather than from SetUp, so the +1 below counts only this window's brush.
  const int brushes = LiveBrushCount();
  auto w = OpenShown("W$COLOUR");
  ASSERT_NE(w->hwnd, nullptr);
  ASSERT_NE(w->background, nullptr);
  EXPECT_EQ(LiveBrushCount(), brushes + 1) << "the window's brush is a shared, counted one";
  // Topmost, so no other window covers the pixels GetPixel reads through the client DC.
  SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(50);
  HDC dc = GetDC(w->client_hwnd);
  const COLORREF open_area = GetPixel(dc, 180, 80);
  // The prompt is 150 pixels wide with one letter at its left: its right end is cell.
  const COLORREF prompt_cell = GetPixel(dc, 150, 15);
  ReleaseDC(w->client_hwnd, dc);
  EXPECT_EQ(open_area, 0x336699u);
  EXPECT_EQ(prompt_cell, 0x336699u);
  CloseWindow(w.get());
  // Closing frees the window's brush, and the count drops back to the baseline.
  EXPECT_EQ(w->background, nullptr);
  EXPECT_EQ(LiveBrushCount(), brushes);

  // Without a colour the client keeps the system's; a colour set on the open window
  // takes over, and -1 gives the system's back.
  auto plain = OpenShown("W$SCROLL");
  SetWindowPos(plain->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Forces a full erase and repaint, then samples client pixel (5,5).
  const auto pixel = [&] {
    RedrawWindow(plain->hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC cdc = GetDC(plain->client_hwnd);
    const COLORREF c = GetPixel(cdc, 5, 5);
    ReleaseDC(plain->client_hwnd, cdc);
    return c;
  };
  EXPECT_EQ(pixel(), GetSysColor(COLOR_BTNFACE));
  // Only the first entry is given; -1 leaves the other two as they are.
  SetWindowColours(*plain, {0x00FF00, -1, -1});
  EXPECT_EQ(pixel(), 0x00FF00u);
  EXPECT_EQ(LiveBrushCount(), brushes + 1);
  // With the high bit set, the low bits pick a system colour index, here 5. The pixel check
  // against GetSysColor(COLOR_WINDOW) shows it.
  SetWindowColours(*plain, {static_cast<std::int32_t>(0x80000005), -1, -1});  // COLOR_WINDOW
  EXPECT_EQ(pixel(), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(LiveBrushCount(), brushes + 1) << "the green brush went back";
  // -1 returns the client to the system default, and the brush count falls to the baseline, so
  // that default needs no counted brush.
  SetWindowColours(*plain, {-1, -1, -1});
  EXPECT_EQ(pixel(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(LiveBrushCount(), brushes);
  CloseWindow(plain.get());
}

TEST_F(WindowFeatures, ScrollBarsMoveTheClientOverControlsBeyondTheView) {
  auto w = OpenShown("W$SCROLL");
  ASSERT_NE(w->hwnd, nullptr);
  const LONG style = GetWindowLongA(w->hwnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  RECT client{};
  GetClientRect(w->hwnd, &client);
  // Client stays 200 x 100; the bars are added outside it.
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100) << "the bars leave the client its given size";

  // The button reaches 490 x 370 pixels.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  // Range 0..369 covers the 370 pixels the button reaches. With a page of 100, the highest
  // position is 370 - 100 = 270; horizontally it is 490 - 200 = 290.
  ASSERT_TRUE(GetScrollInfo(w->hwnd, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 369);
  EXPECT_EQ(si.nPage, 100u);
  EXPECT_EQ(si.nPos, 0);
  ASSERT_TRUE(GetScrollInfo(w->hwnd, SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 489);
  EXPECT_EQ(si.nPage, 200u);

  // SB_LINEUP moves by one character height of the window's font.
  const int line = w->font->measures.char_height;
  struct Step {
    UINT msg;
    WPARAM wp;
    LONG x, y;
  } steps[] = {
      {WM_VSCROLL, SB_PAGEDOWN, 0, 100},
      {WM_VSCROLL, SB_BOTTOM, 0, 270},
      {WM_VSCROLL, SB_LINEUP, 0, 270 - line},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0, 50},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 999), 0, 270},
      {WM_HSCROLL, SB_BOTTOM, 290, 270},
      {WM_HSCROLL, SB_PAGEUP, 90, 270},
      {WM_VSCROLL, SB_TOP, 90, 0},
  };
  // Taken once: scrolling moves the controls inside the client, not the window's own client
  // origin.
  const POINT origin = ScreenOrigin(w->hwnd);
  for (const Step& s : steps) {
    SendMessageA(w->hwnd, s.msg, s.wp, 0);
    EXPECT_EQ(w->scroll_position.x, s.x) << s.msg << " " << s.wp;
    EXPECT_EQ(w->scroll_position.y, s.y) << s.msg << " " << s.wp;
    GetScrollInfo(w->hwnd, s.msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
    EXPECT_EQ(si.nPos, s.msg == WM_VSCROLL ? s.y : s.x);
    RECT button{};
    GetWindowRect(ControlHandle(*w, 1), &button);
    // The button sits at (450,350) unscrolled and moves by the scroll offset. After SB_BOTTOM its
    // top is 350 - 270 = 80; THUMBTRACK 999 is clamped to 270.
    EXPECT_EQ(button.left - origin.x, 450 - s.x);
    EXPECT_EQ(button.top - origin.y, 350 - s.y);
  }
  // Out-of-range targets are clamped: 100000 becomes the largest x, 290, and -5 becomes 0.
  ScrollWindowTo(*w, 100000, -5);
  EXPECT_EQ(w->scroll_position.x, 290);
  EXPECT_EQ(w->scroll_position.y, 0);
  CloseWindow(w.get());

  // A window without the attributes has no bars and its client is not moved.
  auto plain = OpenShown("W$FOCUS");
  EXPECT_EQ(GetWindowLongA(plain->hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  // Without the bars a scroll message is ignored: the client window's top stays at the window's
  // client origin.
  SendMessageA(plain->hwnd, WM_VSCROLL, SB_BOTTOM, 0);
  RECT cr{};
  GetWindowRect(plain->client_hwnd, &cr);
  EXPECT_EQ(cr.top, ScreenOrigin(plain->hwnd).y);
  CloseWindow(plain.get());
}

TEST_F(WindowFeatures, APaletteOfTheAskedSizeWhenPalettesAreOn) {
  Settings().palettes = true;
  auto w = OpenShown("W$PALETTE");
  ASSERT_NE(w->hwnd, nullptr);
  ASSERT_NE(w->palette, nullptr);
  WORD entries = 0;
  // For a palette, GetObject fills a WORD with its entry count.
  ASSERT_EQ(GetObjectA(w->palette->handle, sizeof entries, &entries), static_cast<int>(sizeof entries));
  EXPECT_EQ(entries, 16);
  // A colour already entered returns its existing index instead of taking a new slot; -1 gives -1.
  EXPECT_EQ(EnterPaletteColour(*w, 0x0000FF), 0);
  EXPECT_EQ(EnterPaletteColour(*w, 0x00FF00), 1);
  EXPECT_EQ(EnterPaletteColour(*w, 0x0000FF), 0);
  EXPECT_EQ(EnterPaletteColour(*w, -1), -1);
  PALETTEENTRY e[2]{};
  ASSERT_EQ(GetPaletteEntries(w->palette->handle, 0, 2, e), 2u);
  // COLORREF keeps red in the low byte, so 0x0000FF is the red entry at index 0.
  EXPECT_EQ(e[0].peRed, 0xFF);
  EXPECT_EQ(e[1].peGreen, 0xFF);
  // Shrinking to 4 entries keeps the first two entered.
  EXPECT_TRUE(SetPaletteSize(*w, 4));
  ASSERT_EQ(GetObjectA(w->palette->handle, sizeof entries, &entries), static_cast<int>(sizeof entries));
  EXPECT_EQ(entries, 4);
  ASSERT_EQ(GetPaletteEntries(w->palette->handle, 0, 2, e), 2u);
  EXPECT_EQ(e[0].peRed, 0xFF) << "resizing keeps the entered colours";
  SendMessageA(w->hwnd, WM_QUERYNEWPALETTE, 0, 0);  // realising must not fail
  CloseWindow(w.get());
  EXPECT_EQ(w->palette, nullptr);

  // Without a size in the description, or with palettes off, there is none.
  auto none = OpenShown("W$FOCUS");
  EXPECT_EQ(none->palette, nullptr);
  CloseWindow(none.get());
  Settings().palettes = false;
  w = OpenShown("W$PALETTE");
  EXPECT_EQ(w->palette, nullptr);
  // With no palette there is nowhere to enter a colour, so the call gives -1.
  EXPECT_EQ(EnterPaletteColour(*w, 0x0000FF), -1);
  CloseWindow(w.get());
}

TEST_F(WindowFeatures, DropIdsAreRegisteredOnTheClientAndTheControls) {
  auto w = OpenShown("W$DROP");
  ASSERT_NE(w->hwnd, nullptr);
  // DropIdsOf is keyed by the window handle's value.
  const auto key = [](HWND h) { return reinterpret_cast<std::uintptr_t>(h); };
  using List = std::vector<std::string>;
  EXPECT_EQ(DropIdsOf(key(w->client_hwnd)), (List{"Files", "Text"}));
  EXPECT_TRUE(DropIdsOf(key(w->hwnd)).empty()) << "drops land on the client window";
  EXPECT_EQ(DropIdsOf(key(ControlHandle(*w, 1))), (List{"Shapes", "Second"}));
  EXPECT_EQ(DropIdsOf(key(ControlHandle(*w, 2))), (List{"Names"}));
  EXPECT_TRUE(DropIdsOf(key(ControlHandle(*w, 3))).empty());
  // Three targets: the client and controls 1 and 2. Control 3 has no ids and registers nothing.
  EXPECT_EQ(DropTargetCount(), m_drop_targets + 3);
  CloseWindow(w.get());  // TearDown checks that all three went
}

TEST_F(WindowFeatures, RightToLeftLayoutOnlyWithTheRuntimesSupport) {
  // Each pass opens a fresh window under one setting; SCOPED_TRACE tags failures with it.
  for (const bool support : {true, false}) {
    SCOPED_TRACE(support ? "support on" : "support off");
    Settings().right_to_left = support;
    auto w = OpenShown("W$RTL");
    ASSERT_NE(w->hwnd, nullptr);
    EXPECT_EQ(w->right_to_left, support);
    EXPECT_EQ((GetWindowLongA(w->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, support);
    const ControlObject* inherits = w->ControlByFeq(1);
    const ControlObject* ltr = w->ControlByFeq(2);
    ASSERT_TRUE(inherits && ltr);
    EXPECT_EQ((inherits->ex_style & WS_EX_LAYOUTRTL) != 0, support) << "layout 0 inherits";
    EXPECT_FALSE(ltr->ex_style & WS_EX_LAYOUTRTL) << "layout 1 stays left to right";
    EXPECT_EQ((GetWindowLongA(inherits->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, support);
    // A window over it with layout 0 takes its owner's direction.
    auto over = OpenShown("W$FOCUS", w.get());
    ASSERT_NE(over->hwnd, nullptr);
    EXPECT_EQ(over->right_to_left, support);
    CloseWindow(w.get());
    EXPECT_EQ(over->hwnd, nullptr);
  }
  Settings().right_to_left = true;
  // An MDI child gets the layout too, before its client window and controls inherit it.
  auto frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(frame.get());
  ASSERT_NE(frame->hwnd, nullptr);
  FirstDisplay(frame.get());
  // The frame stays left to right while the child made from W$RTL gets the layout.
  EXPECT_FALSE(GetWindowLongA(frame->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  GuiThread thread;
  std::unique_ptr<Window> child;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow(kModule, "W$RTL", Uses());
    OpenWindow(child.get());
    FirstDisplay(child.get());
  }));
  ASSERT_NE(child->hwnd, nullptr);
  EXPECT_TRUE(GetWindowLongA(child->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  EXPECT_TRUE(GetWindowLongA(child->client_hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  ASSERT_TRUE(thread.Run([&] { DisposeWindow(std::move(child)); }));
  CloseWindow(frame.get());

  auto plain = OpenShown("W$FOCUS");
  EXPECT_FALSE(GetWindowLongA(plain->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
      << "layout 0 without an owner is left to right";
  CloseWindow(plain.get());
}

TEST_F(WindowFeatures, AToolWindowQuitsWithItsOwnerOnAnotherThread) {
  // Owner and tool on separate threads, so the owner's close must reach the tool across threads.
  GuiThread owner_thread, tool_thread;
  std::unique_ptr<Window> owner, tool, other;
  ASSERT_TRUE(owner_thread.Run([&] { owner = OpenShown("W$FOCUS"); }));
  ASSERT_NE(owner->hwnd, nullptr);
  ASSERT_TRUE(tool_thread.Run([&] {
    tool = OpenShown("W$TOOLBOX", owner.get());
    other = OpenShown("W$COLOUR", owner.get());
  }));
  ASSERT_NE(tool->hwnd, nullptr);
  EXPECT_EQ(tool->owner, owner.get());
  EXPECT_EQ(tool->dock, 15);
  EXPECT_EQ(tool->docked, 2);
  EXPECT_EQ(other->dock, 0);
  // other is owned by the same window but, with dock 0, is not counted.
  EXPECT_EQ(DependentCount(*owner), 1u) << "only the tool window depends on its owner";

  // While the owner closes, the tool window's thread answers sent messages only (as a
  // thread inside a blocking wait does). The notification must be waiting in its queue
  // afterwards: posted. Sent, it would run the tool window's close inside that wait, which
  // needs the close lock the owner's thread holds, and the two threads would hang.
  HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool quit_waiting = false;
  // MsgWaitForMultipleObjects returns WAIT_OBJECT_0 + 1 only for incoming sent messages.
  // PeekMessageA with PM_QS_SENDMESSAGE runs them and leaves posted ones queued. The loop ends on
  // the event or after 10 s. Then it checks with PM_NOREMOVE that kQueryQuit is waiting for the
  // tool window.
  std::function<void()> serve_sent_only = [&] {
    while (MsgWaitForMultipleObjects(1, &closed, FALSE, 10000, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    MSG m;
    quit_waiting = PeekMessageA(&m, tool->hwnd, kQueryQuit, kQueryQuit, PM_NOREMOVE) != 0;
  };
  HANDLE serving = tool_thread.RunAsync(serve_sent_only);
  // A 10 s limit, so a hang between the two threads fails the test instead of blocking.
  ASSERT_TRUE(owner_thread.Run([&] { CloseWindow(owner.get()); }, 10000));
  EXPECT_EQ(owner->hwnd, nullptr);
  SetEvent(closed);
  EXPECT_EQ(WaitForSingleObject(serving, 10000), WAIT_OBJECT_0);
  CloseHandle(serving);
  CloseHandle(closed);
  EXPECT_TRUE(quit_waiting);
  // Pumping on the tool thread delivers the queued kQueryQuit, which closes the tool window.
  ASSERT_TRUE(tool_thread.Run([&] { PumpUntil([&] { return tool->hwnd == nullptr; }, 5000); }));
  EXPECT_EQ(tool->hwnd, nullptr) << "the quit notification closed the tool window";
  EXPECT_EQ(DependentCount(*owner), 0u);
  // Closed and released on the thread that created them. tool is already closed, so its
  // CloseWindow meets a null hwnd.
  ASSERT_TRUE(tool_thread.Run([&] {
    CloseWindow(tool.get());
    CloseWindow(other.get());
    tool.reset();
    other.reset();
  }));
  ASSERT_TRUE(owner_thread.Run([&] { owner.reset(); }));
}

// ClearType: the engine's fonts use DEFAULT_QUALITY, so text a prompt draws follows the
// desktop's smoothing. TSL_EXPECT_FONT_SMOOTHING=off (tests/scripts/cleartype_off.sh) says
// the prefix has it off.
constexpr int kColourThreshold = 30;
// Grey antialiasing has equal channels. A pixel whose largest channel exceeds its smallest by more
// than 30 is taken as a ClearType colour fringe, and smoothed text must give over 300 of them.
constexpr int kMinColouredWithSmoothing = 300;

TEST_F(WindowFeatures, APromptsTextHasClearTypeFringesFollowingTheDesktopSetting) {
  const char* expect = std::getenv("TSL_EXPECT_FONT_SMOOTHING");
  // Smoothing is expected unless the variable is exactly "off"; unset means on.
  const bool smoothing = !(expect && std::strcmp(expect, "off") == 0);
  auto w = OpenShown("W$CLEARTYPE");
  ASSERT_NE(w->hwnd, nullptr);
  HWND prompt = ControlHandle(*w, 1);
  ASSERT_NE(prompt, nullptr);
  const ControlObject* c = w->ControlByFeq(1);
  // A negative LOGFONT height asks for a 13-pixel character height.
  EXPECT_EQ(c->font->fields.height, -13);
  EXPECT_EQ(c->font->fields.quality, 0) << "DEFAULT_QUALITY";
  // Topmost, so BitBlt copies the prompt's own drawing and not a covering window.
  SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(100);

  RECT r{};
  GetClientRect(prompt, &r);
  // Negative biHeight makes a top-down DIB. Each pixel is one DWORD with blue in the low byte, as
  // the loop reads it.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.right;
  bi.bmiHeader.biHeight = -r.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC mem = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  HDC screen = GetDC(prompt);
  ASSERT_TRUE(BitBlt(mem, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY));
  ReleaseDC(prompt, screen);
  // Ensures GDI has finished writing the bits before the CPU reads them.
  GdiFlush();
  int coloured = 0, dark = 0;
  const auto* p = static_cast<const DWORD*>(bits);
  for (int i = 0; i < r.right * r.bottom; ++i) {
    const int b = p[i] & 0xFF, g = (p[i] >> 8) & 0xFF, red = (p[i] >> 16) & 0xFF;
    if (std::max({red, g, b}) - std::min({red, g, b}) > kColourThreshold) ++coloured;
    // Dark means every channel is below 0x40: ink of the text.
    if (std::max({red, g, b}) < 0x40) ++dark;
  }
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  CloseWindow(w.get());

  // Proves text was drawn, so a zero fringe count under "off" is not just an empty prompt.
  EXPECT_GT(dark, 100) << "the prompt drew its text";
  if (smoothing)
    EXPECT_GT(coloured, kMinColouredWithSmoothing);
  else
    EXPECT_EQ(coloured, 0);
}

}  // namespace
}  // namespace tsl::window::win32
