// The picture editor: layout facts, display text and the strict check of typed text.
#include "runtime/controls/edit_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"

namespace tsl::controls {
namespace {

// Each test pins the current date through SetUp, so any reading that may depend on today's date
// gives the same result on every run. TearDown passes zeros once the test has finished.
class EditPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    format::InstallLocaleForTesting(format::LocaleData());
    format::SetCurrentDateForTesting(2024, 6, 1);
  }
  void TearDown() override { format::SetCurrentDateForTesting(0, 0, 0); }
};

// For every case allows_in_place() is expected to equal fixed_layout(). Worked lengths: "@D2"
// shows as " 2/29/2024", which is 10 cells. The pattern between the two P's has 11 characters and
// the key-in pattern has 6. "@Q7" is not a picture kind, so it behaves like "": no length limit
// and free text.
TEST_F(EditPictureTest, LayoutFactsByPictureKind) {
  struct Case {
    const char* picture;
    int max_length;
    bool fixed;
    bool numeric;
  } cases[] = {
      {"", 0, false, false},         {"@s200", 200, false, false},
      {"@N10.2", 10, false, true},   {"@D2", 10, true, true},
      {"@T1", 5, true, true},        {"@P###-##-####P", 11, true, true},
      {"@K###-@@K", 6, true, false}, {"@E12.2", 12, false, true},
      {"@Q7", 0, false, false},  // not a picture: free text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    PictureEditor e(c.picture);
    EXPECT_EQ(e.max_length(), c.max_length);
    EXPECT_EQ(e.fixed_layout(), c.fixed);
    EXPECT_EQ(e.allows_in_place(), c.fixed);
    EXPECT_EQ(e.numeric(), c.numeric);
  }
}

// Numbers are right-aligned to the picture's width with its decimals: "7.5" becomes six blanks
// plus "7.50", 10 cells in all. The date serial gets a leading blank to fill its 10 cells. Only
// text pictures lose trailing blanks.
TEST_F(EditPictureTest, FormatDropsTrailingBlanksOfTextsOnly) {
  EXPECT_EQ(PictureEditor("@s200").Format("Tahoma 10 Point      "), "Tahoma 10 Point");
  EXPECT_EQ(PictureEditor("").Format("abc   "), "abc");
  EXPECT_EQ(PictureEditor("@N10.2").Format("7.5"), "      7.50");
  EXPECT_EQ(PictureEditor("@D2").Format("81512"), " 2/29/2024");
}

// Accepted numbers come back normalised. Leading zeros go, a trailing minus or parentheses become
// a leading "-", grouping commas and the currency sign are dropped, and empty text reads as "0". A
// sign is refused unless the picture has a sign cell. "123456789" is too long because nine integer
// digits plus ".00" need 12 cells and "@N10.2" has 10.
TEST_F(EditPictureTest, CheckReadsTypedTextOrNamesTheRejection) {
  struct Case {
    const char* picture;
    const char* text;
    RejectCode code;
    const char* value;
  } cases[] = {
      // Numbers are read as typed, not cell by cell.
      {"@N10.2", "7.5", RejectCode::kNone, "7.5"},
      {"@N-10.2", "-7", RejectCode::kNone, "-7"},
      {"@N-10.2", "7-", RejectCode::kNone, "-7"},
      {"@N-10.2", "(12.50)", RejectCode::kNone, "-12.5"},
      {"@N10.2", "  81,512.00 ", RejectCode::kNone, "81512"},
      {"@N10.2", "      7.50", RejectCode::kNone, "7.5"},  // as the picture shows it
      {"@N$10.2", "$7.50", RejectCode::kNone, "7.5"},
      {"@N10.2", "007", RejectCode::kNone, "7"},
      {"@N10.2", "", RejectCode::kNone, "0"},
      {"@N10.2", "1a2", RejectCode::kBadCharacter, ""},
      {"@N10.2", "1.2.3", RejectCode::kBadCharacter, ""},
      {"@N10.2", "-7", RejectCode::kBadCharacter, ""},  // no sign cell to show it
      {"@N10.2", "123456789", RejectCode::kTooLong, ""},
      {"@E12.2", "1.5e3", RejectCode::kNone, "1500"},
      {"@E12.2", "2E-2", RejectCode::kNone, "0.02"},
      {"@E12.2", "2E", RejectCode::kBadCharacter, ""},
      {"@E12.2", "2E999", RejectCode::kTooLong, ""},
      // Texts: only the length counts; trailing blanks do not.
      {"@s5", "abcde   ", RejectCode::kNone, "abcde   "},
      {"@s5", "abcdef", RejectCode::kTooLong, ""},
      {"", "anything at all", RejectCode::kNone, "anything at all"},
      // Dates and times: DEFORMAT reads them, letters among digits are refused.
      {"@D2", "2/29/24", RejectCode::kNone, "81512"},
      {"@D2", " 2/29/2024", RejectCode::kNone, "81512"},
      {"@D2", "2-29-24", RejectCode::kNone, "81512"},
      {"@D2", "2/2x/24", RejectCode::kBadCharacter, ""},
      {"@D2", "2/29/2024 12", RejectCode::kTooLong, ""},
      {"@D2", "", RejectCode::kNone, "0"},
      {"@D2", "  /  /    ", RejectCode::kNone, "0"},  // a cleared in-place text
      {"@T1", "12:30", RejectCode::kNone, "4500001"},
      {"@T1", "25:00", RejectCode::kUnreadableDate, ""},
      {"@T1", "1:61", RejectCode::kUnreadableDate, ""},
      // Patterns: digits, blanks and the pattern's own characters.
      {"@P###-##-####P", "123-45-6789", RejectCode::kNone, "123456789"},
      {"@P###-##-####P", "123-4x-6789", RejectCode::kBadCharacter, ""},
      {"@P###-##-####P", "123-45-67890", RejectCode::kTooLong, ""},
      {"@K###-@@K", "123-AB", RejectCode::kNone, "123AB"},
      {"@K###-@@K", "123-A1", RejectCode::kBadCharacter, ""},
      {"@K###-@@K", "12X-AB", RejectCode::kBadCharacter, ""},
  };
  // The value starts as "unchanged" so that a success which never writes it fails the comparison.
  // After a rejection the value is not compared at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " [" + c.text + "]");
    std::string value = "unchanged";
    EXPECT_EQ(PictureEditor(c.picture).Check(c.text, &value), c.code);
    if (c.code == RejectCode::kNone) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Cell 3 of the pattern is the literal "-", so it is not editable and is skipped both ways.
// NextEditable(4) moves from 3 to 4, and PreviousEditable(4) moves back to 2. At the end, position
// 11 (the pattern's length), NextEditable returns its own argument. Before cell 0,
// PreviousEditable returns -1. A digit cell blanks to '0' and a date cell to ' '.
TEST_F(EditPictureTest, CellsOfAPatternAndADate) {
  PictureEditor pattern("@P###-##-####P");
  EXPECT_FALSE(pattern.IsEditable(3));
  EXPECT_EQ(pattern.NextEditable(3), 4);
  EXPECT_EQ(pattern.PreviousEditable(4), 2);
  EXPECT_EQ(pattern.NextEditable(11), 11);
  EXPECT_EQ(pattern.PreviousEditable(0), -1);
  char stored = 0;
  EXPECT_TRUE(pattern.Accepts(0, '7', &stored));
  EXPECT_FALSE(pattern.Accepts(0, 'a', &stored));
  EXPECT_FALSE(pattern.Accepts(3, '-', &stored));
  EXPECT_EQ(pattern.BlankAt(0), '0');

  PictureEditor date("@D2");
  EXPECT_TRUE(date.IsEditable(0));
  EXPECT_FALSE(date.IsEditable(2));
  EXPECT_EQ(date.BlankAt(0), ' ');

  // In this key-in picture "^" stores the typed letter as upper case and "_" stores it as lower
  // case, so the stored character can differ from the typed one.
  PictureEditor key_in("@K^_K");
  EXPECT_TRUE(key_in.Accepts(0, 'a', &stored));
  EXPECT_EQ(stored, 'A');
  EXPECT_TRUE(key_in.Accepts(1, 'B', &stored));
  EXPECT_EQ(stored, 'b');
}

}  // namespace
}  // namespace tsl::controls
