// The evaluator's built-ins on the value stack: arguments, results and posted errors.
#include "runtime/format/eval_stack.h"

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl::format {
namespace {

// Evaluate takes the expression text from the top of the string stack and leaves one result in its
// place, so pushing, evaluating and popping returns the stack to its old depth, which TearDown
// checks is zero.
std::string RunEvaluate(const char* text) {
  core::PushZText(text);
  Evaluate();
  return core::PopString();
}

// Each test starts and ends with a fresh thread context, and TearDown clears the error record, so
// bindings and posted codes from one test stay out of the next.
class EvalStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetThreadEvalContext(); }
  void TearDown() override {
    EXPECT_EQ(core::StringStackDepth(), 0);
    ResetThreadEvalContext();
    core::ClearError();
  }
};

// A false comparison and a failure both give empty text, so each row also checks the code and text
// left in the error record; MEMORY(1) still yields "0" while posting 1015.
TEST_F(EvalStackTest, ResultsAndErrors) {
  struct {
    const char* text;
    const char* result;
    int code;
    const char* error_text;
  } const kCases[] = {
      {"1 + 2 * 3", "7", 0, ""},
      {"1 = 2", "", 0, ""},
      {"7 / 2", "3.5", 0, ""},
      {"'It''s'", "It's", 0, ""},
      {"1 +", "", 1010, "Invalid expression for EVALUATE at pos 3"},
      {"Foo + 1", "", 1011, "BIND has not been called for Foo"},
      {"MEMORY(1)", "0", 1015, "Not-omittable parameter of built-in function is omitted"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RunEvaluate(c.text), c.result) << c.text;
    EXPECT_EQ(core::GetErrorCode(), c.code) << c.text;
    EXPECT_EQ(core::ErrorText(), c.error_text) << c.text;
  }
}

TEST_F(EvalStackTest, EvaluateClearsAStaleError) {
  core::PostError(35);
  EXPECT_EQ(RunEvaluate("1"), "1");
  EXPECT_EQ(core::GetErrorCode(), 0);
}

// Bind and Unbind pop the name and keep the part before the first blank; the last PopBind has no
// PushBind left to match, so it posts 1012.
TEST_F(EvalStackTest, BindingThroughTheStack) {
  std::int32_t total = 150;
  LongVariable var(&total);
  core::PushZText("Total and the rest");  // the name ends at the first blank
  Bind(&var);
  EXPECT_EQ(RunEvaluate("Total > 100"), "1");
  PushBind(false);
  EXPECT_EQ(RunEvaluate("Total"), "");
  EXPECT_EQ(core::GetErrorCode(), 1011);
  PopBind();
  core::PushZText("Total");
  Unbind();
  EXPECT_EQ(RunEvaluate("Total"), "");
  EXPECT_EQ(core::GetErrorCode(), 1011);
  PopBind();
  EXPECT_EQ(core::GetErrorCode(), 1012);
  EXPECT_EQ(core::ErrorText(), "Mismatched PUSHBIND/POPBIND");
}

// With the factory hooked to null and the thread context dropped, Evaluate finds no evaluator, so
// the result is empty and 1013 is posted.
TEST_F(EvalStackTest, NoContextPosts1013) {
  core::ScopedHook<&SetEvalContextFactory> none(nullptr);
  ResetThreadEvalContext();
  EXPECT_EQ(RunEvaluate("1"), "");
  EXPECT_EQ(core::GetErrorCode(), 1013);
  EXPECT_EQ(core::ErrorText(), "No evaluator exists");
}

}  // namespace
}  // namespace tsl::format
