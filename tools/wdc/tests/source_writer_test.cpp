// Tests of the source writer: source -> bytes -> source -> bytes gives the same bytes.
#include "tools/wdc/source_writer.h"

#include "runtime/window/description.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/tests/window_sources.h"

#include <gtest/gtest.h>

namespace tsl::wdc {
namespace {

// Compiles the text, parses the bytes back into a Description, writes source from it and compiles
// that; only the bytes must match, so the written text may be formatted differently from the
// input.
void ExpectRoundTrip(const std::string& name, const std::string& text) {
  SCOPED_TRACE(name);
  const CompileResult first = Compile(text);
  ASSERT_TRUE(first.ok) << (first.diagnostics.empty() ? "" : FormatDiagnostic(name, first.diagnostics[0]));
  const auto d = window::Description::FromResource(first.resource);
  // FromResource yields nothing when the compiled bytes do not parse.
  ASSERT_TRUE(d);
  std::string source, error;
  ASSERT_TRUE(WriteSource(*d, source, error)) << error;
  const CompileResult second = Compile(source);
  ASSERT_TRUE(second.ok) << (second.diagnostics.empty() ? "" : FormatDiagnostic("written", second.diagnostics[0]))
                         << "\n" << source;
  // On a mismatch the written source is printed to show where it went wrong.
  EXPECT_EQ(second.resource, first.resource) << source;
}

TEST(SourceWriter, EveryProgramDescriptionRoundTrips) {
  const auto sources = testing::ProgramWindowSources();
  // Keeps the loop from passing when no .wd files are found.
  ASSERT_FALSE(sources.empty());
  for (const auto& [name, text] : sources) ExpectRoundTrip(name, text);
}

// One hand-written window covering many statements: _ for unset coordinates, negative numbers,
// numeric flags beside named ones, raw records of each width from u8 to f64, and nested controls
// such as a radio inside an option, a tab inside a sheet and items inside menus.
TEST(SourceWriter, EveryFieldTypeAndRawBytesRoundTrip) {
  ExpectRoundTrip("all-fields", R"(
module "X$Y"
window "L" {
  at -5 _ 0 _
  attr pixels hscroll 0x80000000
  style noframe maximize 0x8
  dropid "a" "b\n"
  colors 0x80000005 none 0xFF00
  layout 2
  icon "i.ico"
  msg "m"
  hlp "~h"
  alert 1 5 2
  palette 16
  cursor "c.cur"
  wallpaper _ mode 3
  dock 1
  docked 2
  raw 45 i32 -7
  raw 49 u32 0xFFFFFFFF
  raw 66 i16 -2
  raw 74 u16 65535
  varstring ?V { use decimal 9; offset -3; picture "@n9.2"; type 15; angle -900; extend "e" }
  region { colors none none; dropid2 "z"; bevel 1 -1 0x5A5A; key 0x201; alert 129 }
  line { width -50; at 1 2 -50 0 }
  button { text "B"; raw 77 f64 0.1; raw 91 u8 9; delay 30; repeat 7; flags req }
  combo ?C { use cstring 20; picture "@s20"; grid -1; vcrfeq 7; flags vcr 1; vcrtarget "t"; mark group 4; dropwidth 90 }
  text ?T { use string 500; flags single upr; flags2 rtf; attr hscroll vscroll decimal }
  option ?O { use string 1; text "&Quick"
    radio { text "On"; value "1" }
  }
  sheet { use long 4; flags wizard flip; tabsize 40
    tab { flags req; text "A" }
  }
  menubar { attr notown
    menu { text "&File"; attr rightjust gray
      item { attr separator }
    }
  }
}
)");
}

}  // namespace
}  // namespace tsl::wdc
