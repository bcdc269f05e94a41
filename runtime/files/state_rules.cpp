// The slow half of the state check: which refusal an operation gets (portable).
#include "runtime/files/state_rules.h"

namespace tsl::files {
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
    if ((s & state::kBuildRunning) != 0 && !(row.flags & opflag::kDuringBuild)) return 92;
    const uint32_t forbidden = s & row.rule.forbids;
    if (forbidden & state::kOpen) return 52;         // File Already Open
    if (forbidden & state::kTransaction) return 56;  // LOGOUT Already Active
    if (forbidden != 0) return -1;
    if ((row.flags & opflag::kTakesPosition) && kind == PositionKind::kText &&
        IsBlank(position))
      return 35;  // Record Not Found
    return 0;
  }

  if (missing & state::kOpen) return 37;      // File Not Open
  if (missing & state::kKeyBuilt) return 46;  // Key File Must Be Rebuilt
  // The BUILD-like operations need exclusive write access but open a closed file
  // themselves, so on a closed file the check lets them through.
  if ((s & state::kOpen) == 0) return 0;
  if (missing & (state::kCurrentRecord | state::kSequence)) return 33;  // Record Not Available
  if (missing & state::kNoOtherWriter) return 63;  // Exclusive Access Required
  if (missing & state::kWriteAccess) return 5;     // Access Denied
  return -1;
}

}  // namespace rules_internal
}  // namespace tsl::files
