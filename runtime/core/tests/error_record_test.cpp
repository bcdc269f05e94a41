// The error record: posting, clearing, file errors, saving and restoring, the lookup of
// texts and the run-time error report.
#include "runtime/core/error_record.h"

#include "runtime/core/platform.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/thread_state.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tsl::core {
namespace {

// Every test starts from a cleared record and an OS error of 0. Each test ends by dropping the
// message overrides and zeroing the OS error, so overrides or an OS error set by one test cannot
// change another test's lookups.
class ErrorRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearError();
    // A post of 0 reads the OS error, so a leftover nonzero value would change what such a post
    // records.
    platform::SetLastOsError(0);
  }
  void TearDown() override {
    ClearMessageOverrides();
    platform::SetLastOsError(0);
  }
};

// Table numbers come from several groups. A number with no entry, whether negative, between
// entries or past the end, gets the text "Unknown Error Posted : n".
TEST_F(ErrorRecordTest, TextsByGroup) {
  struct Case {
    std::int32_t number;
    const char* text;
  } cases[] = {
      {0, "Unknown Error Posted"},  // 0 is looked up as 81
      {2, "File Not Found"},
      {35, "Record Not Found"},
      {100, "Trigger Error"},
      {302, "File Not Found"},
      {350, "Not Supported "},
      {391, "Unknown Error"},
      {403, "Termination caused by signal.  (User break or Floating point)"},
      {404, "Arithmetic Overflow"},
      {501, "Internal error 01"},
      {515, "Internal error 15"},
      {545, "Attempt to execute a modal event for not current thread"},
      {605, "DDE transaction timed out"},
      {1015, "Not-omittable parameter of built-in function is omitted"},
      // Gaps in the table.
      {1, "Unknown Error Posted : 1"},
      {6, "Unknown Error Posted : 6"},
      {314, "Unknown Error Posted : 314"},
      {516, "Unknown Error Posted : 516"},
      {1234, "Unknown Error Posted : 1234"},
      {-5, "Unknown Error Posted : -5"},
      {70000, "Unknown Error Posted : 70000"},
  };
  // Streaming the number names the failing case in the failure message.
  for (const Case& c : cases) EXPECT_EQ(ErrorTextFor(c.number), c.text) << c.number;
}

// Stands in for a string table that holds no entries: every lookup fails.
bool EmptyTable(std::uint32_t, std::string&) { return false; }

// Without a string table, faults 401, 402 and 404 to 409 get built-in texts. These differ from the
// table texts: 404 is "Arithmetic overflow" here but "Arithmetic Overflow" in the table. Other
// numbers, 403 and 2 included, get the unknown form.
TEST_F(ErrorRecordTest, FaultFallbacksWithoutAStringTable) {
  // The hook puts back the previous table when `no_strings` leaves scope at the end of the test.
  ScopedHook<&SetStringTable> no_strings(&EmptyTable);
  struct Case {
    std::int32_t number;
    const char* text;
  } cases[] = {
      {401, "Stack overflow"},     {402, "Null pointer de-reference"},
      {404, "Arithmetic overflow"}, {405, "Value out of range"},
      {406, "No return from function"}, {407, "No matching case label"},
      {408, "Division by zero"},   {409, "Index out of range"},
      {403, "Unknown Error Posted : 403"}, {2, "Unknown Error Posted : 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorTextFor(c.number), c.text) << c.number;
}

TEST_F(ErrorRecordTest, OverridesComeFirst) {
  SetMessageOverride(35, "Kein Satz");
  SetMessageOverride(35, "No such record");  // a later setting replaces the earlier
  // The unknown form is built from the text of 81, so overriding 81 turns 1234 into "Mystery :
  // 1234".
  SetMessageOverride(81, "Mystery");
  PostError(35);
  EXPECT_EQ(GetErrorCode(), 35);
  EXPECT_EQ(ErrorText(), "No such record");
  EXPECT_EQ(ErrorTextFor(1234), "Mystery : 1234");
  // Texts are capped at 255 characters, so a 300-character override reads back as 255.
  SetMessageOverride(36, std::string(300, 'z'));
  EXPECT_EQ(ErrorTextFor(36).size(), 255u);
}

TEST_F(ErrorRecordTest, PostingTheOsError) {
  platform::SetLastOsError(0);
  PostError(35);
  PostError(0);  // the OS has no error: clears the record
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(ErrorText(), "");

  // A post of 0 with OS error n records 300 + n. For example, OS error 5 gives 305, whose text is
  // "Access Denied".
  platform::SetLastOsError(5);
  PostError(0);
  EXPECT_EQ(GetErrorCode(), 305);
  EXPECT_EQ(ErrorText(), "Access Denied");
  // The raw OS value is kept beside the derived number.
  EXPECT_EQ(GetErrorOsCode(), 5u);

  // Above 91 the number is kept, but the text says what it is rather than naming the
  // unrelated condition 300 + code would land on.
  platform::SetLastOsError(183);
  PostError(0);
  EXPECT_EQ(GetErrorCode(), 483);
  EXPECT_EQ(ErrorText().rfind("Unknown Error : ", 0), 0u) << ErrorText();

  // 0xFFFFFFFF plus 300 does not fit in a signed 32-bit number, so the result is held at
  // 0x7FFFFFFF.
  platform::SetLastOsError(0xFFFFFFFFu);
  PostError(0);
  EXPECT_EQ(GetErrorCode(), 0x7FFFFFFF);

  platform::SetLastOsError(2);
  // A nonzero number is kept as posted, but the OS error is captured all the same.
  PostError(47);
  EXPECT_EQ(GetErrorOsCode(), 2u);  // captured with any number
  EXPECT_EQ(ErrorText(), "Invalid Record Declaration");
}

TEST_F(ErrorRecordTest, FileErrors) {
  int file_object = 0;
  // Leading blanks are dropped. A code given with no text makes the text "File System Error : "
  // plus the code.
  SetFileError("  E42", nullptr);
  EXPECT_EQ(FileErrorCode(), "E42");
  EXPECT_EQ(FileErrorText(), "File System Error : E42");
  // A null code leaves the code empty.
  SetFileError(nullptr, "  driver says no");
  EXPECT_EQ(FileErrorCode(), "");
  EXPECT_EQ(FileErrorText(), "driver says no");
  // Codes are capped at 80 characters and texts at 255.
  SetFileError(std::string(100, 'c').c_str(), std::string(300, 't').c_str());
  EXPECT_EQ(FileErrorCode(), std::string(80, 'c'));
  EXPECT_EQ(FileErrorText(), std::string(255, 't'));
  SetErrorFile(&file_object);
  EXPECT_EQ(GetErrorFile(), &file_object);
  // The post clears the error file but leaves the file error text in place, as the pop below
  // shows.
  PostError(2);
  EXPECT_EQ(GetErrorFile(), nullptr);  // posting resets the file
  // GetFileErrorText returns nothing directly: it pushes the text onto the string stack, and
  // PopString takes it off.
  GetFileErrorText();
  EXPECT_EQ(PopString(), std::string(255, 't'));
  ClearError();
  EXPECT_EQ(FileErrorText(), "");
  EXPECT_EQ(FileErrorCode(), "");
}

TEST_F(ErrorRecordTest, AppendErrorText) {
  PostError(2);
  // The appended text goes after the message with one blank between them.
  AppendErrorText("c:\\data.txt");
  EXPECT_EQ(ErrorText(), "File Not Found c:\\data.txt");
  // The result is cut at 255 characters, so once the text is full, later appends leave it
  // unchanged.
  AppendErrorText(std::string(300, 'x').c_str());
  const std::string full = ErrorText();
  EXPECT_EQ(full.size(), 255u);
  AppendErrorText("more");
  EXPECT_EQ(ErrorText(), full);
  GetErrorText();
  EXPECT_EQ(PopString(), full);
}

// Saves stack up and each restore takes the latest. The first save holds {35, E1/"first", OS 7}
// and the second holds {2, E2/"second"}. The post of 37 is undone by the first restore, which
// gives 2, and the second restore gives 35.
TEST_F(ErrorRecordTest, SaveAndRestore) {
  PostError(35);
  SetFileError("E1", "first");
  platform::SetLastOsError(7);
  SaveErrorState();
  PostError(2);
  SetFileError("E2", "second");
  SaveErrorState();
  PostError(37);
  RestoreErrorState();
  EXPECT_EQ(GetErrorCode(), 2);
  RestoreErrorState();
  EXPECT_EQ(GetErrorCode(), 35);
  EXPECT_EQ(ErrorText(), "Record Not Found");
  EXPECT_EQ(FileErrorText(), "first");
  EXPECT_EQ(FileErrorCode(), "E1");
  EXPECT_EQ(platform::GetLastOsError(), 7u);
  platform::SetLastOsError(9);
  RestoreErrorState();  // nothing saved: only the OS error is reset
  EXPECT_EQ(GetErrorCode(), 35);
  // With no saved state, the OS error still goes back to 7, the value the last restore brought
  // back, rather than keeping 9.
  EXPECT_EQ(platform::GetLastOsError(), 7u);
}

// A clear of a clear record writes nothing, so every write must make the record dirty: after
// each kind of write, starting from a record cleared twice, a clear empties every field.
TEST_F(ErrorRecordTest, AClearAfterAnyWriteEmptiesEveryField) {
  int file_object = 0;
  struct Case {
    const char* name;
    // Each case gets the address of `file_object`, which only the "error file" case uses.
    void (*write)(const void* file);
  } cases[] = {
      {"post", [](const void*) { PostError(35); }},
      {"post of the OS error", [](const void*) {
         platform::SetLastOsError(5);
         PostError(0);
         // Zeroing the OS error again stops it from affecting the clears and the later cases.
         platform::SetLastOsError(0);
       }},
      {"file error", [](const void*) { SetFileError("E1", "text"); }},
      {"file error without a text", [](const void*) { SetFileError("E1", nullptr); }},
      {"error file", [](const void* file) { SetErrorFile(file); }},
      {"appended text", [](const void*) { AppendErrorText(" leading blank"); }},
      {"restore", [](const void*) {
         PostError(2);
         SetFileError("E2", "saved");
         SaveErrorState();
         // The clear between save and restore leaves a clean record, so any dirt comes from the
         // restore alone.
         ClearError();
         RestoreErrorState();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearError();
    // The second clear meets a record that is already clear and writes nothing, so only the write
    // that follows can make the record dirty.
    ClearError();
    c.write(&file_object);
    ClearError();
    EXPECT_EQ(GetErrorCode(), 0);
    EXPECT_EQ(GetErrorOsCode(), 0u);
    EXPECT_EQ(GetErrorFile(), nullptr);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(FileErrorText(), "");
    EXPECT_EQ(FileErrorCode(), "");
  }
}

TEST_F(ErrorRecordTest, EachThreadHasItsOwnRecord) {
  PostError(35);
  std::int32_t other = -1;
  std::thread([&] {
    // A new thread starts with a clear record of its own, and its post does not reach the main
    // thread's record.
    other = GetErrorCode();
    PostError(2);
  }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(GetErrorCode(), 35);
}

// A provider that returns null models a thread that has no record.
ThreadState* NoThreadRecord() { return nullptr; }

TEST_F(ErrorRecordTest, WithoutAThreadRecord) {
  std::int32_t code = 0;
  std::string text;
  {
    ScopedHook<&SetThreadStateProvider> no_record(&NoThreadRecord);
    PostError(35);  // nowhere to post: ignored
    code = GetErrorCode();
    text = ErrorText();
  }
  // Both values were read inside the hook's scope and are checked here after the provider is back.
  // With no record, the code reads as 99 and the text as empty.
  EXPECT_EQ(code, 99);
  EXPECT_EQ(text, "");
}

// These capture what the report function received.
std::string g_caption, g_report;
void RecordReport(const char* caption, const char* text) {
  g_caption = caption;
  g_report = text;
}
std::int32_t g_hooked = 0;
// Starting at -1 lets a test tell that Halt never ran.
int g_halted = -1;
void Hook(std::int32_t number) { g_hooked = number; }
void Halt(int code) { g_halted = code; }

// The report's caption is "Runtime error" and its text is the error text, then " : ", then the
// detail. An empty detail drops the separator. The number is also posted to the record.
TEST_F(ErrorRecordTest, ReportRuntimeError) {
  ScopedHook<&SetRuntimeReport> report(&RecordReport);
  ReportRuntimeError(408, "in PROC1");
  EXPECT_EQ(g_caption, "Runtime error");
  // Under the string table, 408 reads "Long Integer Divide By Zero", not the built-in fallback
  // "Division by zero".
  EXPECT_EQ(g_report, "Long Integer Divide By Zero : in PROC1");
  EXPECT_EQ(GetErrorCode(), 408);
  ReportRuntimeError(408, "");
  EXPECT_EQ(g_report, "Long Integer Divide By Zero");
  // An empty override leaves only the detail, with no separator.
  SetMessageOverride(600, "");
  ReportRuntimeError(600, "detail only");
  EXPECT_EQ(g_report, "detail only");

  g_report.clear();
  ScopedHook<&SetRuntimeErrorHook> hook(&Hook);
  ScopedHook<&SetHaltFunction> halt(&Halt);
  // When a run-time error hook is set, it receives the number and the halt function gets code 2,
  // and the report is never made.
  ReportRuntimeError(409, "x");
  EXPECT_EQ(g_hooked, 409);
  EXPECT_EQ(g_halted, 2);
  EXPECT_EQ(g_report, "");  // the hook replaces the report
}

}  // namespace
}  // namespace tsl::core
