// Opening the program's window descriptions as native windows with their controls, under
// Wine: the frame, MDI children on their own threads, plain windows; counts, ids, classes,
// styles, fonts and sizes; every error of an open, each followed by an open that works;
// modality; and what a close leaves behind.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/error_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/window/description.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"
#include "runtime/window/window_units.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include <commctrl.h>

namespace tsl::window::win32 {
namespace {

using testing::GuiThread;
using testing::NativeFailure;
using testing::PumpFor;
using testing::PumpUntil;
using testing::Snapshot;
using testing::TakeReports;
using testing::Watchdog;
using testing::WindowSnapshot;

// Room for every variable a description's controls may bind.
char g_variables[64][512];
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

std::string Hex() { return ModuleHex(GetModuleHandleA(nullptr)); }

struct Declared {
  std::string module, label;
  bool mdi;
};

// The style word of a description's window, read from the executable's resources.
std::uint32_t StyleWord(const std::string& module, const std::string& label) {
  ResourceSource& source = PlatformResourceSource();
  const auto bytes = source.FindDescriptionResource(
      reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr)), ResourceNameOfModule(module));
  if (!bytes) return 0;
  auto d = Description::FromResource(*bytes);
  if (!d) return 0;
  // (FindWindow is a system macro in this file.)
  for (std::uint32_t w : d->Windows())
    if (d->String(d->ULong(w + kWindowLabel)) == label) return d->ULong(w + kWindowStyle);
  return 0;
}

// Native controls under a window: windows of the engine's control classes.
std::map<std::string, int> ControlClassCounts(const WindowSnapshot& s) {
  std::map<std::string, int> counts;
  const std::string suffix = "_" + Hex();
  for (const WindowSnapshot* c : s.All())
    if (c->class_name.size() > suffix.size() &&
        c->class_name.compare(c->class_name.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++counts[c->class_name.substr(0, c->class_name.size() - suffix.size())];
  return counts;
}
int Total(const std::map<std::string, int>& m) {
  int n = 0;
  for (const auto& [k, v] : m) n += v;
  return n;
}

class WindowOpen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    TakeReports();
    m_fonts = LiveFontCount();
    m_brushes = LiveBrushCount();
  }
  void TearDown() override {
    CloseFrame();
    EXPECT_EQ(CurrentFrame(), nullptr);
    EXPECT_FALSE(HoldsDescriptionLock());
    EXPECT_EQ(LiveFontCount(), m_fonts) << "fonts not given back";
    EXPECT_EQ(LiveBrushCount(), m_brushes) << "brushes not given back";
  }

  // The frame on the main thread, which then pumps for the threads that open children.
  Window* OpenFrame() {
    m_frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
    OpenWindow(m_frame.get());
    return m_frame.get();
  }
  void CloseFrame() {
    if (m_frame) {
      CloseWindow(m_frame.get());
      m_frame.reset();
    }
  }

  std::unique_ptr<Window> m_frame;
  int m_fonts = 0;
  int m_brushes = 0;
  Watchdog m_watchdog{"WindowOpen test", 60000};
};

TEST_F(WindowOpen, TheFrameHasItsClassStyleClientStatusBarAndMenu) {
  Window* frame = OpenFrame();
  ASSERT_NE(frame->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
  EXPECT_TRUE(TakeReports().empty());
  const WindowSnapshot s = Snapshot(frame->hwnd);
  EXPECT_TRUE(std::regex_match(s.class_name, std::regex("^TslWin[0-9A-F]+_[0-9]+$")))
      << s.class_name;
  EXPECT_EQ(s.class_name.rfind("TslWin" + Hex() + "_", 0), 0u);
  EXPECT_EQ(s.style & 0x0FFF0000u, 0x06CF0000u) << std::hex << s.style;
  EXPECT_EQ(s.text, "Clear Type Font Example");
  EXPECT_FALSE(s.visible) << "shown by the first display, not by opening";

  const WindowSnapshot* client = s.FindId(kMdiClientId);
  ASSERT_NE(client, nullptr) << testing::Describe(s);
  EXPECT_EQ(lstrcmpiA(client->class_name.c_str(), "MDICLIENT"), 0) << client->class_name;
  EXPECT_EQ(client->style & 0xFFFF00FFu, 0x56000001u) << std::hex << client->style;
  EXPECT_EQ(MdiClientWindow(), client->hwnd);

  // Status bar parts: 80, 120 and 45 units at the right, the rest first.
  const WindowSnapshot* status = s.FindClassPrefix("msctls_statusbar32");
  ASSERT_NE(status, nullptr);
  int edges[8] = {};
  ASSERT_EQ(SendMessageA(status->hwnd, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 4);
  const int width = s.client_rect.right;
  const int p80 = frame->ToPixelsX(80), p120 = frame->ToPixelsX(120), p45 = frame->ToPixelsX(45);
  EXPECT_EQ(edges[0], width - p80 - p120 - p45);
  EXPECT_EQ(edges[1], width - p120 - p45);
  EXPECT_EQ(edges[2], width - p45);
  EXPECT_EQ(edges[3], -1);

  // The client area is the converted size plus the status bar, and the MDI client fills
  // what the toolbar and the status bar leave.
  const int status_h = status->window_rect.bottom - status->window_rect.top;
  EXPECT_EQ(s.client_rect.right, frame->ToPixelsX(505));
  EXPECT_EQ(s.client_rect.bottom, frame->ToPixelsY(318) + status_h);
  EXPECT_EQ(client->client_rect.bottom + (client->window_rect.bottom - client->window_rect.top -
                                          client->client_rect.bottom),
            s.client_rect.bottom - status_h - frame->toolbar_height);

  // Centred in the work area.
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int w = s.window_rect.right - s.window_rect.left, h = s.window_rect.bottom - s.window_rect.top;
  EXPECT_NEAR(s.window_rect.left, std::max<int>(work.left, (work.left + work.right - w) / 2), 1);
  EXPECT_NEAR(s.window_rect.top, std::max<int>(work.top, (work.top + work.bottom - h) / 2), 1);

  // The plain menu bar: two menus, Exit at 0x4000 - 3.
  HMENU menu = GetMenu(frame->hwnd);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  char text[64];
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&File");
  GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Edit");
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemID(file, 0), 0x3FFDu);
  GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "E&xit");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 3);

  FirstDisplay(frame);
  EXPECT_TRUE(IsWindowVisible(frame->hwnd));

  // The wallpaper covers the MDI client instead of the workspace colour.
  ASSERT_NE(frame->wallpaper, nullptr);
  PumpFor(200);
  HDC dc = GetDC(client->hwnd);
  int workspace_pixels = 0;
  const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
  for (int i = 1; i < 10; ++i)
    if (GetPixel(dc, client->client_rect.right * i / 10, client->client_rect.bottom * i / 10) ==
        workspace)
      ++workspace_pixels;
  ReleaseDC(client->hwnd, dc);
  EXPECT_EQ(workspace_pixels, 0);
}

// An MDI child whose thread is not the frame's: GLYPHSHOW002 in detail.
TEST_F(WindowOpen, EntryAndTextWindowAsMdiChildInDetail) {
  Window* frame = OpenFrame();
  ASSERT_NE(frame->hwnd, nullptr);
  FirstDisplay(frame);
  GuiThread thread;
  ASSERT_TRUE(thread.Started());
  std::unique_ptr<Window> child;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
    FirstDisplay(child.get());
  }));
  ASSERT_NE(child->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
  EXPECT_TRUE(TakeReports().empty());
  const WindowSnapshot s = Snapshot(child->hwnd);
  EXPECT_EQ(s.thread_id, thread.ThreadId()) << "the child belongs to its opener's thread";
  EXPECT_EQ(s.id, kFirstMdiChildId);
  EXPECT_EQ(GetParent(child->hwnd), MdiClientWindow());
  EXPECT_EQ(s.text, "Entry & Text Control");
  EXPECT_TRUE(s.visible);

  // The client window holds the 22 controls, ids 0x4001 to 0x4016.
  const WindowSnapshot* client = s.FindClassPrefix("TslChildClient");
  ASSERT_NE(client, nullptr);
  const auto counts = ControlClassCounts(s);
  EXPECT_EQ(Total(counts), 22) << testing::Describe(s);
  EXPECT_EQ(counts.at("TslEdit"), 4);
  EXPECT_EQ(counts.at("TslText"), 4);
  EXPECT_EQ(counts.at("TslString"), 4);
  EXPECT_EQ(counts.at("TslPrompt"), 8);
  EXPECT_EQ(counts.at("TslButton"), 2);
  std::set<int> ids;
  for (const WindowSnapshot& c : client->children) ids.insert(c.id);
  std::set<int> expected;
  for (int id = 0x4001; id <= 0x4016; ++id) expected.insert(id);
  EXPECT_EQ(ids, expected);

  // The window font's measures, taken here independently, give the client size.
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = 400;
  lstrcpyA(lf.lfFaceName, "Tahoma");
  HFONT tahoma8 = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, tahoma8);
  SIZE alphabet{};
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(tahoma8);
  ReleaseDC(nullptr, dc);
  const int avg = (alphabet.cx / 26 + 1) / 2;
  EXPECT_EQ(s.client_rect.right, window::MulDiv(364, 2 * avg, 8));
  EXPECT_EQ(s.client_rect.bottom, window::MulDiv(197, tm.tmHeight, 8));
  EXPECT_EQ(client->client_rect.right, s.client_rect.right);

  // ENTRY ?LOC:TEXT: id 0x4004 at 55,17,122,10 units, its own Tahoma 10 point font.
  const WindowSnapshot* entry = client->FindId(0x4004);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->class_name, "TslEdit_" + Hex());
  // The edit control takes WS_BORDER off its window and draws the border itself.
  EXPECT_EQ(entry->style & 0xFF7DFFFFu, 0x50010080u) << std::hex << entry->style;
  POINT at{entry->window_rect.left, entry->window_rect.top};
  ScreenToClient(client->hwnd, &at);
  EXPECT_EQ(at.x, window::MulDiv(55, 2 * avg, 8));
  EXPECT_EQ(at.y, window::MulDiv(17, tm.tmHeight, 8));
  EXPECT_EQ(entry->window_rect.right - entry->window_rect.left, window::MulDiv(122, 2 * avg, 8));
  EXPECT_EQ(entry->window_rect.bottom - entry->window_rect.top, window::MulDiv(10, tm.tmHeight, 8));
  EXPECT_STREQ(entry->logfont.lfFaceName, "Tahoma");
  EXPECT_EQ(entry->logfont.lfHeight, -13);
  EXPECT_EQ(entry->logfont.lfWeight, 400);
  EXPECT_EQ(entry->logfont.lfQuality, DEFAULT_QUALITY);
  // The four entries share one font.
  std::set<HFONT> entry_fonts;
  for (const WindowSnapshot& c : client->children)
    if (c.class_name == "TslEdit_" + Hex()) entry_fonts.insert(c.font);
  EXPECT_EQ(entry_fonts.size(), 1u);

  // ?CLOSE (field equate 21) is hidden; the TEXT controls are multi-line edits.
  const WindowSnapshot* close = client->FindId(0x4000 + 21);
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->style & WS_VISIBLE);
  for (const WindowSnapshot& c : client->children)
    if (c.class_name == "TslText_" + Hex()) {
      EXPECT_EQ(c.style & 0x50011004u, 0x50011004u);
    }

  // The control class's extra bytes follow the base class's and hold the object.
  WNDCLASSEXA base{}, ours{};
  base.cbSize = ours.cbSize = sizeof base;
  ASSERT_TRUE(GetClassInfoExA(nullptr, "Edit", &base));
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), ("TslEdit_" + Hex()).c_str(), &ours));
  EXPECT_EQ(ours.cbWndExtra, base.cbWndExtra + static_cast<int>(sizeof(void*)));
  EXPECT_EQ(ours.style & CS_GLOBALCLASS, 0u);
  auto* object = reinterpret_cast<ControlObject*>(GetWindowLongPtrA(entry->hwnd, base.cbWndExtra));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->feq, 4);
  EXPECT_EQ(object->style & 0xFFFDFFFFu, 0x50810080u) << std::hex << object->style;
  EXPECT_EQ(object->hwnd, entry->hwnd);

  // Closing on its own thread destroys it there and leaves the frame.
  ASSERT_TRUE(thread.Run([&] { CloseWindow(child.get()); }));
  EXPECT_FALSE(IsWindow(s.hwnd));
  EXPECT_EQ(child->hwnd, nullptr);
  EXPECT_TRUE(IsWindow(frame->hwnd));
  ASSERT_TRUE(thread.Run([&] { child.reset(); }));
}

struct Expected {
  const char* module;
  const char* label;
  int controls;  // native controls: menus and the toolbar's are made elsewhere
};

const Expected kDescriptions[] = {
    {"NBEIP", "$MULTIWINDOW", 13},
    {"NBEIP", "$TXTWINDOW", 3},
    {"NBERROR", "$WINDOW", 10},
    {"NBPOPUP", "P11$W", 0},
    {"NBQUERY", "P3$W", 6},
    {"NBUTIL", "P91$SCREEN", 62},
    {"NBUTIL", "P93$SCREEN", 63},
    {"NBUTIL", "P95$SCREEN", 18},
    {"NBUTIL", "P97$SCREEN", 18},
    {"NBUTIL", "P99$SCREEN", 32},
    {"ASCMETA$ASCMEon", "P5$BUILDERWINDOW", 15},
    {"Glyphshow$Glyphshow002", "P1$WINDOW", 22},
    {"Glyphshow$Glyphshow003", "P1$WINDOW", 2},
    {"Glyphshow$Glyphshow004", "P1$WINDOW", 8},
};

TEST_F(WindowOpen, EveryDescriptionOpensWithItsControls) {
  ASSERT_NE(OpenFrame()->hwnd, nullptr);
  FirstDisplay(m_frame.get());
  GuiThread thread;
  for (const Expected& e : kDescriptions) {
    SCOPED_TRACE(std::string(e.module) + " " + e.label);
    const bool mdi = (StyleWord(e.module, e.label) & 0x4) != 0;
    std::unique_ptr<Window> w;
    ASSERT_TRUE(thread.Run([&] {
      w = mdi ? DeclareMdiWindow(e.module, e.label, Uses()) : DeclareWindow(e.module, e.label, Uses());
      OpenWindow(w.get());
    }));
    EXPECT_TRUE(TakeReports().empty());
    ASSERT_NE(w->hwnd, nullptr);
    EXPECT_EQ(w->IsMdiChild(), mdi);
    const WindowSnapshot s = Snapshot(w->hwnd);
    EXPECT_EQ(Total(ControlClassCounts(s)), e.controls) << testing::Describe(s);
    EXPECT_EQ(static_cast<int>(w->Controls().size()), e.controls);
    for (const auto& c : w->Controls()) {
      EXPECT_EQ(GetDlgCtrlID(c->hwnd), (c->feq + 0x4000) & 0xFFFF);
      if (IsGraphicKind(c->kind)) {
        EXPECT_FALSE(GetWindowLongPtrA(c->hwnd, GWL_STYLE) & WS_VISIBLE);
      }
    }
    if (std::string(e.module) == "NBPOPUP") {
      EXPECT_TRUE(KillTimer(w->hwnd, 1)) << "timer 1 runs for a window with a timer";
    }
    const HWND h = w->hwnd;
    ASSERT_TRUE(thread.Run([&] {
      CloseWindow(w.get());
      w.reset();
    }));
    EXPECT_FALSE(IsWindow(h));
  }
}

// An open that fails leaves nothing behind, and the next open of the same window works.
struct FailureCase {
  const char* name;
  NativeFailure::Plan plan;
  bool mdi;
  const char* report;
};

const FailureCase kFailures[] = {
    {"a control without handles", {"TslEdit", 2, ERROR_NO_MORE_USER_HANDLES, ""}, false,
     "Runtime error|Unable to open WINDOW or REPORT : System resources exceeded"},
    {"the window itself", {"TslWin", 0, ERROR_NO_MORE_USER_HANDLES, ""}, false,
     "Runtime error|Unable to open WINDOW or REPORT : System resources exceeded"},
    {"the client window", {"TslChildClient", 0, ERROR_NOT_ENOUGH_MEMORY, ""}, false,
     "Runtime error|Unable to open WINDOW or REPORT : System resources exceeded"},
    {"the MDI child", {"TslWin", 0, ERROR_NO_MORE_USER_HANDLES, ""}, true,
     "Runtime error|Unable to open MDI WINDOW : System resources exceeded"},
    {"a control of an MDI child", {"TslPrompt", 5, ERROR_NO_MORE_USER_HANDLES, ""}, true,
     "Runtime error|Unable to open WINDOW or REPORT : System resources exceeded"},
    {"the window class", {"", 0, 0, "TslWin"}, false, "Runtime error|Internal error 01 : WSLCLASS"},
};

TEST_F(WindowOpen, NativeFailuresAreReportedAndTheNextOpenWorks) {
  ASSERT_NE(OpenFrame()->hwnd, nullptr);
  FirstDisplay(m_frame.get());
  GuiThread thread;
  for (const FailureCase& f : kFailures) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<Window> w;
    ASSERT_TRUE(thread.Run([&] {
      w = f.mdi ? DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses())
                : DeclareWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    }));
    {
      NativeFailure failure(f.plan);
      ASSERT_TRUE(thread.Run([&] { OpenWindow(w.get()); }));
      EXPECT_GE(failure.Failures(), 1);
    }
    EXPECT_EQ(TakeReports(), std::vector<std::string>{f.report});
    EXPECT_EQ(w->hwnd, nullptr);
    EXPECT_FALSE(HoldsDescriptionLock());
    EXPECT_EQ(w->Controls().size(), 0u);
    ASSERT_TRUE(thread.Run([&] {
      ThreadWindows* tw = CurrentThreadWindows();
      EXPECT_TRUE(tw == nullptr || tw->top == nullptr);
    }));
    EXPECT_EQ(SendMessageA(MdiClientWindow(), WM_MDIGETACTIVE, 0, 0), 0) << "a child was left";

    ASSERT_TRUE(thread.Run([&] { OpenWindow(w.get()); }));
    EXPECT_TRUE(TakeReports().empty());
    ASSERT_NE(w->hwnd, nullptr);
    EXPECT_EQ(w->Controls().size(), 22u);
    ASSERT_TRUE(thread.Run([&] {
      CloseWindow(w.get());
      w.reset();
    }));
  }
}

TEST_F(WindowOpen, AFrameThatCannotBeCreatedReports528AndCanOpenAgain) {
  {
    NativeFailure failure({"MDICLIENT", 0, ERROR_NO_MORE_USER_HANDLES, ""});
    OpenFrame();
  }
  EXPECT_EQ(TakeReports(), std::vector<std::string>{
                               "Runtime error|Unable to open APPLICATION : System resources exceeded"});
  EXPECT_EQ(m_frame->hwnd, nullptr);
  EXPECT_EQ(CurrentFrame(), nullptr);
  EXPECT_EQ(FrameWindow(), nullptr);
  OpenWindow(m_frame.get());
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_NE(m_frame->hwnd, nullptr);
  EXPECT_EQ(CurrentFrame(), m_frame.get());
}

int g_low_resources_number = 0;
int HandleLowResources(int number) {
  g_low_resources_number = number;
  return 1;
}

TEST_F(WindowOpen, TheLowResourcesHookTakesTheShortageInstead) {
  Settings().low_resources_hook = HandleLowResources;
  g_low_resources_number = 0;
  auto w = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
  {
    NativeFailure failure({"TslWin", 0, ERROR_NO_MORE_USER_HANDLES, ""});
    OpenWindow(w.get());
  }
  Settings().low_resources_hook = nullptr;
  EXPECT_EQ(g_low_resources_number, 529);
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(w->hwnd, nullptr);
}

DWORD g_system_error = 0;
void NoteSystemError(DWORD error) { g_system_error = error; }

TEST_F(WindowOpen, AControlFailureOtherThanHandlesGoesToTheSystemErrorPath) {
  SystemErrorHandler old = SetSystemErrorHandler(NoteSystemError);
  g_system_error = 0;
  auto w = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
  {
    NativeFailure failure({"TslButton", 0, ERROR_ACCESS_DENIED, ""});
    OpenWindow(w.get());
  }
  SetSystemErrorHandler(old);
  EXPECT_EQ(g_system_error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(w->hwnd, nullptr);
  TakeReports();
}

DWORD WINAPI OpenWithoutThreadRecord(void* out) {
  auto w = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW");
  OpenWindow(w.get());
  *static_cast<bool*>(out) = w->hwnd == nullptr && !HoldsDescriptionLock();
  return 0;
}

TEST_F(WindowOpen, ErrorsReportedDirectly) {
  // 504: a thread the runtime does not know, checked before anything else.
  bool clean = false;
  HANDLE t = CreateThread(nullptr, 0, OpenWithoutThreadRecord, &clean, 0, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(t, 0) == WAIT_OBJECT_0; }));
  CloseHandle(t);
  EXPECT_TRUE(clean);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"Runtime error|Internal error 04 : WSLDIAL"});

  // 530: an MDI child with no frame.
  GuiThread thread;
  std::unique_ptr<Window> child;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
  }));
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"Runtime error|Unable to open MDI window (No APPLICATION active)"});

  // 502: a label no module holds.
  auto missing = DeclareWindow("Glyphshow$Glyphshow003", "NO$SUCH");
  OpenWindow(missing.get());
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"Runtime error|Internal error 02 : WSLDIAL"});
  EXPECT_EQ(missing->hwnd, nullptr);

  // 510: an owner without a native window.
  auto owned = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
  OpenWindow(owned.get(), missing.get());
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"Runtime error|Internal error 10 : WSL"});

  ASSERT_NE(OpenFrame()->hwnd, nullptr);
  // 526: a second frame.
  auto second = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(second.get());
  EXPECT_EQ(TakeReports(), std::vector<std::string>{
                               "Runtime error|Unable to open APPLICATION (APPLICATION already active)"});
  EXPECT_EQ(second->hwnd, nullptr);
  EXPECT_EQ(CurrentFrame(), m_frame.get());
  // 535: the frame again.
  OpenWindow(m_frame.get());
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"Runtime error|Window is already open"});
  EXPECT_NE(m_frame->hwnd, nullptr);
  // 532: an MDI child on the frame's thread.
  auto here = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  OpenWindow(here.get());
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"Runtime error|Unable to open MDI window on APPLICATION's thread"});
  EXPECT_EQ(here->hwnd, nullptr);

  // And now the child that failed with 530 opens on its own thread.
  ASSERT_TRUE(thread.Run([&] { OpenWindow(child.get()); }));
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_NE(child->hwnd, nullptr);
  ASSERT_TRUE(thread.Run([&] {
    CloseWindow(child.get());
    child.reset();
  }));
}

TEST_F(WindowOpen, ModalityFollowsFirstDisplayAndClose) {
  ASSERT_NE(OpenFrame()->hwnd, nullptr);
  FirstDisplay(m_frame.get());
  GuiThread thread;
  std::unique_ptr<Window> child, over, a, b;
  ASSERT_TRUE(thread.Run([&] {
    child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
    OpenWindow(child.get());
    FirstDisplay(child.get());
    over = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
    OpenWindow(over.get());
    FirstDisplay(over.get());
  }));
  ASSERT_NE(over->hwnd, nullptr);
  EXPECT_FALSE(IsWindowEnabled(m_frame->hwnd)) << "a window over an MDI child disables the frame";
  EXPECT_FALSE(IsWindowEnabled(child->hwnd));
  EXPECT_EQ(m_frame->modal.disable_count, 1);
  ASSERT_TRUE(thread.Run([&] { CloseWindow(over.get()); }));
  EXPECT_TRUE(IsWindowEnabled(m_frame->hwnd));
  EXPECT_TRUE(IsWindowEnabled(child->hwnd));
  EXPECT_EQ(m_frame->modal.disable_count, 0);

  // Three windows on one thread, closed from the bottom: topmost first, all gone, nothing
  // left disabled.
  std::unique_ptr<Window> third;
  ASSERT_TRUE(thread.Run([&] {
    a = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
    b = DeclareWindow("Glyphshow$Glyphshow004", "P1$WINDOW", Uses());
    third = DeclareWindow("NBERROR", "$WINDOW", Uses());
    for (Window* w : {a.get(), b.get(), third.get()}) {
      OpenWindow(w);
      FirstDisplay(w);
    }
  }));
  EXPECT_FALSE(IsWindowEnabled(a->hwnd));
  EXPECT_FALSE(IsWindowEnabled(b->hwnd));
  EXPECT_TRUE(IsWindowEnabled(third->hwnd));
  EXPECT_EQ(GetWindow(b->hwnd, GW_OWNER), a->hwnd);
  ASSERT_TRUE(thread.Run([&] { CloseWindow(child.get()); }));
  EXPECT_NE(a->hwnd, nullptr) << "closing an MDI child closes only itself";
  ASSERT_TRUE(thread.Run([&] { CloseWindow(a.get()); }));
  EXPECT_EQ(a->hwnd, nullptr);
  EXPECT_EQ(b->hwnd, nullptr);
  EXPECT_EQ(third->hwnd, nullptr);
  EXPECT_EQ(m_frame->modal.disable_count, 0);
  EXPECT_TRUE(IsWindowEnabled(m_frame->hwnd));
  ASSERT_TRUE(thread.Run([&] { child.reset(), over.reset(), a.reset(), b.reset(), third.reset(); }));
}

TEST_F(WindowOpen, ACloseRequestClosesAndDisposalUnregistersTheClass) {
  GuiThread thread;
  std::unique_ptr<Window> w;
  ASSERT_TRUE(thread.Run([&] {
    w = DeclareWindow("Glyphshow$Glyphshow003", "P1$WINDOW", Uses());
    OpenWindow(w.get());
  }));
  ASSERT_NE(w->hwnd, nullptr);
  const std::string cls = w->class_name;
  PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(thread.Run([] { PumpFor(100); }));
  EXPECT_EQ(w->hwnd, nullptr) << "WM_CLOSE runs CloseWindow";
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), cls.c_str(), &info));
  ASSERT_TRUE(thread.Run([&] { DisposeWindow(std::move(w)); }));
  EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), cls.c_str(), &info))
      << "each disposed window gives its class back";
}

TEST_F(WindowOpen, EqualColoursShareOneBrush) {
  // The calendar's grey lines and frames share one brush (a box's first colour is its line
  // colour), and the brushes go when the window closes.
  const int before = LiveBrushCount();
  auto w = DeclareWindow("NBUTIL", "P91$SCREEN", Uses());
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  std::map<std::int32_t, std::set<HBRUSH>> brushes;
  for (const auto& c : w->Controls())
    if (c->background) brushes[c->colours.background].insert(c->background);
  ASSERT_TRUE(brushes.count(0x808080));
  for (const auto& [colour, set] : brushes) EXPECT_EQ(set.size(), 1u) << std::hex << colour;
  EXPECT_EQ(LiveBrushCount(), before + static_cast<int>(brushes.size()));
  CloseWindow(w.get());
  EXPECT_EQ(LiveBrushCount(), before);
  // No colour is the null brush, never counted.
  EXPECT_EQ(AcquireBrush(-1), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(LiveBrushCount(), before);
}

// 0x80000000 is left out: with a negative divisor the system negates the operands in 32
// bits, where that value stays negative (1 * 0x7FFFFFFF / 0x80000000 gives 0 there, and
// 0x80000000 * 1 / -2 gives -0x40000000); the host table checks the rounded values.
TEST_F(WindowOpen, ControlsWithoutASizeAndControlsInContainers) {
  auto w = DeclareWindow("ENGINETEST", "W$SIZES");
  OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr) << ::testing::PrintToString(TakeReports());
  const WindowSnapshot s = Snapshot(w->hwnd);

  // The prompt takes the size of its text in its own font; the button's width its text's
  // plus margins, its height as given.
  const WindowSnapshot* prompt = s.FindId(0x4001);
  ASSERT_NE(prompt, nullptr);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, prompt->font);
  SIZE text{};
  GetTextExtentPoint32A(dc, "A prompt of its own size", 24, &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(prompt->logfont.lfHeight, -13);
  EXPECT_EQ(prompt->window_rect.right - prompt->window_rect.left, text.cx);
  EXPECT_EQ(prompt->window_rect.bottom - prompt->window_rect.top, text.cy);
  const WindowSnapshot* button = s.FindId(0x4002);
  ASSERT_NE(button, nullptr);
  EXPECT_GT(button->window_rect.right - button->window_rect.left, 0);
  EXPECT_EQ(button->window_rect.bottom - button->window_rect.top, w->ToPixelsY(14));

  // The first control of each chain starts a group; the group's child is the first of
  // its chain, and the control on the tab is a child of the tab window.
  EXPECT_TRUE(prompt->style & WS_GROUP);
  EXPECT_FALSE(button->style & WS_GROUP);
  const WindowSnapshot* in_group = s.FindId(0x4004);
  ASSERT_NE(in_group, nullptr);
  EXPECT_TRUE(in_group->style & WS_GROUP);
  EXPECT_TRUE(s.FindId(0x4003)->style & WS_VISIBLE) << "a BOXED group is visible";
  const WindowSnapshot* tab = s.FindId(0x4006);
  ASSERT_NE(tab, nullptr);
  // Created hidden and disabled; the sheet's first selection (once the window pumps)
  // shows and enables one page.
  EXPECT_EQ(tab->style, 0x42000000u | WS_GROUP | WS_DISABLED);
  const WindowSnapshot* on_tab = tab->FindId(0x4007);
  ASSERT_NE(on_tab, nullptr) << testing::Describe(s);
  EXPECT_TRUE(on_tab->style & WS_GROUP);
  POINT at{on_tab->window_rect.left, on_tab->window_rect.top};
  ScreenToClient(w->client_hwnd, &at);
  EXPECT_EQ(at.x, w->ToPixelsX(10));
  EXPECT_EQ(at.y, w->ToPixelsY(70));
  CloseWindow(w.get());

  // A window in pixels: the client is exactly the given size.
  auto p = DeclareWindow("ENGINETEST", "W$PIXELS");
  OpenWindow(p.get());
  ASSERT_NE(p->hwnd, nullptr);
  RECT client{};
  GetClientRect(p->hwnd, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  CloseWindow(p.get());
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(WindowOpen, WithThreadingOffMdiAndApplicationDeclarationsArePlainWindows) {
  core::win32::SetSingleThreadSwitch(true);
  auto child = DeclareMdiWindow("Glyphshow$Glyphshow002", "P1$WINDOW", Uses());
  auto frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  core::win32::SetSingleThreadSwitch(false);
  EXPECT_FALSE(child->IsMdiChild());
  EXPECT_FALSE(frame->IsFrame());
  OpenWindow(child.get());
  EXPECT_TRUE(TakeReports().empty()) << "no frame is needed";
  EXPECT_NE(child->hwnd, nullptr);
  CloseWindow(child.get());
}

// A thread that holds the description lock and sends to a window of a thread waiting for
// the lock must get its answer: the wait lets sent messages through.
TEST_F(WindowOpen, WaitingForTheDescriptionLockLetsSentMessagesThrough) {
  HWND target = CreateWindowExA(0, "Static", "target", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(target, nullptr);
  GuiThread thread;
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool answered = false;
  std::function<void()> job = [&] {
    ASSERT_NE(LoadWindowDescription("Glyphshow$Glyphshow003", "P1$WINDOW"), 0u);
    SetEvent(held);
    Sleep(100);  // the main thread is waiting for the lock by now
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    ReleaseWindowDescription();
  };
  HANDLE done = thread.RunAsync(job);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(held, 0) == WAIT_OBJECT_0; }));
  // No pumping here: only the lock's own wait can deliver the message.
  EXPECT_NE(LoadWindowDescription("Glyphshow$Glyphshow003", "P1$WINDOW"), 0u);
  ReleaseWindowDescription();
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }));
  EXPECT_TRUE(answered);
  CloseHandle(done);
  CloseHandle(held);
  DestroyWindow(target);
}

TEST(MulDivUnderWine, MatchesTheSystem) {
  const std::int32_t values[] = {0, 1, -1, 2, -2, 3, 7, -7, 13, 254, 1000, 65535, -65536,
                                 123456789, -987654321, 0x7FFFFFFF, -0x7FFFFFFF};
  for (std::int32_t a : values)
    for (std::int32_t b : values)
      for (std::int32_t c : values) {
        ASSERT_EQ(window::MulDiv(a, b, c), ::MulDiv(a, b, c)) << a << " " << b << " " << c;
      }
}

}  // namespace
}  // namespace tsl::window::win32
