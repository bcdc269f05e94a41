// GETINI, LONGPATH and SHORTPATH through the evaluator's default host: argument
// trimming everywhere, and under Windows real profile files and 8.3 names.
#include "runtime/format/eval_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/format/evaluator.h"

namespace tsl::format {
namespace {

std::string Eval(const std::string& text) {
  EvalContext ctx;
  EvalStatus status;
  EvalValue v = ctx.Evaluate(text, status);
  EXPECT_TRUE(status.ok()) << text;
  return v.ToText();
}

TEST(ProfileArgument, TrailingBlanksGoThenTheCut) {
  struct Case {
    const char* text;
    std::size_t limit;
    const char* expected;
  } cases[] = {
      {"Preferences   ", 0, "Preferences"},
      {"  lead", 0, "  lead"},
      {"    ", 0, ""},
      {"abcdef  ", 3, "abc"},
      {"ab  ", 3, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileArgument(c.text, c.limit), c.expected) << c.text;
}

TEST(PathForms, EmptyArgumentIsTheCurrentDirectory) {
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(std::filesystem::path(Eval("LONGPATH()")), here);
  EXPECT_EQ(std::filesystem::path(Eval("LONGPATH('')")), here);
}

#if defined(_WIN32)

// A scratch folder with a long name and a profile file inside it, removed afterwards.
class WindowsProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / "Evaluator long folder name";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    file_ = (folder_ / "Settings for the test.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string file_;
};

TEST_F(WindowsProfile, GetIniReadsWhatWasWrittenAndFallsBackToTheDefault) {
  ASSERT_TRUE(WriteProfileValue("Preferences", "TipType", "1", file_));
  const std::string quoted = "'" + file_ + "'";
  EXPECT_EQ(Eval("GETINI('Preferences', 'TipType', '2', " + quoted + ")"), "1");
  // Trailing blanks of the section, entry and file name do not count.
  EXPECT_EQ(Eval("GETINI('Preferences  ', 'TipType ', '2', '" + file_ + "   ')"), "1");
  EXPECT_EQ(Eval("GETINI('Preferences', 'Missing', 'fallback', " + quoted + ")"), "fallback");
  EXPECT_EQ(Eval("GETINI('Nowhere', 'TipType', '2', " + quoted + ")"), "2");
  // A value longer than 1023 characters comes back cut.
  ASSERT_TRUE(WriteProfileValue("Long", "Value", std::string(1500, 'x'), file_));
  EXPECT_EQ(ReadProfileValue("Long", "Value", "", file_), std::string(1023, 'x'));
}

TEST_F(WindowsProfile, ShortPathIsEightDotThreeAndLongPathUndoesIt) {
  const std::string long_form = LongPathForm(folder_.string());
  const std::string short_form = Eval("SHORTPATH('" + folder_.string() + "')");
  EXPECT_EQ(Eval("PATH('" + folder_.string() + "')"), short_form);
  const std::string last = std::filesystem::path(short_form).filename().string();
  EXPECT_LE(last.size(), 12u) << short_form;
  EXPECT_EQ(last.find(' '), std::string::npos) << short_form;
  EXPECT_EQ(Eval("LONGPATH('" + short_form + "')"), long_form);
  // A path that does not exist has no short form: its long form is given.
  const std::string missing = (folder_ / "not there at all").string();
  EXPECT_EQ(ShortPathForm(missing), LongPathForm(missing));
}

#else

TEST(HostProfile, GetIniGivesItsDefault) {
  EXPECT_EQ(Eval("GETINI('Preferences', 'TipType', '2  ', 'x.ini')"), "2");
  EXPECT_FALSE(WriteProfileValue("Preferences", "TipType", "1", "x.ini"));
}

#endif

}  // namespace
}  // namespace tsl::format
