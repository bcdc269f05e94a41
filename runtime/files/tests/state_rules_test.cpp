// The state table: each opcode's required and forbidden bits and the errors they give,
// and the update after success and failure.
#include "runtime/files/state_rules.h"

#include <gtest/gtest.h>

namespace tsl::files {
namespace {

using namespace state;

constexpr uint32_t kOpenRW = kOpen | kWriteAccess;

struct CheckCase {
  const char* what;
  int32_t opcode;
  uint32_t state;
  int32_t expected;
  const char* position = nullptr;
};

TEST(CheckState, StandardErrorsByOpcode) {
  const CheckCase cases[] = {
      {"NEXT after OPEN without SET", 24, kOpen, 33},
      {"NEXT on a closed file", 24, 0, 37},
      {"NEXT with a sequence", 24, kOpen | kSequence, 0},
      {"OPEN on an open file", 25, kOpen | kSequence | kCurrentRecord, 52},
      {"SHARE on an open file", 48, kOpen, 52},
      {"OPEN on a closed file", 25, 0, 0},
      {"CLOSE during a transaction", 7, kOpen | kTransaction, 56},
      {"UNLOCK during a transaction", 50, kOpen | kLocked | kTransaction, 56},
      {"ADD to a read-only file", 1, kOpen, 5},
      {"ADD to a closed file", 1, 0, 37},
      {"ADD with write access", 1, kOpenRW, 0},
      {"PUT without a current record", 30, kOpenRW, 33},
      {"LOCKfile twice", 20, kOpen | kLocked | kNoOtherWriter, -1},
      {"UNLOCK without a lock", 50, kOpen, -1},
      {"STREAM twice", 56, kOpen | kStream, -1},
      {"BUILDfile on a closed file", 3, 0, 0},
      {"BUILDfile open, others may write", 3, kOpenRW, 63},
      {"BUILDfile open read-only deny-write", 3, kOpen | kNoOtherWriter, 5},
      {"BUILDfile open exclusive read-write", 3, kOpenRW | kNoOtherWriter, 0},
      {"COMMIT without a transaction", 8, kOpen, -1},
      {"COPY on an open file", 9, kOpen, 52},
      {"POINTERfile without current record", 27, kOpen, 33},
      {"opcode 0", 0, kOpen, 80},
      {"opcode 113", 113, kOpen, 80},
      {"opcode -1", -1, kOpen, 80},
      {"opcode without a row passes", 23, 0, 0},
      {"RESETfile with blanks", 63, kOpen, 35, "   "},
      {"RESETfile with empty text", 63, kOpen, 35, ""},
      {"RESETfile with a position", 63, kOpen, 0, "  x"},
      {"REGETfile on a closed file", 66, 0, 37, ""},
      {"NEXT during a BUILD", 24, kOpen | kSequence | kBuildRunning, 92},
      {"CLOSE during a BUILD", 7, kOpen | kBuildRunning, 0},
      {"NAME during a BUILD", 23, kOpen | kBuildRunning, 0},
      {"GET_PROPERTY during a BUILD", 72, kOpen | kBuildRunning, 0},
      {"RECORDSkey needs nothing from a key word", 33, kOpen, 0},
  };
  for (const CheckCase& c : cases) {
    uint32_t s = c.state;
    uint32_t post_actions = 0xFF;
    const int32_t got = CheckState(s, post_actions, c.opcode, nullptr,
                                   c.position ? c.position : "");
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(post_actions, 0u) << c.what;
    EXPECT_EQ(s, c.state) << c.what << ": the check never changes the state";
  }
}

TEST(CheckState, OnlyTextPositionsAreCheckedForBlanks) {
  for (const char* position : {"    ", "", "\x20\x20\x20\x20"}) {
    for (const int32_t opcode : {63, 66}) {  // RESETfile, REGETfile
      uint32_t s = kOpen;
      uint32_t post_actions = 0;
      EXPECT_EQ(CheckState(s, post_actions, opcode, nullptr, position, PositionKind::kText), 35);
      EXPECT_EQ(CheckState(s, post_actions, opcode, nullptr, position, PositionKind::kBinary), 0)
          << "a binary position's bytes are all valid";
    }
  }
}

TEST(CheckState, DynamicKeyMustBeBuilt) {
  DriverKeyData key;
  key.flags = 0x40;
  uint32_t s = kOpen;
  uint32_t post_actions = 0;
  EXPECT_EQ(CheckState(s, post_actions, 42, &key), 46);  // SETfilekey, index not built
  key.state = kKeyBuilt;
  EXPECT_EQ(CheckState(s, post_actions, 42, &key), 0);
  // A key that is not dynamic is not asked.
  DriverKeyData plain;
  EXPECT_EQ(CheckState(s, post_actions, 42, &plain), 0);
}

TEST(UpdateState, SuccessSetsAndClears) {
  uint32_t s = 0, pa = 0;
  UpdateState(s, pa, 25, nullptr, 0);  // OPEN
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(pa, post::kClearError);

  s |= kWriteAccess;
  pa = 0;
  UpdateState(s, pa, 41, nullptr, 0);  // SETfile
  EXPECT_EQ(s, kOpenRW | kSequence | kFreshSequence);
  EXPECT_EQ(pa, 0x25u);

  pa = 0;
  UpdateState(s, pa, 24, nullptr, 0);  // NEXT
  EXPECT_EQ(s, kOpenRW | kSequence | kFreshSequence | kCurrentRecord);
  EXPECT_EQ(pa, 0x15u);

  pa = 0;
  UpdateState(s, pa, 7, nullptr, 0);  // CLOSE drops everything
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(pa, 0x3u);
}

TEST(UpdateState, FailureDropsItsBits) {
  const uint32_t before = kOpen | kSequence | kFreshSequence | kCurrentRecord | kWatched;
  uint32_t s = before, pa = 0;
  UpdateState(s, pa, 24, nullptr, 33);  // failed NEXT
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(pa, 0u);

  s = before;
  UpdateState(s, pa, 24, nullptr, 43);  // Record Is Already Held keeps the sequence
  EXPECT_EQ(s, kOpen | kSequence);

  s = before | kWatchRequested;
  UpdateState(s, pa, 20, nullptr, -1);  // any failure drops the WATCH bits
  EXPECT_EQ(s, before & ~kWatched);
}

TEST(UpdateState, WatchAndHoldCarryOverToTheRecordRead) {
  uint32_t s = kOpen | kSequence, pa = 0;
  UpdateState(s, pa, 58, nullptr, 0);  // WATCH
  EXPECT_TRUE(s & kWatchRequested);
  UpdateState(s, pa, 24, nullptr, 0);  // NEXT
  EXPECT_TRUE(s & kWatched);
  EXPECT_FALSE(s & kWatchRequested);
  UpdateState(s, pa, 24, nullptr, 0);  // NEXT without WATCH
  EXPECT_FALSE(s & kWatched);

  UpdateState(s, pa, 18, nullptr, 0);  // HOLDfile
  UpdateState(s, pa, 16, nullptr, 0);  // GETfileptr
  EXPECT_TRUE(s & kHeld);
  EXPECT_FALSE(s & kHoldRequested);
  UpdateState(s, pa, 1, nullptr, 0);  // ADD clears the watched and held bits
  EXPECT_FALSE(s & (kHeld | kWatched));
  s |= kHeld;
  UpdateState(s, pa, 4, nullptr, 0);  // APPEND leaves them
  EXPECT_TRUE(s & kHeld);
}

TEST(UpdateState, KeyBuiltBitGoesToTheDynamicKeyOnly) {
  DriverKeyData key;
  key.flags = 0x40;
  uint32_t s = kOpen, pa = 0;
  UpdateState(s, pa, 5, &key, 0);  // BUILDdyn
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(key.state, kKeyBuilt);
  UpdateState(s, pa, 200, &key, 0);  // no row: nothing happens
  EXPECT_EQ(s, kOpen);
}

TEST(OpcodeRules, RowsWithoutEntriesAreZero) {
  for (int32_t op : {23, 35, 39, 72, 74, 82, 86, 87, 91, 98, 99, 100, 101, 102, 103, 104, 107,
                     109, 112}) {
    const OpcodeRule* r = RuleFor(op);
    ASSERT_NE(r, nullptr) << op;
    EXPECT_EQ(r->post_actions | r->requires_bits | r->forbids | r->sets | r->clears |
                  r->clears_on_failure,
              0u)
        << op;
  }
  EXPECT_EQ(RuleFor(0), nullptr);
  EXPECT_EQ(RuleFor(113), nullptr);
}

TEST(OpcodeNames, Table) {
  EXPECT_EQ(OpcodeName(0), "(0)");
  EXPECT_EQ(OpcodeName(1), "ADD");
  EXPECT_EQ(OpcodeName(59), "APPENDlen");
  EXPECT_EQ(OpcodeName(101), "(101)");
  EXPECT_EQ(OpcodeName(104), "DESTROY");
  EXPECT_EQ(OpcodeName(105), "");
  EXPECT_EQ(OpcodeName(-3), "");
}

}  // namespace
}  // namespace tsl::files
