// The driver-string builder's parsing messages and its write-back.
#include "runtime/files/ascii_builder.h"

#include <gtest/gtest.h>

namespace tsl::files {
namespace {

// Switch names match in any case, each bad switch adds one message in parse order, and a bad value
// leaves the earlier setting: ctrlz_is_eof stays true after MAYBE, end_of_record stays "1,10"
// after the later "2,13".
TEST(AsciiBuilder, ParsesOptionsAndReportsProblems) {
  const BuilderParse p = ParseBuilderDriverString(
      "/clip=off /TAB=-4 /FILEBUFFERS=16 /QUICKSCAN=ON /ENDOFRECORD=1,10 /BOGUS=1 /TAB "
      "/CTRLZISEOF=MAYBE /ENDOFRECORD=2,13");
  EXPECT_FALSE(p.options.clip);
  EXPECT_EQ(p.options.tab, -4);
  EXPECT_EQ(p.options.file_buffers, 16);
  EXPECT_EQ(p.options.quick_scan, true);
  EXPECT_TRUE(p.options.ctrlz_is_eof);
  EXPECT_EQ(p.options.end_of_record, "1,10");
  const std::vector<std::string> expected = {
      "Poorly formed driver string.  BOGUS is not a valid switch",
      "Poorly formed driver string.  TAB has no value",
      "CTRLZISEOF has an incorrect value of MAYBE.  Value ignored",
      "Poorly formed driver string.  ENDOFRECORD has missing value",
  };
  EXPECT_EQ(p.messages, expected);
}

// Only settings unlike the defaults are written: clip on and tab 8 are defaults, so /CLIP=ON
// disappears, and the later /TAB=2 replaces /TAB=8 and is written.
TEST(AsciiBuilder, WritesOnlyWhatDiffersFromTheDefaults) {
  EXPECT_EQ(WriteBuilderDriverString(AsciiBuilderOptions{}), "");
  const BuilderParse p = ParseBuilderDriverString("/CLIP=ON /TAB=8 /QUICKSCAN=OFF /TAB=2");
  EXPECT_TRUE(p.messages.empty());
  EXPECT_EQ(WriteBuilderDriverString(p.options), "/QUICKSCAN=OFF /TAB=2");
  // Round trip.
  const BuilderParse again = ParseBuilderDriverString(WriteBuilderDriverString(p.options));
  EXPECT_EQ(WriteBuilderDriverString(again.options), "/QUICKSCAN=OFF /TAB=2");
}

}  // namespace
}  // namespace tsl::files
