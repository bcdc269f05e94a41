// The numbers the runtime posts into the error record, by name. Their texts are in
// error_texts.cpp (a program's string table or a message override may replace them).
// Portable.
#pragma once

#include <cstdint>

namespace tsl::core {

enum class ErrorCode : std::int32_t {
  kNone = 0,

  // Files, drivers and queues.
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kMemoryCorrupted = 7,  // also: an operation on a queue that does not exist
  kInsufficientMemory = 8,
  kBadDrive = 15,
  kEntryNotFound = 30,
  kFileAlreadyLocked = 32,
  kRecordNotAvailable = 33,
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kInvalidKeyFile = 38,
  kCreatesDuplicateKey = 40,
  kRecordAlreadyHeld = 43,
  kInvalidFilename = 45,
  kKeyFileMustBeRebuilt = 46,
  kInvalidRecordDeclaration = 47,
  kUnableToLogTransaction = 48,
  kFileAlreadyOpen = 52,
  kInvalidTesselFile = 53,
  kNoCreateAttribute = 54,
  kFileMustBeShared = 55,
  kLogoutAlreadyActive = 56,
  kInvalidMemoFile = 57,
  kExclusiveAccessRequired = 63,
  kSharingViolation = 64,
  kUnableToRollback = 65,
  kMemoFileMissing = 73,
  kInvalidFieldTypeDescriptor = 75,
  kInvalidIndexString = 76,
  kUnableToAccessIndex = 77,
  kInvalidNumberOfParameters = 78,
  kUnsupportedDataType = 79,
  kUnsupportedDriverFunction = 80,
  kUnknownErrorPosted = 81,
  kInvalidKeyLength = 88,
  kRecordChangedByAnotherStation = 89,
  kFileSystemError = 90,
  kLogoutNotActive = 91,
  kBuildInProgress = 92,
  kBuildCancelled = 93,
  kServerNotFound = 95,
  kRemoteObjectNotFound = 96,
  kStreamError = 97,
  kRuntimeNotInitialised = 99,  // read by GetErrorCode on a thread without state
  kTriggerError = 100,

  // Operating-system errors are posted as 300 plus the system's code.
  kOsErrorBase = 300,

  // Run-time faults.
  kStackOverflow = 401,
  kNullPointer = 402,
  kSignal = 403,
  kArithmeticOverflow = 404,
  kValueOutOfRange = 405,
  kNoReturnValue = 406,
  kNoMatchingCase = 407,
  kDivideByZero = 408,
  kIndexOutOfRange = 409,
  kPureVirtualCall = 410,
  kRecursiveStaticInit = 411,
  kStaticInitContext = 412,

  // Internal errors of the runtime.
  kInternal501 = 501,
  kInternal502 = 502,
  kNoThreadRecord = 504,
  kInternal506 = 506,  // a native handle given to a control is not a window
  kInternal510 = 510,  // a window opened on a report or on an owner without a window

  // The window and report engine.
  kEventToReportControl = 522,
  kReportRecordTooLarge = 523,
  kPrinterOpenFailed = 524,
  kReportAlreadyOpen = 525,
  kApplicationAlreadyActive = 526,
  kApplicationWhileModal = 527,
  kCannotOpenApplication = 528,
  kCannotOpenWindow = 529,
  kMdiWithoutApplication = 530,
  kMdiWhileModal = 531,
  kMdiOnApplicationThread = 532,
  kCannotOpenMdiWindow = 533,
  kTooManyKeystrokes = 534,
  kWindowAlreadyOpen = 535,
  kWindowNotOpen = 536,
  kAcceptWithoutWindow = 537,
  kPrintOutsideReport = 538,
  kEndPageOutsideReport = 539,
  kAcceptWhileModal = 540,
  kControlWhileModal = 541,
  kOperationWhileModal = 542,
  kSliderNeeds32Bit = 543,
  kModalEventOnOtherThread = 545,

  // The expression evaluator.
  kInvalidExpression = 1010,
  kNotBound = 1011,
  kMismatchedPushBind = 1012,
  kNoEvaluator = 1013,
  kUnknownContext = 1014,
  kOmittedParameter = 1015,
};

// The number as the error record stores it.
constexpr std::int32_t ErrorNumber(ErrorCode code) { return static_cast<std::int32_t>(code); }

}  // namespace tsl::core
