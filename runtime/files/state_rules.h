// The file state word and the per-opcode rules that check and update it (portable).
// Every driver runs CheckState before an operation and UpdateState after it, so the
// standard file errors come from one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/files/opcodes.h"

namespace tsl::files {

// Bits of a driver instance's state word.
namespace state {
inline constexpr uint32_t kOpen = 0x0001;
inline constexpr uint32_t kCurrentRecord = 0x0002;
inline constexpr uint32_t kTransaction = 0x0004;
inline constexpr uint32_t kStream = 0x0008;
inline constexpr uint32_t kLocked = 0x0010;
inline constexpr uint32_t kSequence = 0x0020;
inline constexpr uint32_t kWriteAccess = 0x0040;
inline constexpr uint32_t kNoOtherWriter = 0x0080;
inline constexpr uint32_t kKeyBuilt = 0x0100;  // only in a dynamic key's own word
inline constexpr uint32_t kWatchRequested = 0x0200;
inline constexpr uint32_t kWatched = 0x0400;
inline constexpr uint32_t kHoldRequested = 0x0800;
inline constexpr uint32_t kHeld = 0x1000;
inline constexpr uint32_t kFreshSequence = 0x2000;
inline constexpr uint32_t kBuildRunning = 0x4000;
}  // namespace state

// Post actions: what the driver's completion step does after a successful operation.
namespace post {
inline constexpr uint32_t kClearError = 0x01;
inline constexpr uint32_t kForgetRecordOp = 0x02;
inline constexpr uint32_t kRememberLastOp = 0x04;
inline constexpr uint32_t kRememberRecordOp = 0x10;
inline constexpr uint32_t kDropResync = 0x20;
}  // namespace post

struct OpcodeRule {
  uint32_t post_actions;
  uint32_t requires_bits;
  uint32_t forbids;
  uint32_t sets;
  uint32_t clears;
  uint32_t clears_on_failure;
};

// What a driver's saved positions are: text, which must not be blank, or binary bytes,
// whose every value is a position (the driver checks their length itself).
enum class PositionKind { kText, kBinary };

namespace rules_internal {
// RESET and REGET by file or key take a saved position, which must not be blank.
inline bool IsPositionCheckOpcode(int32_t opcode) {
  return opcode == static_cast<int32_t>(Opcode::kRESETfile) ||
         opcode == static_cast<int32_t>(Opcode::kRESETkey) ||
         opcode == static_cast<int32_t>(Opcode::kREGETfile) ||
         opcode == static_cast<int32_t>(Opcode::kREGETkey);
}
// The rule rows by opcode, 0 to kLastOpcode (row 0 and opcodes without a row are zeros).
extern const std::array<OpcodeRule, kLastOpcode + 1> kTable;
// The rest of CheckState once the quick test found something to look at.
int32_t CheckStateRest(uint32_t s, int32_t opcode, uint32_t missing, uint32_t forbids,
                       std::string_view position, PositionKind kind);
}  // namespace rules_internal

// The rule row of an opcode from 1 to 112; all zero for opcodes without a row. Opcodes
// outside 1 to 112 have no row (nullptr).
inline const OpcodeRule* RuleFor(int32_t opcode) {
  if (opcode < 1 || opcode > kLastOpcode) return nullptr;
  return &rules_internal::kTable[static_cast<size_t>(opcode)];
}

// A driver's data for one key of an open file; the shared code only reads the owner, the
// dynamic flag (0x40) and the index-built bit (0x0100) of its state word.
struct DriverKeyData {
  const void* instance = nullptr;
  uint8_t flags = 0;
  uint32_t state = 0;
  bool IsDynamic() const { return (flags & 0x40) != 0; }
};

// Checks an operation against the state word before the driver works. Resets
// post_actions to 0. Answers 0 to go on, -1 for a refusal without a code, or a file error
// code (37 "File Not Open", 33 "Record Not Available", 52 "File Already Open", ...).
// position is the string argument of RESETfile, RESETkey, REGETfile and REGETkey; only a
// text position is refused for being blank.
// Inline, as is UpdateState: every driver call runs both, and an operation the state
// allows (the usual case) is answered by a few bit tests.
inline int32_t CheckState(uint32_t& s, uint32_t& post_actions, int32_t opcode,
                          const DriverKeyData* key, std::string_view position = {},
                          PositionKind kind = PositionKind::kText) {
  post_actions = 0;
  const OpcodeRule* rule = RuleFor(opcode);
  if (rule == nullptr) return 80;  // Unsupported File Driver Function
  uint32_t missing = rule->requires_bits & ~s & ~state::kKeyBuilt;
  if (missing == 0 && key != nullptr && key->IsDynamic())
    missing = rule->requires_bits & state::kKeyBuilt & ~key->state;
  const uint32_t forbids = rule->forbids;
  if (missing == 0 && (s & (forbids | state::kBuildRunning)) == 0 &&
      !rules_internal::IsPositionCheckOpcode(opcode))
    return 0;
  return rules_internal::CheckStateRest(s, opcode, missing, forbids, position, kind);
}

// Applies the opcode's row after the operation ended with error (0 success, -1 or a code
// for failure).
inline void UpdateState(uint32_t& s, uint32_t& post_actions, int32_t opcode, DriverKeyData* key,
                        int32_t error) {
  const OpcodeRule* rule = RuleFor(opcode);
  if (rule == nullptr) return;

  if (error != 0) {
    uint32_t drop = rule->clears_on_failure;
    if (error == 43) drop &= ~state::kSequence;  // Record Is Already Held keeps the sequence
    s &= ~drop;
    s &= ~(state::kWatchRequested | state::kWatched);
    return;
  }

  if (rule->clears & state::kWatchRequested) {
    if (s & state::kWatchRequested)
      s |= state::kWatched;
    else
      s &= ~state::kWatched;
  }
  if ((rule->clears & state::kOpen) && (s & state::kOpen)) s = 0;
  if (rule->clears & state::kHoldRequested) {
    if (s & state::kHoldRequested)
      s |= state::kHeld;
    else
      s &= ~state::kHeld;
  }
  s |= rule->sets & ~state::kKeyBuilt;
  s &= ~(rule->clears & ~state::kKeyBuilt);
  if (key != nullptr && key->IsDynamic()) {
    key->state |= rule->sets & state::kKeyBuilt;
    key->state &= ~(rule->clears & state::kKeyBuilt);
  }
  post_actions |= rule->post_actions;
}

}  // namespace tsl::files
