// The slow half of the state check: which refusal an operation gets (portable).
#include "runtime/files/state_rules.h"

#include "runtime/core/error_codes.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

}  // namespace

namespace rules_internal {

int32_t CheckStateRest(uint32_t s, const OpcodeRow& row, uint32_t missing,
                       std::string_view position, PositionKind kind) {
  if (missing == 0) {
    if ((s & state::kBuildRunning) != 0 && !(row.flags & opflag::kDuringBuild)) return ErrorNumber(kBuildInProgress);
    const uint32_t forbidden = s & row.rule.forbids;
    if (forbidden & state::kOpen) return ErrorNumber(kFileAlreadyOpen);
    if (forbidden & state::kTransaction) return ErrorNumber(kLogoutAlreadyActive);
    if (forbidden != 0) return -1;
    if ((row.flags & opflag::kTakesPosition) && kind == PositionKind::kText &&
        IsBlank(position))
      return ErrorNumber(kRecordNotFound);
    return 0;
  }

  if (missing & state::kOpen) return ErrorNumber(kFileNotOpen);
  if (missing & state::kKeyBuilt) return ErrorNumber(kKeyFileMustBeRebuilt);
  // The BUILD-like operations need exclusive write access but open a closed file
  // themselves, so on a closed file the check lets them through.
  if ((s & state::kOpen) == 0) return 0;
  if (missing & (state::kCurrentRecord | state::kSequence)) return ErrorNumber(kRecordNotAvailable);
  if (missing & state::kNoOtherWriter) return ErrorNumber(kExclusiveAccessRequired);
  if (missing & state::kWriteAccess) return ErrorNumber(kAccessDenied);
  return -1;
}

}  // namespace rules_internal
}  // namespace tsl::files
