// The edit core: modes and limits, typing rules, keys, in-place editing over a date and a
// pattern, and the accept cycle (focus target -> text, variable, events, code).
#include "runtime/controls/edit_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"

namespace tsl::controls {
namespace {

// A variable holding its value as text; with a range it refuses numbers outside it, as
// a BYTE or SHORT variable would.
class TestVariable : public EditVariable {
 public:
  // The range check only applies when `low` is below `high`, so the default 0, 0 accepts any text.
  explicit TestVariable(std::string value, double low = 0, double high = 0)
      : value(std::move(value)), m_low(low), m_high(high) {}
  std::string Read() const override { return value; }
  bool Write(std::string_view v) override {
    if (m_low < m_high) {
      // strtod reads non-numeric text as 0, which lies inside the -1000 to 255 range the numeric
      // cases use, so such text still passes this check.
      const double x = std::strtod(std::string(v).c_str(), nullptr);
      if (x < m_low || x > m_high) return false;
    }
    // `writes` counts successful stores only; a refused value leaves both `value` and the count
    // unchanged.
    value = std::string(v);
    ++writes;
    return true;
  }
  std::string value;
  int writes = 0;

 private:
  double m_low, m_high;
};

class EventLog : public FieldEventSink {
 public:
  // Events are kept in the order posted, each with its parameter, so a test can compare the whole
  // sequence.
  void Post(FieldEvent event, int parameter) override { posted.emplace_back(event, parameter); }
  std::vector<std::pair<FieldEvent, int>> posted;
};

using Posted = std::vector<std::pair<FieldEvent, int>>;

class EditCoreTest : public ::testing::Test {
 protected:
  // Default locale data and a fixed current date make date and time readings the same on every
  // run; TearDown resets the date.
  void SetUp() override {
    format::InstallLocaleForTesting(format::LocaleData());
    format::SetCurrentDateForTesting(2024, 6, 1);
  }
  void TearDown() override { format::SetCurrentDateForTesting(0, 0, 0); }

  // Every character goes through Char with the same Shift state, as if typed one by one.
  static void Type(EditCore& core, std::string_view keys, bool shift = false) {
    for (char c : keys) core.Char(c, shift);
  }
  // An end of -1 extends the selection to the end of the text, so a following backspace clears it
  // all.
  static void SelectAll(EditCore& core) { core.SetSelection(0, -1); }

  EventLog events;
};

TEST_F(EditCoreTest, ModesAndTextLimitFromPictureAndFlags) {
  struct Case {
    const char* picture;
    uint8_t flags;
    bool mask;
    bool system_hide;
    bool overwrite;
    bool in_place;
    int limit;
    // 0 leaves the control's own limit unset, so the limit comes from the picture or the default.
    int own_limit = 0;
  } cases[] = {
      {"@s200", 0, false, false, false, false, 200},
      {"@s200", kEntryOvr, false, false, true, false, 200},
      {"", 0, false, false, false, false, kDefaultTextLimit},
      {"@N10.2", 0, true, false, false, false, 10},  // numbers are never edited in place
      {"@D2", 0, false, false, true, false, 10},     // fixed layout: overwrite
      {"@D2", kEntryIns, false, false, false, false, 10},
      {"@D2", 0, true, false, true, true, 10},
      {"@D2", kEntryIns, true, false, false, true, 10},
      {"@D2", 0, true, true, true, false, 10},  // SYSTEM Hide turns in-place editing off
      {"@P###-##P", kEntryOvr, true, false, true, true, 6},
      {"", 0, false, false, false, false, 500, 500},     // the control's own limit
      {"@s20", 0, false, false, false, false, 20, 500},  // the picture's comes first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EditOptions options;
    options.flags = c.flags;
    options.mask = c.mask;
    options.system_hide = c.system_hide;
    options.text_limit = c.own_limit;
    // Without a variable or an event sink, only the modes and the limit that SetPicture derives
    // are checked.
    EditCore core(options, nullptr, nullptr);
    core.SetPicture(c.picture);
    EXPECT_EQ(core.overwrite(), c.overwrite);
    EXPECT_EQ(core.in_place(), c.in_place);
    EXPECT_EQ(core.text_limit(), c.limit);
  }
}

TEST_F(EditCoreTest, TypingRulesTransformCharacters) {
  struct Case {
    uint8_t flags;
    const char* typed;
    bool shift;
    const char* text;
  } cases[] = {
      {kEntryUpr, "abc de", false, "ABC DE"},
      {kEntryCap, "o'neil smith", false, "O'neil Smith"},
      {kEntryCap, "ann-marie lee", false, "Ann-Marie Lee"},
      {kEntryCap, "abc", true, "abc"},  // Shift held: CAP leaves the letters alone
      {kEntryReadOnly, "abc", false, ""},
      {0, "a\x01" "b", false, "ab"},  // other control characters are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EditOptions options;
    options.flags = c.flags;
    TestVariable var("");
    EditCore core(options, &var, &events);
    core.SetPicture("@s20");
    Type(core, c.typed, c.shift);
    EXPECT_EQ(core.text(), c.text);
  }
}

// Code 0xE9 lies outside 0x20 to 0x7E and is replaced by the font's default character '_'; @s4
// then caps the text at four characters, so 'd' is dropped and a further 'x' is reported as
// ignored.
TEST_F(EditCoreTest, FontDefaultCharacterAndTextLimit) {
  EditOptions options;
  options.font = FontRange{0x20, 0x7E, '_'};
  EditCore core(options, nullptr, nullptr);
  core.SetPicture("@s4");
  EXPECT_EQ(core.Char('a', false), EditResult::kHandled);
  core.Char(char(0xE9), false);
  Type(core, "bcd");  // the fifth character does not fit
  EXPECT_EQ(core.text(), "a_bc");
  EXPECT_EQ(core.Char('x', false), EditResult::kIgnored);
}

// With the password flag, codes 3, 22 and 24 are refused while 26 still goes to the native
// control; read-only refuses only 22; Tab goes to the dialog unless leave_on_keys makes Tab and
// Enter leave the field.
TEST_F(EditCoreTest, ControlKeysByPasswordReadOnlyAndSkip) {
  struct Case {
    uint8_t flags;
    bool leave_on_keys;
    char ch;
    EditResult result;
  } cases[] = {
      {kEntryPassword, false, 3, EditResult::kIgnored},
      {kEntryPassword, false, 22, EditResult::kIgnored},
      {kEntryPassword, false, 24, EditResult::kIgnored},
      {0, false, 3, EditResult::kNative},
      {0, false, 22, EditResult::kNative},
      {kEntryReadOnly, false, 3, EditResult::kNative},
      {kEntryReadOnly, false, 22, EditResult::kIgnored},
      {kEntryPassword, false, 26, EditResult::kNative},
      {0, false, '\t', EditResult::kDialog},
      {0, true, '\t', EditResult::kLeave},
      {0, true, '\r', EditResult::kLeave},
      {0, false, 27, EditResult::kDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ch));
    EditOptions options;
    options.flags = c.flags;
    options.leave_on_keys = c.leave_on_keys;
    EditCore core(options, nullptr, nullptr);
    EXPECT_EQ(core.Char(c.ch, false), c.result);
  }
}

// text() holds the real value while shown_text() shows one star per character; Copy yields nothing
// and Paste is refused, so the value cannot leave or be replaced through the clipboard.
TEST_F(EditCoreTest, PasswordShowsStarsAndRefusesClipboard) {
  EditOptions options;
  options.flags = kEntryPassword;
  TestVariable var("secret");
  EditCore core(options, &var, &events);
  core.SetPicture("@s20");
  EXPECT_EQ(core.text(), "secret");
  EXPECT_EQ(core.shown_text(), "******");
  SelectAll(core);
  EXPECT_EQ(core.Copy(), "");
  EXPECT_EQ(core.Paste("xyz"), EditResult::kIgnored);
  EXPECT_EQ(core.text(), "secret");
}

TEST_F(EditCoreTest, KeysMoveCaretExtendSelectionAndToggleInsert) {
  TestVariable var("hello");
  EditCore core(EditOptions{}, &var, &events);
  core.SetPicture("@s20");
  core.KeyDown(EditKey::kEnd, false);
  EXPECT_EQ(core.caret(), 5);
  // Two Shift+Left presses from the caret at 5 extend the selection back to 3, covering "lo".
  core.KeyDown(EditKey::kLeft, true);
  core.KeyDown(EditKey::kLeft, true);
  EXPECT_EQ(core.sel_start(), 3);
  EXPECT_EQ(core.sel_end(), 5);
  EXPECT_EQ(core.Copy(), "lo");
  core.Char('p', false);  // replaces the selection
  EXPECT_EQ(core.text(), "help");
  core.KeyDown(EditKey::kHome, false);
  core.KeyDown(EditKey::kDelete, false);
  EXPECT_EQ(core.text(), "elp");

  EXPECT_FALSE(core.overwrite());
  EXPECT_EQ(core.KeyDown(EditKey::kInsert, false), EditResult::kIgnored);
  EXPECT_FALSE(core.overwrite());  // not before the key is released
  core.KeyUp(EditKey::kInsert);
  EXPECT_TRUE(core.overwrite());
  // In overwrite mode at position 0, 'y' replaces 'e' and the caret moves to 1, so the backspace
  // removes that 'y'.
  core.Char('y', false);
  EXPECT_EQ(core.text(), "ylp");
  core.Char(8, false);
  EXPECT_EQ(core.text(), "lp");
}

TEST_F(EditCoreTest, InPlaceEditingOverADateSkipsSeparators) {
  EditOptions options;
  options.mask = true;
  TestVariable var("0");
  EditCore core(options, &var, &events);
  core.SetPicture("@D2");
  // A zero date shows as blank digit cells around the fixed slashes, and the fixed layout starts
  // in overwrite.
  EXPECT_EQ(core.text(), "  /  /    ");
  EXPECT_TRUE(core.overwrite());
  Type(core, "0229x2024");  // the letter is refused by its cell
  EXPECT_EQ(core.text(), "02/29/2024");
  EXPECT_EQ(core.caret(), 10);
  core.Char(8, false);  // back over the last digit
  core.Char(8, false);
  EXPECT_EQ(core.text(), "02/29/20  ");
  core.KeyDown(EditKey::kHome, false);
  // Home puts the caret at 0 and the first Right moves it to 1; the second Right passes the slash
  // at 2 and lands on 3.
  core.KeyDown(EditKey::kRight, false);
  core.KeyDown(EditKey::kRight, false);
  EXPECT_EQ(core.caret(), 3);  // over the separator
  EXPECT_EQ(core.LoseFocus({}), RejectCode::kNone);
  EXPECT_EQ(var.value, "80051");  // 2/29/2020: two year digits read in the century window
}

TEST_F(EditCoreTest, InPlaceInsertionMovesOnlyEditableCells) {
  EditOptions options;
  options.mask = true;
  options.flags = kEntryIns;
  TestVariable var("123456789");
  EditCore core(options, &var, &events);
  core.SetPicture("@P###-##-####P");
  // The nine digits fill the digit cells of the pattern, with the dashes supplied by the pattern.
  EXPECT_EQ(core.text(), "123-45-6789");
  EXPECT_FALSE(core.overwrite());
  core.SetSelection(2, 2);
  core.Char('0', false);
  // Inserting at cell 2 shifts the later digits one editable cell to the right across the fixed
  // dashes, and the last digit, 9, falls off the end.
  EXPECT_EQ(core.text(), "120-34-5678");
  EXPECT_EQ(core.caret(), 4);  // the next editable cell, past the dash
  EXPECT_EQ(core.Char('-', false), EditResult::kIgnored);
  core.KeyDown(EditKey::kDelete, false);
  EXPECT_EQ(core.text(), "120-04-5678");
}

// `target` is the focus target handed to LoseFocus; the button ids 15 and 6 skip the check while
// id 1 does not, and an engine that is closing skips it as well.
TEST_F(EditCoreTest, AcceptCycleByFocusTarget) {
  struct Case {
    const char* name;
    const char* picture;
    const char* initial;
    const char* typed;  // replaces the whole text; null: nothing typed
    FocusTarget target;
    RejectCode code;
    Posted posted;
    const char* text_after;
    const char* variable_after;
  } cases[] = {
      {"date re-formats", "@D2", "0", "2/29/24", {}, RejectCode::kNone,
       {{FieldEvent::kAccepted, 0}}, " 2/29/2024", "81512"},
      {"number typed free-form", "@N10.2", "0", "7.5", {}, RejectCode::kNone,
       {{FieldEvent::kAccepted, 0}}, "      7.50", "7.5"},
      {"letter among digits", "@N10.2", "5", "1x2", {}, RejectCode::kBadCharacter,
       {{FieldEvent::kRejected, 1}}, "1x2", "5"},
      {"value the variable refuses", "@N10.2", "5", "300", {}, RejectCode::kValueRefused,
       {{FieldEvent::kRejected, 2}}, "300", "5"},
      {"unreadable time", "@T1", "1", "25:00", {}, RejectCode::kUnreadableDate,
       {{FieldEvent::kRejected, 4}}, "25:00", "1"},
      {"Cancel button skips the check", "@N10.2", "5", "1x2", {false, true, 15},
       RejectCode::kNone, {}, "1x2", "5"},
      {"Help button skips the check", "@N10.2", "5", "1x2", {false, true, 6},
       RejectCode::kNone, {}, "1x2", "5"},
      {"other button checks", "@N10.2", "5", "1x2", {false, true, 1},
       RejectCode::kBadCharacter, {{FieldEvent::kRejected, 1}}, "1x2", "5"},
      {"engine closing skips", "@N10.2", "5", "1x2", {true, false, 0}, RejectCode::kNone,
       {}, "1x2", "5"},
      {"unmodified: nothing", "@N10.2", "5", nullptr, {}, RejectCode::kNone, {},
       "      5.00", "5"},
      {"empty number is zero", "@N10.2", "5", "", {}, RejectCode::kNone,
       {{FieldEvent::kAccepted, 0}}, "      0.00", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.posted.clear();
    // A SHORT-like range for the numeric cases; dates and times go unchecked.
    const bool ranged = std::string(c.picture) == "@N10.2";
    TestVariable var(c.initial, ranged ? -1000 : 0, ranged ? 255 : 0);
    EditCore core(EditOptions{}, &var, &events);
    core.SetPicture(c.picture);
    // Select-all and a backspace empty the field first, so the typed text replaces it whole; with
    // no typing the field stays unmodified, so losing the focus writes nothing and posts nothing.
    if (c.typed) {
      SelectAll(core);
      core.Char(8, false);
      Type(core, c.typed);
    }
    // The returned code is also kept by the core, and reject_code() reports it afterwards.
    EXPECT_EQ(core.LoseFocus(c.target), c.code);
    EXPECT_EQ(core.reject_code(), c.code);
    EXPECT_EQ(events.posted, c.posted);
    EXPECT_EQ(core.text(), c.text_after);
    EXPECT_EQ(var.value, c.variable_after);
  }
}

TEST_F(EditCoreTest, RejectedTextIsCheckedAgainUntilCorrected) {
  TestVariable var("5");
  EditCore core(EditOptions{}, &var, &events);
  core.SetPicture("@N10.2");
  SelectAll(core);
  Type(core, "1x");
  // The rejected text stays in the field; a backspace leaves "1", which the second Accept stores,
  // and both the rejection and the acceptance are logged.
  EXPECT_EQ(core.Accept(), RejectCode::kBadCharacter);
  core.Char(8, false);  // "1"
  EXPECT_EQ(core.Accept(), RejectCode::kNone);
  EXPECT_EQ(core.reject_code(), RejectCode::kNone);
  EXPECT_EQ(var.value, "1");
  EXPECT_EQ(events.posted, (Posted{{FieldEvent::kRejected, 1}, {FieldEvent::kAccepted, 0}}));
}

TEST_F(EditCoreTest, ReportControlsPostNoEvents) {
  EditOptions options;
  options.for_report = true;
  TestVariable var("");
  EditCore core(options, &var, &events);
  core.SetPicture("@s3");
  // A report control has no text limit, so all six characters are taken; Accept still measures
  // them against @s3 and reports kTooLong, without posting any event.
  EXPECT_EQ(core.text_limit(), 0);
  Type(core, "abcdef");
  EXPECT_EQ(core.Accept(), RejectCode::kTooLong);
  EXPECT_TRUE(events.posted.empty());
}

TEST_F(EditCoreTest, RequiredIsUnsatisfiedByBlankOrNumericZero) {
  struct Case {
    const char* picture;
    const char* value;
    bool unsatisfied;
  } cases[] = {
      {"@s10", "", true},      {"@s10", "   ", true},  {"@s10", "0", false},
      {"@N10.2", "0", true},   {"@N10.2", "0.01", false},
      {"@D2", "0", true},      {"@D2", "81512", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.value);
    TestVariable var(c.value);
    EditOptions options;
    options.flags = kEntryReq;
    options.mask = true;
    EditCore core(options, &var, &events);
    core.SetPicture(c.picture);
    EXPECT_EQ(core.RequiredUnsatisfied(), c.unsatisfied);
  }
}

}  // namespace
}  // namespace tsl::controls
