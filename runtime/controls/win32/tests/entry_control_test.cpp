// Entries under Wine: characters typed into the native TslEdit windows go through the
// picture editor, and leaving an entry checks and stores its text, posting Accepted or
// Rejected with the code (recorded through the field-event poster).
#include "runtime/controls/win32/entry_control.h"

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;
using window::win32::testing::PumpFor;
using window::win32::testing::Watchdog;

using Posted = std::vector<std::tuple<int, FieldEvent, int>>;
Posted g_posted;
void Record(ControlObject& control, FieldEvent event, int parameter) {
  g_posted.emplace_back(control.feq, event, parameter);
}

HWND g_cancel = nullptr;
int CancelIsClose(HWND hwnd) { return hwnd == g_cancel ? 15 : 0; }

// The variables of W$ENTRIES, in declaration order.
struct Variables {
  int32_t date = 0;
  uint8_t count = 7;
  char upper[20];
  char name[20];
  char secret[20];
  char fixed[20];
  int32_t masked = 0;
  char right[10];
  char big[50];
  char single[8];
  int32_t level = 9;
  char answer[1] = {'N'};
};

std::string Padded(const char* s, size_t n) {
  std::string out(s);
  out.resize(n, ' ');
  return out;
}

std::string Text(HWND hwnd) {
  char buffer[256] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

class EntryControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window::win32::testing::StartGuiRuntime();
    StartControls();
  }
  void SetUp() override {
    std::memset(v.upper, ' ', sizeof v.upper);
    std::memset(v.name, ' ', sizeof v.name);
    std::memset(v.secret, ' ', sizeof v.secret);
    std::memcpy(v.fixed, Padded("Read only", 20).data(), 20);
    std::memset(v.right, ' ', sizeof v.right);
    std::memcpy(v.big, Padded("Line one", 50).data(), 50);
    std::memset(v.single, ' ', sizeof v.single);
    m_old_poster = SetFieldEventPoster(&Record);
    m_old_lookup = SetButtonStdLookup(&CancelIsClose);
    g_posted.clear();
    m_window = window::win32::DeclareWindow(
        "ENTRYTEST", "W$ENTRIES",
        {&v.date, &v.count, v.upper, v.name, v.secret, v.fixed, &v.masked, v.right, v.big,
         v.single, &v.level, v.answer});
    window::win32::OpenWindow(m_window.get());
    ASSERT_NE(m_window->hwnd, nullptr);
    g_cancel = Control(10);
    ShowWindow(m_window->hwnd, SW_SHOW);
    SetForegroundWindow(m_window->hwnd);
    PumpFor(50);
  }
  void TearDown() override {
    window::win32::CloseWindow(m_window.get());
    SetFieldEventPoster(m_old_poster);
    SetButtonStdLookup(m_old_lookup);
  }

  HWND Control(int feq) const {
    const ControlObject* c = m_window->ControlByFeq(feq);
    return c ? c->hwnd : nullptr;
  }
  // Focus on the entry, everything selected, then the characters as WM_CHAR.
  void TypeInto(int feq, const std::string& keys) {
    const HWND edit = Control(feq);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    for (char c : keys) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  // The focus moves to the OK button (or Cancel); posted messages are then handled.
  void Leave(int to_feq = 9) {
    SetFocus(Control(to_feq));
    PumpFor(50);
  }

  Variables v;
  std::unique_ptr<window::win32::Window> m_window;
  FieldEventPoster m_old_poster = nullptr;
  ButtonStdLookup m_old_lookup = nullptr;
  Watchdog m_watchdog{"EntryControl test", 60000};
};

TEST_F(EntryControl, DateTypedShortIsStoredAndShownThroughItsPicture) {
  EXPECT_EQ(Text(Control(1)), "  /  /    ");  // a zero date as the picture shows it
  TypeInto(1, "2/29/24");
  EXPECT_EQ(Text(Control(1)), "2/29/24");
  Leave();
  EXPECT_EQ(v.date, 81512);
  EXPECT_EQ(Text(Control(1)), " 2/29/2024");
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kAccepted, 0}}));
}

TEST_F(EntryControl, RejectionKeepsTextFocusAndVariable) {
  EXPECT_EQ(Text(Control(2)), "  7");
  TypeInto(2, "1x");
  Leave();
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kRejected, 1}}));
  EXPECT_EQ(GetFocus(), Control(2));
  EXPECT_EQ(Text(Control(2)), "1x");
  EXPECT_EQ(v.count, 7);
  EXPECT_EQ(EntryCoreOf(Control(2))->reject_code(), RejectCode::kBadCharacter);

  g_posted.clear();
  TypeInto(2, "300");  // more than a BYTE holds
  Leave();
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kRejected, 2}}));
  EXPECT_EQ(v.count, 7);

  g_posted.clear();
  TypeInto(2, "200");
  Leave();
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kAccepted, 0}}));
  EXPECT_EQ(v.count, 200);
}

TEST_F(EntryControl, CloseButtonLeavesARejectedEntryWithoutCheck) {
  TypeInto(2, "1x");
  Leave(10);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(GetFocus(), Control(10));
  EXPECT_EQ(v.count, 7);
}

TEST_F(EntryControl, TypingRulesOfTheFlags) {
  TypeInto(3, "abc");
  EXPECT_EQ(Text(Control(3)), "ABC");
  TypeInto(4, "o'neil smith");
  EXPECT_EQ(Text(Control(4)), "O'neil Smith");
  TypeInto(6, "xyz");
  EXPECT_EQ(Text(Control(6)), "Read only");
  Leave();
  EXPECT_EQ(std::string(v.upper, 20), Padded("ABC", 20));
  EXPECT_EQ(std::string(v.name, 20), Padded("O'neil Smith", 20));
  EXPECT_EQ(std::string(v.fixed, 20), Padded("Read only", 20));
  EXPECT_TRUE(GetWindowLongA(Control(8), GWL_STYLE) & ES_RIGHT);
}

TEST_F(EntryControl, PasswordShowsStarsAndKeepsTheClipboard) {
  const HWND secret = Control(5);
  EXPECT_EQ(SendMessageA(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  TypeInto(5, "hunter2");
  ASSERT_TRUE(OpenClipboard(m_window->hwnd));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 7);
  std::memcpy(GlobalLock(block), "before", 7);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  SendMessageA(secret, EM_SETSEL, 0, -1);
  SendMessageA(secret, WM_CHAR, 3, 1);  // Ctrl+C
  SendMessageA(secret, WM_COPY, 0, 0);
  SendMessageA(secret, WM_CUT, 0, 0);
  std::string clip;
  ASSERT_TRUE(OpenClipboard(m_window->hwnd));
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    clip = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  EXPECT_EQ(clip, "before");
  EXPECT_EQ(Text(secret), "hunter2");
  Leave();
  EXPECT_EQ(std::string(v.secret, 20), Padded("hunter2", 20));
}

TEST_F(EntryControl, MaskedDateIsTypedCellByCell) {
  const HWND masked = Control(7);
  EXPECT_EQ(Text(masked), "  /  /    ");
  EditCore* core = EntryCoreOf(masked);
  ASSERT_NE(core, nullptr);
  EXPECT_TRUE(core->overwrite());
  SetFocus(masked);
  SendMessageA(masked, EM_SETSEL, 0, 0);
  for (char c : std::string("02x292024")) SendMessageA(masked, WM_CHAR, c, 1);
  EXPECT_EQ(Text(masked), "02/29/2024");
  SendMessageA(masked, WM_KEYDOWN, VK_INSERT, 1);
  EXPECT_TRUE(core->overwrite());  // the mode changes on release
  SendMessageA(masked, WM_KEYUP, VK_INSERT, 0xC0000001);
  EXPECT_FALSE(core->overwrite());
  Leave();
  EXPECT_EQ(v.masked, 81512);
  EXPECT_EQ(g_posted, (Posted{{7, FieldEvent::kAccepted, 0}}));
}

// TEXT: the multi-line form keeps its line breaks and is limited to the variable; the
// single-line form follows the entry rules (UPR) within the variable's size.
TEST_F(EntryControl, TextControlsStoreWhatWasTyped) {
  const HWND big = Control(11);
  EXPECT_EQ(Text(big), "Line one");
  EXPECT_EQ(SendMessageA(big, EM_GETLIMITTEXT, 0, 0), 50);
  EXPECT_TRUE(GetWindowLongA(big, GWL_STYLE) & ES_MULTILINE);
  SetFocus(big);
  SendMessageA(big, EM_SETSEL, 8, 8);
  for (char c : std::string("!\rTwo")) SendMessageA(big, WM_CHAR, static_cast<unsigned char>(c), 1);
  Leave();
  EXPECT_EQ(std::string(v.big, 50), Padded("Line one!\r\nTwo", 50));
  EXPECT_EQ(g_posted, (Posted{{11, FieldEvent::kAccepted, 0}}));

  const HWND single = Control(12);
  EXPECT_FALSE(GetWindowLongA(single, GWL_STYLE) & ES_MULTILINE);
  TypeInto(12, "abcdefghij");
  EXPECT_EQ(Text(single), "ABCDEFGH");
  Leave();
  EXPECT_EQ(std::string(v.single, 8), "ABCDEFGH");
}

// SPIN by keys: held at the upper bound, NewSelection only on a change; over fixed items
// the variable receives the values.
TEST_F(EntryControl, SpinStepsByKeys) {
  const HWND level = Control(13);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Text(level), "  9");
  SetFocus(level);
  SendMessageA(level, WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(v.level, 10);
  EXPECT_EQ(Text(level), " 10");
  SendMessageA(level, WM_KEYDOWN, VK_UP, 1);
  SendMessageA(level, WM_KEYDOWN, VK_DOWN, 2);  // a repeat count of two
  EXPECT_EQ(v.level, 4);
  EXPECT_EQ(g_posted, (Posted{{13, FieldEvent::kNewSelection, 0}, {13, FieldEvent::kNewSelection, 0}}));

  g_posted.clear();
  const HWND answer = Control(14);
  SetFocus(answer);
  SendMessageA(answer, WM_KEYDOWN, VK_UP, 1);  // towards the first item
  EXPECT_EQ(v.answer[0], 'Y');
  SendMessageA(answer, WM_KEYDOWN, VK_UP, 1);
  SendMessageA(answer, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(v.answer[0], 'N');
  EXPECT_EQ(g_posted.size(), 2u);
}

// A real mouse press at a screen point of `hwnd`'s window, given in client coordinates
// (the step buttons lie right of the client area); `up` false leaves the button held.
void MouseAt(HWND hwnd, POINT client, DWORD flags) {
  ClientToScreen(hwnd, &client);
  window::win32::testing::MouseInput(client, flags);
}

// The middle of a SPIN's up (or down) step button, in its client coordinates.
POINT StepButton(HWND spin, bool up) {
  RECT client{};
  GetClientRect(spin, &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  return POINT{client.right + width / 2, up ? client.bottom / 4 : client.bottom * 3 / 4};
}

// SPIN by its step buttons, pressed with the mouse: the press takes the focus and steps
// once, a held button repeats after its delay and then at its interval, and only changes
// post NewSelection.
TEST_F(EntryControl, SpinStepButtonsClickedAndHeld) {
  const HWND level = Control(13);
  SetFocus(Control(9));
  RECT client{}, window{};
  GetClientRect(level, &client);
  GetWindowRect(level, &window);
  EXPECT_LT(client.right, window.right - window.left - GetSystemMetrics(SM_CXVSCROLL) + 1);

  const POINT up = StepButton(level, true);
  MouseAt(level, up, MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(window::win32::testing::PumpUntil([&] { return v.level == 10; }, 3000));
  EXPECT_EQ(GetFocus(), level);
  MouseAt(level, up, MOUSEEVENTF_LEFTUP);
  PumpFor(50);
  MouseAt(level, up, MOUSEEVENTF_LEFTDOWN);  // at the upper bound: nothing
  MouseAt(level, up, MOUSEEVENTF_LEFTUP);
  PumpFor(100);
  EXPECT_EQ(v.level, 10);
  EXPECT_EQ(Text(level), " 10");
  EXPECT_EQ(g_posted, (Posted{{13, FieldEvent::kNewSelection, 0}}));

  g_posted.clear();
  const POINT down = StepButton(level, false);
  MouseAt(level, down, MOUSEEVENTF_LEFTDOWN);
  PumpFor(150);  // within the delay: one step
  EXPECT_EQ(v.level, 7);
  // 10 -> 7 at the press, then 4, 1 and 0 by repeats; held at the lower bound after that.
  EXPECT_TRUE(window::win32::testing::PumpUntil([&] { return v.level == 0; }, 3000));
  PumpFor(200);
  MouseAt(level, down, MOUSEEVENTF_LEFTUP);
  PumpFor(50);
  EXPECT_EQ(Text(level), "  0");
  EXPECT_EQ(g_posted, (Posted(4, {13, FieldEvent::kNewSelection, 0})));

  // Released: no more repeats.
  v.level = 5;
  PumpFor(200);
  EXPECT_EQ(v.level, 5);

  // Pressed while another entry holds a text it rejects: that entry keeps the focus and
  // the SPIN does not step.
  g_posted.clear();
  TypeInto(2, "1x");
  MouseAt(level, up, MOUSEEVENTF_LEFTDOWN);
  MouseAt(level, up, MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(window::win32::testing::PumpUntil([&] { return !g_posted.empty(); }, 3000));
  PumpFor(100);
  EXPECT_EQ(GetFocus(), Control(2));
  EXPECT_EQ(v.level, 5);
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kRejected, 1}}));
}

// A SPIN over a queue steps through its records' first field, read at each step: a
// record the program adds counts at once.
TEST_F(EntryControl, SpinStepsThroughAQueue) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "NAME", core::FieldShape().Size(8));
  const std::vector<uint8_t> layout = b.Build();
  core::Queue* queue = core::QueueNew(layout.data());
  ASSERT_NE(queue, nullptr);
  auto add = [queue](const char* name) {
    uint8_t* buffer = core::QueueBuffer(queue);
    std::memset(buffer, ' ', 8);
    std::memcpy(buffer, name, std::strlen(name));
    core::QueueAdd(queue);
  };
  add("Red");
  add("Green");
  char colour[8];
  std::memcpy(colour, "Green   ", 8);
  auto w = window::win32::DeclareWindow("ENTRYTEST", "W$SPINQ", {colour, &queue});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  const HWND spin = w->ControlByFeq(1)->hwnd;
  SetFocus(spin);
  SendMessageA(spin, WM_KEYDOWN, VK_UP, 1);  // towards the first record
  EXPECT_EQ(std::string(colour, 8), "Red     ");
  EXPECT_EQ(Text(spin), "Red");
  add("Blue");
  SendMessageA(spin, WM_KEYDOWN, VK_DOWN, 2);
  EXPECT_EQ(std::string(colour, 8), "Blue    ");
  SendMessageA(spin, WM_KEYDOWN, VK_DOWN, 1);  // held at the last record
  EXPECT_EQ(g_posted, (Posted{{1, FieldEvent::kNewSelection, 0}, {1, FieldEvent::kNewSelection, 0}}));
  window::win32::CloseWindow(w.get());
  core::QueueDispose(queue);
}

// Through the engine's own poster the events reach the window's ACCEPT loop, for their
// controls; a changed variable is shown again at the next refresh.
TEST_F(EntryControl, EventsReachTheLoopAndRefreshShowsChangedVariables) {
  SetFieldEventPoster(m_old_poster);
  TypeInto(1, "2/29/24");
  Leave();
  TypeInto(2, "1x");
  Leave();
  window::win32::Post(1023);
  std::vector<std::string> seen;
  window::win32::Accept([&seen] {
    const std::uint32_t e = window::win32::Event();
    seen.push_back(std::to_string(e) + "/" + std::to_string(window::win32::Field()));
    return e == 1023 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  const auto at = [&seen](const std::string& s) {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == s) return int(i);
    return -1;
  };
  ASSERT_GE(at("1/1"), 0) << ::testing::PrintToString(seen);
  ASSERT_GE(at("26/2"), 0) << ::testing::PrintToString(seen);
  EXPECT_LT(at("1/1"), at("26/2"));

  std::memcpy(v.upper, Padded("CHANGED", 20).data(), 20);
  window::win32::Display();
  EXPECT_EQ(Text(Control(3)), "CHANGED");
  EXPECT_EQ(Text(Control(2)), "1x");  // being corrected: the user's text stays
}

// Leaving an entry by Tab or by a click on another entry, through the loop: a text that
// does not check keeps the focus and no Selecting or Selected is made for the control the
// user aimed at. A good text is accepted before the move is announced (Selecting is
// delivered at once, so it comes before the queued Accepted).
TEST_F(EntryControl, MoveIsAnnouncedOnlyWhenTheEntryLetsGo) {
  SetFieldEventPoster(m_old_poster);
  // The loop's first pass puts the focus on the window's first control; done before typing.
  window::win32::Post(1023);
  window::win32::Accept([] {
    return window::win32::Event() == 1023 ? window::kOutcomeBreak : window::kOutcomeNormal;
  });
  struct Case {
    bool click;
    const char* typed;
    std::vector<std::string> events;  // Accepted, Rejected, Selected, Selecting for 2 and 3
    int focus;
  } cases[] = {
      {false, "1x", {"26/2"}, 2},
      {true, "1x", {"26/2"}, 2},
      {false, "5", {"258/3", "1/2", "257/3"}, 3},
      {true, "6", {"258/3", "1/2", "257/3"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.click ? "click " : "tab ") + c.typed);
    TypeInto(2, c.typed);
    window::win32::Post(1022);
    std::vector<std::string> seen;
    window::win32::Accept([&] {
      const std::uint32_t e = window::win32::Event();
      const std::int32_t f = window::win32::Field();
      if (e == 1022) {
        const HWND edit = Control(2);
        if (c.click) {
          PostMessageA(Control(3), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
          PostMessageA(Control(3), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        } else {
          PostMessageA(edit, WM_KEYDOWN, VK_TAB, 1);
          PostMessageA(edit, WM_KEYUP, VK_TAB, 0xC0000001);
        }
        // The timer comes once every posted message and the events they made are handled.
        window::win32::SetWindowTimer(*m_window, 20);
      } else if (e == 523) {
        window::win32::SetWindowTimer(*m_window, 0);
        return window::kOutcomeBreak;
      } else if ((e == 1 || e == 26 || e == 257 || e == 258) && (f == 2 || f == 3)) {
        seen.push_back(std::to_string(e) + "/" + std::to_string(f));
      }
      return window::kOutcomeNormal;
    });
    PumpFor(50);  // a refocus the entry may have posted
    EXPECT_EQ(seen, c.events);
    EXPECT_EQ(GetFocus(), Control(c.focus));
    EXPECT_EQ(Text(Control(2)), c.focus == 2 ? c.typed : std::string("  ") + c.typed);
  }
  EXPECT_EQ(v.count, 6);
}

std::string GetProperty(ControlObject& c, std::int32_t code) {
  window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  if (!h.get || !h.get(c, call)) return "<none>";
  return core::PopString();
}
bool SetProperty(ControlObject& c, std::int32_t code, std::string_view value) {
  window::PropertyCall call{window::PropertyForm::kPlain, code, 0, {}};
  const auto h = window::win32::KindPropertiesOf(c.kind).kind_class;
  return h.set && h.set(c, call, value);
}

std::pair<int, int> NativeSelection(HWND hwnd) {
  DWORD start = 0, end = 0;
  SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {int(start), int(end)};
}

// SelStart (31887) is the first selected character from 1, SelEnd (31888) the last; either
// can be set first, positions clamp to the text, and typing replaces what they selected.
TEST_F(EntryControl, SelectionPropertiesCountCharactersFromOne) {
  for (int feq : {3, 11, 12}) {
    SCOPED_TRACE(feq);
    ControlObject& c = *m_window->ControlByFeq(feq);
    TypeInto(feq, "abcdef");  // caret after the sixth character
    struct Step {
      std::int32_t code;
      const char* value;
      std::pair<int, int> native;  // 0-based start, end after
      const char* sel_start;
      const char* sel_end;
    } steps[] = {
        {31887, "3", {2, 6}, "3", "6"},   // the end stays
        {31888, "4", {2, 4}, "3", "4"},   // characters 3 and 4
        {31888, "1", {2, 2}, "3", "2"},   // before the start: nothing selected
        {31887, "99", {6, 6}, "7", "6"},  // past the text: after its last character
        {31887, "0", {0, 6}, "1", "6"},
        {31888, "2", {0, 2}, "1", "2"},   // SelEnd first, then SelStart
        {31887, "2", {1, 2}, "2", "2"},
    };
    for (const Step& st : steps) {
      SCOPED_TRACE(std::to_string(st.code) + "=" + st.value);
      EXPECT_TRUE(SetProperty(c, st.code, st.value));
      EXPECT_EQ(NativeSelection(c.hwnd), st.native);
      EXPECT_EQ(GetProperty(c, 31887), st.sel_start);
      EXPECT_EQ(GetProperty(c, 31888), st.sel_end);
    }
    SetProperty(c, 31888, "3");  // characters 2 and 3
    SendMessageA(c.hwnd, WM_CHAR, 'x', 1);
    EXPECT_EQ(Text(c.hwnd), feq == 11 ? "axdef" : "AXDEF");
  }
  // A SPIN's entry part answers them too.
  ControlObject& spin = *m_window->ControlByFeq(13);
  TypeInto(13, "123");
  EXPECT_TRUE(SetProperty(spin, 31887, "2"));
  EXPECT_EQ(NativeSelection(spin.hwnd), std::make_pair(1, 3));
  EXPECT_EQ(GetProperty(spin, 31888), "3");
}

// SELECT with a selection moves the focus and selects characters start..end from 1, in
// entries and SPINs alike; refused by an entry that keeps the focus, it selects nothing.
TEST_F(EntryControl, SelectSetsTheSelectionOnlyWhenTheFocusMoves) {
  TypeInto(3, "abcdef");
  SetFocus(Control(1));
  PumpFor(30);
  window::win32::Select(3, 2, 3);
  EXPECT_EQ(GetFocus(), Control(3));
  EXPECT_EQ(NativeSelection(Control(3)), std::make_pair(1, 3));
  window::win32::Select(13, 1, 2);
  EXPECT_EQ(GetFocus(), Control(13));
  EXPECT_EQ(NativeSelection(Control(13)), std::make_pair(0, 2));

  TypeInto(2, "1x");
  SendMessageA(Control(3), EM_SETSEL, 0, 0);
  g_posted.clear();
  window::win32::Select(3, 2, 3);
  PumpFor(50);
  EXPECT_EQ(GetFocus(), Control(2));
  EXPECT_EQ(NativeSelection(Control(3)), std::make_pair(0, 0));
  EXPECT_EQ(g_posted, (Posted{{2, FieldEvent::kRejected, 1}}));
}

// The looks of "Entry & Text Control": a TRN entry's text stands on the background of the
// window instead of the edit's white, a FLAT one (transparent too) is framed by a plain
// line in the shadow colour instead of the edit's dark frame.
TEST(EntryLooks, TransparentAndFlatEntries) {
  window::win32::testing::StartGuiRuntime();
  StartControls();
  char texts[4][20];
  std::memset(texts, 'x', sizeof texts);
  auto w = window::win32::DeclareWindow("ENTRYTEST", "W$LOOKS",
                                        {texts[0], texts[1], texts[2], texts[3]});
  window::win32::OpenWindow(w.get());
  ASSERT_NE(w->hwnd, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    int feq;
    bool transparent;
    bool flat;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feq);
    const HWND entry = w->ControlByFeq(c.feq)->hwnd;
    SetBkColor(dc, RGB(1, 2, 3));
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageA(GetParent(entry), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(entry)));
    LOGBRUSH lb{};
    ASSERT_TRUE(brush && GetObjectA(brush, sizeof lb, &lb));
    const COLORREF behind = GetSysColor(c.transparent ? COLOR_BTNFACE : COLOR_WINDOW);
    EXPECT_EQ(lb.lbColor, behind);
    EXPECT_EQ(GetBkColor(dc), behind);

    // The frame as printed: its left edge, half-way down. (None of the looks has a
    // non-client border: the system edit draws its own frame in the client area.)
    RECT r{};
    GetClientRect(entry, &r);
    HDC screen = GetDC(nullptr);
    HDC print = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(print, bitmap);
    SendMessageA(entry, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(print), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF edge = GetPixel(print, 0, (r.bottom - r.top) / 2);
    SelectObject(print, old);
    DeleteObject(bitmap);
    DeleteDC(print);
    // The default frame is the edit's own, in another colour; no look leaves the edge bare.
    EXPECT_EQ(edge == GetSysColor(COLOR_BTNSHADOW), c.flat) << std::hex << edge;
    EXPECT_NE(edge, behind) << std::hex << edge;
  }
  DeleteDC(dc);
  window::win32::CloseWindow(w.get());
}

}  // namespace
}  // namespace tsl::controls::win32
