// Named error numbers against the built-in texts, and the quiet result types.
#include "runtime/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/error_codes.h"
#include "runtime/core/error_texts.h"

namespace tsl::core {
namespace {

// Each name against the text its number has in the built-in table: a name given the wrong
// number shows up as a text that does not fit it.
const struct {
  // The named code under test; ErrorNumber turns it into the number that is looked up in the
  // built-in table.
  ErrorCode code;
  // The exact text expected for that number, compared character for character, so the lower-case
  // words in "Bad drive" and "Stack overflow" must match too.
  const char* text;
} kNamedTexts[] = {
    {ErrorCode::kFileNotFound, "File Not Found"},
    {ErrorCode::kPathNotFound, "Path Not Found"},
    {ErrorCode::kTooManyOpenFiles, "Too Many Open Files"},
    {ErrorCode::kAccessDenied, "Access Denied"},
    {ErrorCode::kMemoryCorrupted, "Memory Corrupted"},
    {ErrorCode::kInsufficientMemory, "Insufficient Memory"},
    {ErrorCode::kBadDrive, "Bad drive"},
    {ErrorCode::kEntryNotFound, "Entry Not Found"},
    {ErrorCode::kFileAlreadyLocked, "File Is Already Locked"},
    {ErrorCode::kRecordNotAvailable, "Record Not Available"},
    {ErrorCode::kRecordNotFound, "Record Not Found"},
    {ErrorCode::kInvalidDataFile, "Invalid Data File"},
    {ErrorCode::kFileNotOpen, "File Not Open"},
    {ErrorCode::kInvalidKeyFile, "Invalid Key File"},
    {ErrorCode::kCreatesDuplicateKey, "Creates Duplicate Key"},
    {ErrorCode::kRecordAlreadyHeld, "Record Is Already Held"},
    {ErrorCode::kInvalidFilename, "Invalid Filename"},
    {ErrorCode::kKeyFileMustBeRebuilt, "Key File Must Be Rebuilt"},
    {ErrorCode::kInvalidRecordDeclaration, "Invalid Record Declaration"},
    {ErrorCode::kUnableToLogTransaction, "Unable To Log Transaction"},
    {ErrorCode::kFileAlreadyOpen, "File Already Open"},
    {ErrorCode::kInvalidTesselFile, "Invalid Tessel File"},
    {ErrorCode::kNoCreateAttribute, "No Create Attribute"},
    {ErrorCode::kFileMustBeShared, "File Must Be Shared"},
    {ErrorCode::kLogoutAlreadyActive, "LOGOUT Already Active"},
    {ErrorCode::kInvalidMemoFile, "Invalid Memo File"},
    {ErrorCode::kExclusiveAccessRequired, "Exclusive Access Required"},
    {ErrorCode::kSharingViolation, "Sharing Violation"},
    {ErrorCode::kUnableToRollback, "Unable To ROLLBACK Transaction"},
    {ErrorCode::kMemoFileMissing, "Memo File Missing"},
    {ErrorCode::kInvalidFieldTypeDescriptor, "Invalid Field Type Descriptor"},
    {ErrorCode::kInvalidIndexString, "Invalid Index String"},
    {ErrorCode::kUnableToAccessIndex, "Unable To Access Index"},
    {ErrorCode::kInvalidNumberOfParameters, "Invalid Number Of Parameters"},
    {ErrorCode::kUnsupportedDataType, "Unsupported Data Type In File"},
    {ErrorCode::kUnsupportedDriverFunction, "Unsupported File Driver Function"},
    {ErrorCode::kUnknownErrorPosted, "Unknown Error Posted"},
    {ErrorCode::kInvalidKeyLength, "Invalid Key Length"},
    {ErrorCode::kRecordChangedByAnotherStation, "Record Changed By Another Station"},
    {ErrorCode::kFileSystemError, "File System Error"},
    {ErrorCode::kLogoutNotActive, "LOGOUT Not Active"},
    {ErrorCode::kBuildInProgress, "BUILD In Progress"},
    {ErrorCode::kBuildCancelled, "BUILD Cancelled"},
    {ErrorCode::kServerNotFound, "Server Not Found"},
    {ErrorCode::kRemoteObjectNotFound, "Remote Object Not Found"},
    {ErrorCode::kStreamError, "Stream Error"},
    {ErrorCode::kTriggerError, "Trigger Error"},
    {ErrorCode::kStackOverflow, "Stack overflow"},
    {ErrorCode::kNullPointer, "Null pointer de-reference"},
    {ErrorCode::kArithmeticOverflow, "Arithmetic Overflow"},
    {ErrorCode::kValueOutOfRange, "Variable out of range"},
    {ErrorCode::kNoReturnValue, "No return value from function"},
    {ErrorCode::kNoMatchingCase, "No matching Case Label"},
    {ErrorCode::kDivideByZero, "Long Integer Divide By Zero"},
    {ErrorCode::kIndexOutOfRange, "Index out of range"},
    {ErrorCode::kPureVirtualCall, "Pure Virtual Function Called"},
    {ErrorCode::kRecursiveStaticInit, "Recursive call into initialization of static data"},
    {ErrorCode::kStaticInitContext, "Context fault on initialization of static data"},
    {ErrorCode::kEventToReportControl, "Event posted to a report control"},
    {ErrorCode::kReportRecordTooLarge, "Metafile record too large in report"},
    {ErrorCode::kPrinterOpenFailed, "Unexpected error opening printer device"},
    {ErrorCode::kReportAlreadyOpen, "Report is already open"},
    {ErrorCode::kApplicationAlreadyActive, "Unable to open APPLICATION (APPLICATION already active)"},
    {ErrorCode::kApplicationWhileModal, "Unable to open APPLICATION (system is MODAL)"},
    {ErrorCode::kCannotOpenApplication, "Unable to open APPLICATION"},
    {ErrorCode::kCannotOpenWindow, "Unable to open WINDOW or REPORT"},
    {ErrorCode::kMdiWithoutApplication, "Unable to open MDI window (No APPLICATION active)"},
    {ErrorCode::kMdiWhileModal, "Unable to open MDI window (system is MODAL)"},
    {ErrorCode::kMdiOnApplicationThread, "Unable to open MDI window on APPLICATION's thread"},
    {ErrorCode::kCannotOpenMdiWindow, "Unable to open MDI WINDOW"},
    {ErrorCode::kTooManyKeystrokes, "Too many keystrokes PRESSed"},
    {ErrorCode::kWindowAlreadyOpen, "Window is already open"},
    {ErrorCode::kWindowNotOpen, "Window is not open"},
    {ErrorCode::kAcceptWithoutWindow, "ACCEPT loop requires a window"},
    {ErrorCode::kPrintOutsideReport, "PRINT must only be called for reports"},
    {ErrorCode::kEndPageOutsideReport, "ENDPAGE must only be called for reports"},
    {ErrorCode::kAcceptWhileModal, "Unable to process ACCEPT (system is MODAL)"},
    {ErrorCode::kControlWhileModal, "Unable to create control (system is MODAL)"},
    {ErrorCode::kOperationWhileModal, "Unable to complete operation (system is MODAL)"},
    {ErrorCode::kSliderNeeds32Bit, "Slider controls are only available in 32-bit programs"},
    {ErrorCode::kModalEventOnOtherThread, "Attempt to execute a modal event for not current thread"},
    {ErrorCode::kInvalidExpression, "Invalid expression for EVALUATE"},
    {ErrorCode::kNotBound, "BIND has not been called for"},
    {ErrorCode::kMismatchedPushBind, "Mismatched PUSHBIND/POPBIND"},
    {ErrorCode::kNoEvaluator, "No evaluator exists"},
    {ErrorCode::kUnknownContext, "Unknown evaluation context"},
    {ErrorCode::kOmittedParameter, "Not-omittable parameter of built-in function is omitted"},
};

// Every row is looked up by its number. A number with no built-in text stops the whole test
// through ASSERT_TRUE, with that row's text streamed after the failure. A text that merely differs
// is reported by EXPECT_EQ with the number, and the loop goes on to the next row.
TEST(ErrorCodes, NamesFitTheBuiltInTexts) {
  for (const auto& row : kNamedTexts) {
    std::string text;
    // The number is cast to std::uint32_t for the lookup, which fills text and answers with its
    // bool whether the table has an entry.
    ASSERT_TRUE(BuiltinErrorText(std::uint32_t(ErrorNumber(row.code)), text)) << row.text;
    EXPECT_EQ(text, row.text) << "number " << ErrorNumber(row.code);
  }
}

// A default Status and one built from kNone both read as ok. Any other code makes a failure whose
// bool conversion is false and whose error() gives that same code back.
TEST(Result, StatusIsSuccessOrOneNumber) {
  EXPECT_TRUE(Status().ok());
  EXPECT_TRUE(Status(ErrorCode::kNone).ok());
  // Copy-initialization from an ErrorCode, so the code must convert implicitly into a Status.
  const Status failed = ErrorCode::kEntryNotFound;
  EXPECT_FALSE(failed.ok());
  // The bool conversion agrees with ok(), so a Status can stand directly in a condition.
  EXPECT_FALSE(bool(failed));
  EXPECT_EQ(failed.error(), ErrorCode::kEntryNotFound);
}

// Result<T> converts implicitly from either a T or an ErrorCode. A value makes it ok, with an ok
// status(). A code makes it a failure whose error() and status().error() both give the code back.
TEST(Result, HoldsAValueOrAnError) {
  Result<std::string> good = std::string("abc");
  ASSERT_TRUE(good.ok());
  // operator* yields the held string itself and operator-> reaches its members, so size() of "abc"
  // is 3.
  EXPECT_EQ(*good, "abc");
  EXPECT_EQ(good->size(), 3u);
  EXPECT_TRUE(good.status().ok());

  Result<std::string> bad = ErrorCode::kInsufficientMemory;
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), ErrorCode::kInsufficientMemory);
  EXPECT_EQ(bad.status().error(), ErrorCode::kInsufficientMemory);

  // A value that only moves comes out whole.
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  // value() on an rvalue Result moves a move-only unique_ptr out, so the pointer taken is non-null
  // and still points at 7.
  std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
}

// Unlike Status, a Result built from kNone is not ok: it holds no value, so it stays a failure,
// and error() reports kUnknownErrorPosted in its place.
TEST(Result, AFailureWithoutANumberIsStillAFailure) {
  Result<int> r = ErrorCode::kNone;
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ErrorCode::kUnknownErrorPosted);
}

}  // namespace
}  // namespace tsl::core
