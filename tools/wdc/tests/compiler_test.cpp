// Tests of the window description compiler: output read back with the runtime's reader,
// and diagnostics for bad sources.
#include "tools/wdc/compiler.h"

#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl::wdc {
namespace {

using window::Description;

// One source touching most of the grammar: comments, ';' separators, "_" in a position, string
// escapes, a raw byte, records nested three deep, a menubar and a toolbar with negative equates,
// and real numbers in plain and exponent form.
constexpr const char* kSmall = R"(
# a comment
module "Demo$Small"
window "P1$WINDOW" {
  at 10 _ 200 100      # x given, y not
  caption "Hello \"world\"\t!"
  attr imm center
  style resize system mdi
  font "Tahoma" 8 charset 1 color none style 400
  status -1 80
  timer 50
  raw 45 u8 7
  entry ?LOC:TEXT {
    feq 4
    use string 200
    at 55 17 122 10
    picture "s200"
    tip "This is a tip"
    flags req upr
  }
  group ?G { feq 5; text "&Group"; bevel -1 1 9
    check ?C { feq 6; use byte 1; text "Check"; true "Y"; false "N" }
  }
  list ?L { feq 7; use long 4; from string 0 text "Yes|#Y|No|#N"; drop 1 }
  spin ?S { feq 8; use real 8; low -1.5; high 1e3; step 0.25; delay 40; repeat 5 }
  sheet ?SH { feq 9
    tab { feq 10; text "One"
      button ?B { feq 11; text "OK"; std 15; flags default }
    }
  }
  menubar { feq -1; item ?X { feq -2; text "E&xit"; std 15; check 1 } }
  toolbar { feq -3; wallpaper "tile.bmp" mode 2 }
}
)";

// Checks the compiled bytes at fixed record offsets, read through the runtime's Description, so
// any change to the record layout shows up here.
TEST(Compiler, SmallDescriptionReadsBackThroughTheRuntimeReader) {
  const CompileResult r = Compile(kSmall);
  ASSERT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].message);
  EXPECT_EQ(r.module, "Demo$Small");
  const auto d = Description::FromResource(r.resource);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Module(), "Demo$Small");
  const std::uint32_t w = d->FindWindow("P1$WINDOW");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(d->Long(w + 13), 10);
  // The "_" for y is stored as 0x80000000, while the given x, 10, is stored as is.
  EXPECT_EQ(d->ULong(w + 17), 0x80000000u);
  EXPECT_EQ(d->Long(w + 21), 200);
  // The \" and \t escapes in the caption come back decoded.
  EXPECT_EQ(d->String(d->ULong(w + 41)), "Hello \"world\"\t!");
  EXPECT_EQ(d->ULong(w + 5), 0x810u);
  EXPECT_EQ(d->ULong(w + 82), 0x1024u);
  EXPECT_EQ(d->ULong(w + 90), 50u);
  EXPECT_EQ(d->Byte(w + 45), 7);
  const std::uint32_t font = d->ULong(w + 37);
  EXPECT_EQ(d->String(d->ULong(font)), "Tahoma");
  EXPECT_EQ(d->Byte(font + 4), 8);
  EXPECT_EQ(d->Byte(font + 5), 1);
  // "color none" is stored as -1, which is the 0xFFFFFFFF that the source writer prints as "none".
  EXPECT_EQ(d->Long(font + 8), -1);
  EXPECT_EQ(d->Long(font + 12), 400);
  // The status values form a chain of nodes, each a value and a next reference: -1, then 80, then
  // the 0 that ends it.
  const std::uint32_t status = d->ULong(w + 106);
  EXPECT_EQ(d->Long(status), -1);
  EXPECT_EQ(d->Long(d->ULong(status + 4)), 80);
  EXPECT_EQ(d->ULong(d->ULong(status + 4) + 4), 0u);

  // The entry is the window's first control, the first record in the source.
  const std::uint32_t entry = d->FirstChild(w, 29);
  EXPECT_EQ(d->Byte(entry), 8);
  EXPECT_EQ(d->Long(entry + 13), 4);
  EXPECT_EQ(d->String(d->ULong(entry + 17)), "?LOC:TEXT");
  const std::uint32_t use = d->ULong(entry + 21);
  EXPECT_EQ(d->Byte(use), 18);
  EXPECT_EQ(d->ULong(use + 1), 200u);
  EXPECT_EQ(d->Long(entry + 25), 55);
  EXPECT_EQ(d->Long(entry + 37), 10);
  EXPECT_EQ(d->String(d->ULong(entry + 45)), "This is a tip");
  EXPECT_EQ(d->String(d->ULong(entry + 73)), "s200");
  EXPECT_EQ(d->Byte(entry + 81), 0x22);
  // Strings and blocks come before the record that first refers to them.
  EXPECT_LT(d->ULong(entry + 73), entry);

  // Siblings are reached with Next. The check inside the group is reached only through the group's
  // child chain.
  const std::uint32_t group = d->Next(entry);
  EXPECT_EQ(d->Short(group + 77), -1);
  EXPECT_EQ(d->Short(group + 79), 1);
  EXPECT_EQ(d->UShort(group + 81), 9);
  const std::uint32_t check = d->FirstChild(group, 73);
  EXPECT_EQ(d->String(d->ULong(check + 85)), "Y");
  const std::uint32_t list = d->Next(group);
  EXPECT_EQ(d->Byte(list + 77), 1);
  // The "from" clause's text is reached through its block, at offset 5 in it.
  EXPECT_EQ(d->String(d->ULong(d->ULong(list + 84) + 5)), "Yes|#Y|No|#N");
  const std::uint32_t spin = d->Next(list);
  EXPECT_EQ(d->Double(spin + 84), -1.5);
  // "1e3" is read as a real and stored as the double 1000.0.
  EXPECT_EQ(d->Double(spin + 92), 1000.0);
  EXPECT_EQ(d->Double(spin + 104), 0.25);
  EXPECT_EQ(d->UShort(spin + 100), 40);
  const std::uint32_t sheet = d->Next(spin);
  const std::uint32_t tab = d->FirstChild(sheet, 77);
  EXPECT_EQ(d->Byte(tab), 38);
  const std::uint32_t button = d->FirstChild(tab, 59);
  EXPECT_EQ(d->Long(button + 86), 15);
  EXPECT_EQ(d->Byte(button + 90), 1);
  // The menubar and toolbar are reached through window fields, not through the control chain.
  const std::uint32_t menubar = d->ULong(w + 94);
  const std::uint32_t item = d->FirstChild(menubar, 21);
  EXPECT_EQ(d->Long(item + 77), 15);
  EXPECT_EQ(d->Byte(item + 69), 1);
  const std::uint32_t toolbar = d->ULong(w + 98);
  EXPECT_EQ(d->Byte(toolbar + 73), 2);
  EXPECT_EQ(d->String(d->ULong(toolbar + 74)), "tile.bmp");

  // Only records with a use clause are listed, in source order; the button and menu item, which
  // have none, are absent.
  ASSERT_EQ(r.uses.size(), 1u);
  EXPECT_EQ(r.uses[0].use_names,
            (std::vector<std::string>{"?LOC:TEXT", "?C", "?L", "?S"}));
  EXPECT_TRUE(window::DecodeWindow(*d, w).ok);
}

// Two compiles of the same text must give byte-identical resources.
TEST(Compiler, OutputIsDeterministic) {
  EXPECT_EQ(Compile(kSmall).resource, Compile(kSmall).resource);
}

TEST(Compiler, UsesHeaderListsEachWindowsVariables) {
  const std::string h = UsesHeader(Compile(kSmall), "small.wd");
  EXPECT_NE(h.find("namespace tsl::windows::SMALL"), std::string::npos);
  EXPECT_NE(h.find("struct P1_WINDOW"), std::string::npos);
  EXPECT_NE(h.find("kUseCount = 4;"), std::string::npos);
  EXPECT_NE(h.find("{\"?LOC:TEXT\", \"?C\", \"?L\", \"?S\"}"), std::string::npos);
}

// "$MULTIWINDOW" and "MULTIWINDOW" both become MULTIWINDOW, and the second is given "_2". "9$$X"
// becomes W9_X. No name may hold a leading or doubled underscore, and only the file's base name
// appears in the header.
TEST(Compiler, UsesHeaderNamesAreNotReservedAndCarryNoDirectory) {
  const CompileResult r = Compile(
      "module \"NBEIP\"\nwindow \"$MULTIWINDOW\" {\n}\nwindow \"MULTIWINDOW\" {\n}\n"
      "window \"9$$X\" {\n}\n");
  ASSERT_TRUE(r.ok);
  const std::string h = UsesHeader(r, "/build/dir/app/windows/nbeip.wd");
  EXPECT_NE(h.find("// Generated by wdc from nbeip.wd;"), std::string::npos) << h;
  EXPECT_EQ(h.find("/build/dir"), std::string::npos);
  EXPECT_NE(h.find("struct MULTIWINDOW {"), std::string::npos) << h;
  EXPECT_NE(h.find("struct MULTIWINDOW_2 {"), std::string::npos) << h;
  EXPECT_NE(h.find("struct W9_X {"), std::string::npos) << h;
  EXPECT_EQ(h.find(" _"), std::string::npos) << h;
  EXPECT_EQ(h.find("__"), std::string::npos) << h;
}

// The expected first diagnostic for a bad source: its 1-based line and column, and a substring its
// message must contain.
struct BadSource {
  const char* source;
  int line, column;
  const char* message;  // a part of the message
};

// Each source holds one fault, and the position expected is that of the offending token, for
// example column 18 on the 'at' line where the fourth value is missing.
const BadSource kBad[] = {
    {"window \"W\" {\n}\n", 1, 1, "'module' must come before"},
    {"module \"M\"\n", 1, 1, "declares no window"},
    {"module \"M\"\nwindow \"W\" {\n  bogus 1\n}\n", 3, 3, "unknown field 'bogus'"},
    {"module \"M\"\nwindow \"W\" {\n  entry { feq 1; at 1 2 3 }\n}\n", 3, 18, "'at' takes x y width height"},
    {"module \"M\"\nwindow \"W\" {\n  string { feq 1 }\n  string { feq 1 }\n}\n", 4, 12, "field equate 1 is already used (line 3)"},
    {"module \"M\"\nwindow \"W\" {\n  prompt { text \"abc }\n}\n", 3, 17, "string without closing quote"},
    {"module \"M\"\nwindow \"W\" {\n  prompt { text \"a\\x00\" }\n}\n", 3, 17, "NUL byte"},
    {"module \"M\"\nwindow \"W\" {\n  item { text \"x\" }\n}\n", 3, 3, "a window record cannot hold a item record"},
    {"module \"M\"\nwindow \"W\" {\n  sheet { button { } }\n}\n", 3, 11, "a sheet record cannot hold a button"},
    {"module \"M\"\nwindow \"W\" {\n  attr imm sideways\n}\n", 3, 12, "unknown flag 'sideways'"},
    {"module \"M\"\nwindow \"W\" {\n  string { attr left right }\n}\n", 3, 22, "conflicts"},
    {"module \"M\"\nwindow \"W\" {\n  timer 4294967296\n}\n", 3, 9, "bad number"},
    {"module \"M\"\nwindow \"W\" {\n  layout 256\n}\n", 3, 10, "out of range 0 to 255"},
    {"module \"M\"\nwindow \"W\" {\n  timer 1\n  timer 2\n}\n", 4, 3, "given twice (first at line 3)"},
    {"module \"M\"\nwindow \"W\" {\n  raw 33 u32 1\n}\n", 3, 7, "overlap the field 'label'"},
    {"module \"M\"\nwindow \"W\" {\n  raw 116 u16 1\n}\n", 3, 7, "inside the record"},
    {"module \"M\"\nwindow \"W\" {\n  controls 1\n}\n", 3, 3, "filled by nested records"},
    {"module \"M\"\nwindow \"W\" {\n  string {\n}\n", 2, 12, "not closed"},
    {"module \"M\"\n}\n", 2, 1, "without a matching"},
    {"module \"M\"\nwindow \"W\" {\n  menubar { }\n  menubar { }\n}\n", 4, 3, "a window has one menubar"},
    {"module \"M\"\nwindow \"A\" {\n}\nwindow \"A\" {\n}\n", 4, 8, "already used (line 2)"},
    {"module \"M\"\nwindow {\n}\n", 2, 1, "a window needs a label"},
    {"module \"M\"\nwindow \"W\" {\n  entry { use nothing 3 }\n}\n", 3, 15, "unknown variable type"},
    {"module \"M\"\nwindow \"W\" {\n  font \"A\" 8 weight 4\n}\n", 3, 14, "expected charset, color or style"},
    {"module \"M\"\nwindow \"W\" {\n  caption @\n}\n", 3, 11, "unexpected character '@'"},
    {"module \"M\"\nwindow \"W\" {\n  { feq 1 }\n}\n", 3, 3, "expected a record kind before '{'"},
    {"module \"M\"\n{\n}\n", 2, 1, "expected a record kind before '{'"},
    {"module \"M\"\nwindow \"W\" {\n  button { feq -3 }\n}\n", 3, 12, "take positive field equates"},
    {"module \"M\"\nwindow \"W\" {\n  group { feq 1\n    entry { feq -2 }\n  }\n}\n", 4, 13,
     "take positive field equates"},
    {"module \"M\"\nwindow \"W\" {\n  menubar { feq 5 }\n}\n", 3, 13, "take negative field equates"},
    {"module \"M\"\nwindow \"W\" {\n  menubar {\n    menu { feq -1; item { feq 2 } }\n  }\n}\n", 4, 27,
     "'item' records take negative field equates"},
    {"module \"M\"\nwindow \"W\" {\n  toolbar { feq 8 }\n}\n", 3, 13, "take negative field equates"},
};

// Only the first diagnostic is compared, and a failed compile must leave the resource empty.
TEST(Compiler, BadSourcesGiveTheirMessageAndLocation) {
  for (const BadSource& b : kBad) {
    SCOPED_TRACE(b.source);
    const CompileResult r = Compile(b.source);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.resource.empty());
    ASSERT_FALSE(r.diagnostics.empty());
    const Diagnostic& d = r.diagnostics[0];
    EXPECT_NE(d.message.find(b.message), std::string::npos) << d.message;
    EXPECT_EQ(d.line, b.line) << d.message;
    EXPECT_EQ(d.column, b.column) << d.message;
  }
}

TEST(Compiler, RawNulByteInAStringIsRefused) {
  // The explicit length keeps the embedded NUL, which a C-string constructor would stop at.
  const std::string source("module \"M\"\nwindow \"W\" {\n  caption \"a\0b\"\n}\n", 38);
  const CompileResult r = Compile(source);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_EQ(r.diagnostics[0].message, "strings cannot hold a NUL byte");
  EXPECT_EQ(r.diagnostics[0].line, 3);
}

TEST(Compiler, DiagnosticFormat) {
  // The format is file:line:column: error: message.
  EXPECT_EQ(FormatDiagnostic("a.wd", {3, 7, "bad"}), "a.wd:3:7: error: bad");
}

// 5000 nested groups would recurse deeply; the compiler is expected to stop at a depth of 32 with
// a diagnostic.
TEST(Compiler, NestingBeyondTheLimitIsAnErrorNotARecursion) {
  std::string s = "module \"M\"\nwindow \"W\" {\n";
  for (int i = 0; i < 5000; ++i) s += "group {\n";
  for (int i = 0; i < 5000; ++i) s += "}\n";
  s += "}\n";
  const CompileResult r = Compile(s);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_NE(r.diagnostics[0].message.find("nested deeper than 32"), std::string::npos);
}

// Each "nonsense" line is an unknown field and so one error.
TEST(Compiler, ManyErrorsAreCappedAndStillReported) {
  std::string s = "module \"M\"\nwindow \"W\" {\n";
  for (int i = 0; i < 500; ++i) s += "  nonsense\n";
  s += "}\n";
  const CompileResult r = Compile(s);
  EXPECT_FALSE(r.ok);
  // The limit, then one line where the first error left out was found.
  ASSERT_EQ(r.diagnostics.size(), static_cast<std::size_t>(kMaxDiagnostics) + 1);
  const Diagnostic& last = r.diagnostics.back();
  EXPECT_EQ(last.message, "too many errors; stopped listing them");
  EXPECT_EQ(last.line, 3 + kMaxDiagnostics);
  EXPECT_EQ(last.column, 3);
}

// The window takes positive equates and the toolbar a negative one, as the kBad table requires,
// but buttons inside the toolbar accept both -9 and 2.
TEST(Compiler, ToolbarControlsMayTakeEitherSign) {
  const CompileResult r = Compile(
      "module \"M\"\nwindow \"W\" {\n  button { feq 1 }\n"
      "  toolbar { feq -8\n    button { feq -9 }\n    button { feq 2 }\n  }\n}\n");
  EXPECT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].message);
}

}  // namespace
}  // namespace tsl::wdc
