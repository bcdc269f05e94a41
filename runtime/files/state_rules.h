// The file state word and the check and update that apply each operation's state rule
// (its row in opcodes.h) to it (portable). Every driver runs CheckState before an operation
// and UpdateState after it, so the standard file errors come from one table.
#pragma once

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

// What a driver's saved positions are: text, which must not be blank, or binary bytes,
// whose every value is a position (the driver checks their length itself).
enum class PositionKind { kText, kBinary };

namespace rules_internal {
// The rest of CheckState once the quick test found something to look at.
int32_t CheckStateRest(uint32_t s, const OpcodeRow& row, uint32_t missing,
                       std::string_view position, PositionKind kind);
}  // namespace rules_internal

// The state rule of an operation from 1 to 112 (all zero for operations that change and
// require nothing); other numbers have none (nullptr).
constexpr const OpcodeRule* RuleFor(Opcode op) {
  const OpcodeRow& row = RowOf(op);
  return (row.flags & opflag::kNoRule) ? nullptr : &row.rule;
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
inline int32_t CheckState(uint32_t& s, uint32_t& post_actions, Opcode op,
                          const DriverKeyData* key, std::string_view position = {},
                          PositionKind kind = PositionKind::kText) {
  post_actions = 0;
  const OpcodeRow& row = RowOf(op);
  if (row.flags & opflag::kNoRule) return 80;  // Unsupported File Driver Function
  const OpcodeRule& rule = row.rule;
  uint32_t missing = rule.requires_bits & ~s & ~state::kKeyBuilt;
  if (missing == 0 && key != nullptr && key->IsDynamic())
    missing = rule.requires_bits & state::kKeyBuilt & ~key->state;
  if (missing == 0 && (s & (rule.forbids | state::kBuildRunning)) == 0 &&
      !(row.flags & opflag::kTakesPosition))
    return 0;
  return rules_internal::CheckStateRest(s, row, missing, position, kind);
}

// Applies the opcode's row after the operation ended with error (0 success, -1 or a code
// for failure).
inline void UpdateState(uint32_t& s, uint32_t& post_actions, Opcode op, DriverKeyData* key,
                        int32_t error) {
  const OpcodeRule* rule = RuleFor(op);
  if (rule == nullptr) return;

  if (error != 0) {
    uint32_t drop = rule->clears_on_failure;
    if (error == 43) drop &= ~state::kSequence;  // Record Is Already Held keeps the sequence
    s &= ~drop;
    s &= ~(state::kWatchRequested | state::kWatched);
    return;
  }

  // A record read that ends a WATCH or HOLD request turns the request into its effect
  // (kWatched and kHeld sit one bit above their requests): set when requested, else
  // cleared. Without branches: a NEXT runs this on every call.
  static_assert(state::kWatched == state::kWatchRequested << 1 &&
                state::kHeld == state::kHoldRequested << 1);
  const uint32_t carried = rule->clears & (state::kWatchRequested | state::kHoldRequested);
  s = (s & ~(carried << 1)) | ((s & carried) << 1);
  if ((rule->clears & state::kOpen) && (s & state::kOpen)) s = 0;
  s |= rule->sets & ~state::kKeyBuilt;
  s &= ~(rule->clears & ~state::kKeyBuilt);
  if (key != nullptr && key->IsDynamic()) {
    key->state |= rule->sets & state::kKeyBuilt;
    key->state &= ~(rule->clears & state::kKeyBuilt);
  }
  post_actions |= rule->post_actions;
}

}  // namespace tsl::files
