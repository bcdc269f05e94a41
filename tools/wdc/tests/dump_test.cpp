// Tests of the dumps: the JSON summary of the ten descriptions, the tree, text and
// source forms, and the loading of inputs.
#include "tools/wdc/dump.h"

#include "tools/wdc/compiler.h"
#include "tools/wdc/tests/program_windows.h"
#include "tools/wdc/tests/window_sources.h"

#include <gtest/gtest.h>

#include <set>

namespace tsl::wdc {
namespace {

// Compiles each program source, in file-name order, and loads its resource into one shared vector,
// so the result holds the windows of every description; a failed load records a test failure but
// the loop goes on.
std::vector<DumpInput> ProgramInputs() {
  std::vector<DumpInput> inputs;
  for (const auto& [name, text] : testing::ProgramWindowSources()) {
    const CompileResult r = Compile(text);
    std::string error;
    EXPECT_TRUE(LoadDumpInputs(r.resource, inputs, error)) << error;
  }
  return inputs;
}

// Builds the exact JSON object the summary must contain for one row, in its field order and
// spacing: strings are quoted without escaping, a kNG size or a missing caption prints as null,
// and total is left out. For NBPOPUP it ends with "timer": 50, "controls": {}}.
std::string Expected(const testing::WindowRow& row) {
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  auto size = [](std::int32_t v) {
    return v == testing::kNG ? std::string("null") : std::to_string(v);
  };
  std::string controls;
  // std::map walks the kinds in sorted order, so the first NBEIP row gives "BUTTON": 8, "GROUP":
  // 2, "LIST": 2, "PANEL": 1, and the dump must list kinds in that order too.
  for (const auto& [kind, n] : row.controls)
    controls += (controls.empty() ? "" : ", ") + quoted(kind) + ": " + std::to_string(n);
  return "{\"resource\": " + quoted(row.resource) + ", \"module\": " + quoted(row.module) +
         ", \"label\": " + quoted(row.label) +
         ", \"caption\": " + (row.caption ? quoted(row.caption) : "null") +
         ", \"width\": " + size(row.width) + ", \"height\": " + size(row.height) +
         ", \"timer\": " + std::to_string(row.timer) + ", \"controls\": {" + controls + "}}";
}

TEST(Dump, JsonHasOneObjectPerWindowOfTheTestTable) {
  std::string out, error;
  ASSERT_TRUE(Dump(ProgramInputs(), DumpMode::kJson, false, out, error)) << error;
  int objects = 0;
  // Restarting one past each hit counts every object once; 15 is the row count of kWindows, as
  // some descriptions hold several windows.
  for (std::size_t at = out.find("{\"resource\""); at != std::string::npos;
       at = out.find("{\"resource\"", at + 1))
    ++objects;
  EXPECT_EQ(objects, 15);
  for (const testing::WindowRow& row : testing::kWindows)
    EXPECT_NE(out.find(Expected(row)), std::string::npos) << Expected(row) << "\n" << out;
  EXPECT_EQ(out.front(), '[');
  EXPECT_EQ(out.substr(out.size() - 2), "]\n");
}

// With the tree flag, the JSON for one description decodes each record: kind and code, equate, use
// variable, box, tip, attributes as number and as flag names, and the font.
TEST(Dump, JsonTreeDecodesEveryRecord) {
  std::vector<DumpInput> inputs;
  for (DumpInput& in : ProgramInputs())
    if (in.resource == "GLYPHSHOW002_RSC") inputs.push_back(std::move(in));
  std::string out, error;
  ASSERT_TRUE(Dump(inputs, DumpMode::kJson, true, out, error)) << error;
  EXPECT_NE(out.find("{\"kind\": \"ENTRY\", \"code\": 8"), std::string::npos);
  EXPECT_NE(out.find("\"feq\": 4, \"name\": \"?LOC:TEXT\", \"use\": {\"type\": 18, \"size\": 200, "
                     "\"text\": null}, \"at\": [55, 17, 122, 10], \"tip\": \"This is a tip\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"attr\": 16896, \"attr_flags\": \"boxed flat\""), std::string::npos);
  EXPECT_NE(out.find("\"font\": {\"typeface\": \"Tahoma\", \"size\": 8, \"charset\": 1, "
                     "\"color\": -1, \"style\": 400}"),
            std::string::npos);
}

// The text form shows the missing caption as none and the unset size as _ x _; the source form
// adds the noframe style the summary omits.
TEST(Dump, TextAndSourceForms) {
  std::vector<DumpInput> inputs;
  for (DumpInput& in : ProgramInputs())
    if (in.resource == "NBPOPUP_RSC") inputs.push_back(std::move(in));
  std::string text, source, error;
  ASSERT_TRUE(Dump(inputs, DumpMode::kText, false, text, error));
  EXPECT_EQ(text,
            "NBPOPUP_RSC  module \"NBPOPUP\"\n"
            "  window \"P11$W\"  caption none  size _ x _  timer 50\n"
            "    controls 0\n");
  ASSERT_TRUE(Dump(inputs, DumpMode::kSource, false, source, error));
  EXPECT_EQ(source,
            "# NBPOPUP_RSC\nmodule \"NBPOPUP\"\n\nwindow \"P11$W\" {\n  style noframe\n"
            "  timer 50\n}\n");
  std::string tree;
  ASSERT_TRUE(Dump(inputs, DumpMode::kText, true, tree, error));
  EXPECT_NE(tree.find("    WINDOW @"), std::string::npos) << tree;
}

TEST(Dump, SourcesOfSeveralDescriptionsGoOneFileEachAndRecompile) {
  const std::vector<DumpInput> inputs = ProgramInputs();
  std::string out, error;
  // Several descriptions cannot share one output string in source form, and the error points at
  // --out-dir.
  EXPECT_FALSE(Dump(inputs, DumpMode::kSource, false, out, error));
  EXPECT_NE(error.find("--out-dir"), std::string::npos) << error;
  std::vector<SourceFile> files;
  ASSERT_TRUE(DumpSources(inputs, files, error)) << error;
  ASSERT_EQ(files.size(), inputs.size());
  std::set<std::string> names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].file_name);
    names.insert(files[i].file_name);
    // Each file must recompile to the bytes it came from, which relies on files[i] lining up with
    // inputs[i].
    const CompileResult again = Compile(files[i].text);
    ASSERT_TRUE(again.ok) << (again.diagnostics.empty() ? "" : again.diagnostics[0].message);
    EXPECT_EQ(again.resource, inputs[i].bytes);
  }
  // Named like the program's own sources.
  std::set<std::string> expected;
  for (const auto& [name, text] : testing::ProgramWindowSources()) expected.insert(name);
  EXPECT_EQ(names, expected);
}

TEST(Dump, SourceFileNamesStayInsideTheDirectory) {
  const std::vector<std::uint8_t> bytes = Compile(testing::ProgramWindowSources().begin()->second).resource;
  const std::vector<DumpInput> inputs = {
      {"../../ETC/PASSWD_RSC", bytes}, {"C:\\X_RSC", bytes}, {"C:/X_RSC", bytes}, {"_RSC", bytes}};
  std::vector<SourceFile> files;
  std::string error;
  ASSERT_TRUE(DumpSources(inputs, files, error)) << error;
  ASSERT_EQ(files.size(), 4u);
  // Traced: _RSC is dropped, each of the six characters of ../../ and the later slash becomes an
  // underscore, and the rest is lowercased.
  EXPECT_EQ(files[0].file_name, "______etc_passwd.wd");
  EXPECT_EQ(files[1].file_name, "c__x.wd");
  // Both separators reduce this name to the stem c__x already taken, so it gets -2; a name of only
  // _RSC leaves an empty stem, written as resource.
  EXPECT_EQ(files[2].file_name, "c__x-2.wd");
  EXPECT_EQ(files[3].file_name, "resource.wd");
}

TEST(Dump, InputsThatAreNotDescriptionsAreRefused) {
  std::vector<DumpInput> inputs;
  std::string error;
  const std::vector<std::uint8_t> junk = {'n', 'o', ' ', 'n', 'u', 'l'};
  // Plain text and a bare MZ header that stops short are both refused with a message, and neither
  // failed load leaves anything in inputs.
  EXPECT_FALSE(LoadDumpInputs(junk, inputs, error));
  EXPECT_FALSE(error.empty());
  const std::vector<std::uint8_t> mz = {'M', 'Z', 0, 0};
  EXPECT_FALSE(LoadDumpInputs(mz, inputs, error));
  EXPECT_TRUE(inputs.empty());
}

}  // namespace
}  // namespace tsl::wdc
