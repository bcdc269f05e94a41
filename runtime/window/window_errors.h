// Internal errors of the window engine: numbers and details, and the one function through
// which they are reported. Portable.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/error_codes.h"

namespace tsl::window {

// The runtime's error numbers; the window engine reports kInternal501, kInternal502 and
// kNoThreadRecord (504).
using InternalError = core::ErrorCode;

// Details that say which part of the engine failed.
inline constexpr std::string_view kDetailDialog = "WSLDIAL";       // lookup and use list
inline constexpr std::string_view kDetailUse = "CTLUSE";           // bad use descriptor
inline constexpr std::string_view kDetailField = "WSLFIELD";       // control without owner
inline constexpr std::string_view kDetailCorrupt = "WSLDESC";      // corrupt description
inline constexpr std::string_view kDetailNestedLookup = "WSLLOCK"; // lookup while holding
inline constexpr std::string_view kDetailInvalidHandle = "CTLMAIN - invalid handle";

// Reports an internal error of the window engine through the core's ReportRuntimeError:
// posts it on the thread's error record and shows "text : detail". Any thread.
void ReportWindowError(InternalError number, std::string_view detail);

// The last error reported on the calling thread, for callers that must tell a failure
// from an empty result (and for tests). number 0 = none.
struct WindowErrorNote {
  int number = 0;
  std::string detail;
};
const WindowErrorNote& LastWindowError();
void ClearLastWindowError();

}  // namespace tsl::window
