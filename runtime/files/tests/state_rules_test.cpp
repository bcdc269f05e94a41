// The operation rows: each opcode's required and forbidden bits and the errors they give,
// the update after success and failure, and the facts the other parts read from a row.
#include "runtime/files/state_rules.h"

#include <gtest/gtest.h>

namespace tsl::files {
namespace {

using namespace state;

// Read-write open state for the cases that need write access, such as ADD, PUT and the exclusive
// BUILDfile case.
constexpr uint32_t kOpenRW = kOpen | kWriteAccess;

// One CheckState probe: the opcode, the state bits before the call and the expected result, where
// 0 means the check passes; a null position is passed as an empty string.
struct CheckCase {
  const char* what;
  Opcode op;
  uint32_t state;
  int32_t expected;
  const char* position = nullptr;
};

// Each row checks one opcode against one state; numbers outside the table (0, 113 and -1) give 80,
// while a known opcode whose row is all zero, such as NAME on a closed file, passes.
TEST(CheckState, StandardErrorsByOpcode) {
  const CheckCase cases[] = {
      {"NEXT after OPEN without SET", Opcode::kNEXT, kOpen, 33},
      {"NEXT on a closed file", Opcode::kNEXT, 0, 37},
      {"NEXT with a sequence", Opcode::kNEXT, kOpen | kSequence, 0},
      {"OPEN on an open file", Opcode::kOPEN, kOpen | kSequence | kCurrentRecord, 52},
      {"SHARE on an open file", Opcode::kSHARE, kOpen, 52},
      {"OPEN on a closed file", Opcode::kOPEN, 0, 0},
      {"CLOSE during a transaction", Opcode::kCLOSE, kOpen | kTransaction, 56},
      {"UNLOCK during a transaction", Opcode::kUNLOCK, kOpen | kLocked | kTransaction, 56},
      {"ADD to a read-only file", Opcode::kADD, kOpen, 5},
      {"ADD to a closed file", Opcode::kADD, 0, 37},
      {"ADD with write access", Opcode::kADD, kOpenRW, 0},
      {"PUT without a current record", Opcode::kPUT, kOpenRW, 33},
      {"LOCKfile twice", Opcode::kLOCKfile, kOpen | kLocked | kNoOtherWriter, -1},
      {"UNLOCK without a lock", Opcode::kUNLOCK, kOpen, -1},
      {"STREAM twice", Opcode::kSTREAM, kOpen | kStream, -1},
      {"BUILDfile on a closed file", Opcode::kBUILDfile, 0, 0},
      {"BUILDfile open, others may write", Opcode::kBUILDfile, kOpenRW, 63},
      {"BUILDfile open read-only deny-write", Opcode::kBUILDfile, kOpen | kNoOtherWriter, 5},
      {"BUILDfile open exclusive read-write", Opcode::kBUILDfile, kOpenRW | kNoOtherWriter, 0},
      {"COMMIT without a transaction", Opcode::kCOMMIT, kOpen, -1},
      {"COPY on an open file", Opcode::kCOPY, kOpen, 52},
      {"POINTERfile without current record", Opcode::kPOINTERfile, kOpen, 33},
      {"opcode 0", Opcode::kNone, kOpen, 80},
      {"opcode 113", Opcode{113}, kOpen, 80},
      {"opcode -1", Opcode{-1}, kOpen, 80},
      {"opcode without a row passes", Opcode::kNAME, 0, 0},
      {"RESETfile with blanks", Opcode::kRESETfile, kOpen, 35, "   "},
      {"RESETfile with empty text", Opcode::kRESETfile, kOpen, 35, ""},
      {"RESETfile with a position", Opcode::kRESETfile, kOpen, 0, "  x"},
      {"REGETfile on a closed file", Opcode::kREGETfile, 0, 37, ""},
      {"NEXT during a BUILD", Opcode::kNEXT, kOpen | kSequence | kBuildRunning, 92},
      {"CLOSE during a BUILD", Opcode::kCLOSE, kOpen | kBuildRunning, 0},
      {"NAME during a BUILD", Opcode::kNAME, kOpen | kBuildRunning, 0},
      {"GET_PROPERTY during a BUILD", Opcode::kGET_PROPERTY, kOpen | kBuildRunning, 0},
      {"RECORDSkey needs nothing from a key word", Opcode::kRECORDSkey, kOpen, 0},
  };
  for (const CheckCase& c : cases) {
    uint32_t s = c.state;
    // Seeded with non-zero bits so the test shows that CheckState leaves post_actions at zero for
    // every case, whether the check passes or fails.
    uint32_t post_actions = 0xFF;
    const int32_t got = CheckState(s, post_actions, c.op, nullptr,
                                   c.position ? c.position : "");
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(post_actions, 0u) << c.what;
    EXPECT_EQ(s, c.state) << c.what << ": the check never changes the state";
  }
}

// Four blanks, an empty string and four blanks written as escapes all count as a missing text
// position, while the same bytes given as a binary position pass.
TEST(CheckState, OnlyTextPositionsAreCheckedForBlanks) {
  for (const char* position : {"    ", "", "\x20\x20\x20\x20"}) {
    for (const Opcode opcode : {Opcode::kRESETfile, Opcode::kREGETfile}) {
      uint32_t s = kOpen;
      uint32_t post_actions = 0;
      EXPECT_EQ(CheckState(s, post_actions, opcode, nullptr, position, PositionKind::kText), 35);
      EXPECT_EQ(CheckState(s, post_actions, opcode, nullptr, position, PositionKind::kBinary), 0)
          << "a binary position's bytes are all valid";
    }
  }
}

// Flag 0x40 makes SETfilekey look at the key's state: until that state holds kKeyBuilt the check
// fails with 46, and a key without the flag passes even though its state was never set.
TEST(CheckState, DynamicKeyMustBeBuilt) {
  DriverKeyData key;
  key.flags = 0x40;
  uint32_t s = kOpen;
  uint32_t post_actions = 0;
  EXPECT_EQ(CheckState(s, post_actions, Opcode::kSETfilekey, &key), 46);  // index not built
  key.state = kKeyBuilt;
  EXPECT_EQ(CheckState(s, post_actions, Opcode::kSETfilekey, &key), 0);
  // A key that is not dynamic is not asked.
  DriverKeyData plain;
  EXPECT_EQ(CheckState(s, post_actions, Opcode::kSETfilekey, &plain), 0);
}

// Walks one file through OPEN, SETfile, NEXT and CLOSE; pa is cleared before each step, so each
// expectation shows only what that step produced.
TEST(UpdateState, SuccessSetsAndClears) {
  uint32_t s = 0, pa = 0;
  UpdateState(s, pa, Opcode::kOPEN, nullptr, 0);  // OPEN
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(pa, post::kClearError);

  // Write access is added by hand because OPEN on a zero state sets only kOpen; the bit then
  // survives SETfile and NEXT and goes only with CLOSE.
  s |= kWriteAccess;
  pa = 0;
  UpdateState(s, pa, Opcode::kSETfile, nullptr, 0);  // SETfile
  EXPECT_EQ(s, kOpenRW | kSequence | kFreshSequence);
  EXPECT_EQ(pa, 0x25u);

  pa = 0;
  UpdateState(s, pa, Opcode::kNEXT, nullptr, 0);  // NEXT
  EXPECT_EQ(s, kOpenRW | kSequence | kFreshSequence | kCurrentRecord);
  EXPECT_EQ(pa, 0x15u);

  pa = 0;
  UpdateState(s, pa, Opcode::kCLOSE, nullptr, 0);  // CLOSE drops everything
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(pa, 0x3u);
}

// A failure leaves post_actions at zero and clears the row's failure bits: NEXT failing with 33
// drops the sequence, its freshness, the current record and the watch, leaving kOpen alone.
TEST(UpdateState, FailureDropsItsBits) {
  const uint32_t before = kOpen | kSequence | kFreshSequence | kCurrentRecord | kWatched;
  uint32_t s = before, pa = 0;
  UpdateState(s, pa, Opcode::kNEXT, nullptr, 33);  // failed NEXT
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(pa, 0u);

  s = before;
  UpdateState(s, pa, Opcode::kNEXT, nullptr, 43);  // Record Is Already Held keeps the sequence
  EXPECT_EQ(s, kOpen | kSequence);

  // before holds kWatched and kWatchRequested is added, yet the result is before without kWatched:
  // a failed LOCKfile drops both watch bits and keeps the sequence and the current record.
  s = before | kWatchRequested;
  UpdateState(s, pa, Opcode::kLOCKfile, nullptr, -1);  // any failure drops the WATCH bits
  EXPECT_EQ(s, before & ~kWatched);
}

// WATCH and HOLDfile only make a request; the next record read turns the request into kWatched or
// kHeld and clears it, and a read with no new request drops kWatched again.
TEST(UpdateState, WatchAndHoldCarryOverToTheRecordRead) {
  uint32_t s = kOpen | kSequence, pa = 0;
  UpdateState(s, pa, Opcode::kWATCH, nullptr, 0);  // WATCH
  EXPECT_TRUE(s & kWatchRequested);
  UpdateState(s, pa, Opcode::kNEXT, nullptr, 0);  // NEXT
  EXPECT_TRUE(s & kWatched);
  EXPECT_FALSE(s & kWatchRequested);
  UpdateState(s, pa, Opcode::kNEXT, nullptr, 0);  // NEXT without WATCH
  EXPECT_FALSE(s & kWatched);

  UpdateState(s, pa, Opcode::kHOLDfile, nullptr, 0);  // HOLDfile
  UpdateState(s, pa, Opcode::kGETfileptr, nullptr, 0);  // GETfileptr
  EXPECT_TRUE(s & kHeld);
  EXPECT_FALSE(s & kHoldRequested);
  UpdateState(s, pa, Opcode::kADD, nullptr, 0);  // ADD clears the watched and held bits
  EXPECT_FALSE(s & (kHeld | kWatched));
  s |= kHeld;
  UpdateState(s, pa, Opcode::kAPPEND, nullptr, 0);  // APPEND leaves them
  EXPECT_TRUE(s & kHeld);
}

// After BUILDdyn the built bit lands in key.state while the file state stays at kOpen; an opcode
// with no row, such as 200, changes nothing.
TEST(UpdateState, KeyBuiltBitGoesToTheDynamicKeyOnly) {
  DriverKeyData key;
  key.flags = 0x40;
  uint32_t s = kOpen, pa = 0;
  UpdateState(s, pa, Opcode::kBUILDdyn, &key, 0);  // BUILDdyn
  EXPECT_EQ(s, kOpen);
  EXPECT_EQ(key.state, kKeyBuilt);
  UpdateState(s, pa, Opcode{200}, &key, 0);  // no row: nothing happens
  EXPECT_EQ(s, kOpen);
}

// Numbers inside the table whose row has no entries: RuleFor still returns the row and every field
// reads zero, whereas 0 and 113 lie outside the table and return null.
TEST(OpcodeRules, RowsWithoutEntriesAreZero) {
  for (int32_t n : {23, 35, 39, 72, 74, 82, 86, 87, 91, 98, 99, 100, 101, 102, 103, 104, 107,
                    109, 112}) {
    const Opcode op{n};
    const OpcodeRule* r = RuleFor(op);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(r->post_actions | r->requires_bits | r->forbids | r->sets | r->clears |
                  r->clears_on_failure,
              0u)
        << n;
  }
  EXPECT_EQ(RuleFor(Opcode{0}), nullptr);
  EXPECT_EQ(RuleFor(Opcode{113}), nullptr);
}

// Facts the dispatcher, the statements, the callbacks and the trace log read from a row,
// one operation of each kind; numbers outside the table read as an operation without facts.
TEST(OpcodeRows, FactsByKindOfOperation) {
  using S = ParamSlot;
  // Expected facts for one opcode: the string-answer and key flags, the number of string
  // arguments, the trace form, the word and string parameter slots and the opflag bits.
  struct Case {
    Opcode op;
    bool answers_string, takes_key;
    int strings;
    TraceForm trace;
    ParamLayout params;
    uint16_t flags;
  } cases[] = {
      {Opcode::kNEXT, false, false, 0, TraceForm::kRecord, {{}, {}},
       opflag::kKeepsPosition | opflag::kSequential},
      {Opcode::kSKIP, false, false, 0, TraceForm::kLine, {{S::kRECORDS}, {}}, opflag::kSequential},
      {Opcode::kNAME, true, false, 0, TraceForm::kLine, {{}, {}},
       opflag::kAnswersString | opflag::kRefreshesNames | opflag::kDuringBuild},
      {Opcode::kSETPROPERTYkeydt, false, true, 2, TraceForm::kLine,
       {{S::kKEY1, S::kINDEX}, {S::kTEXT, S::kPROPERTY}}, 0},
      {Opcode::kGETPROPERTYkey, true, true, 1, TraceForm::kLine,
       {{S::kKEY1, S::kINDEX}, {S::kPROPERTY}}, opflag::kAnswersString | opflag::kDuringBuild},
      {Opcode::kREGETkey, false, true, 1, TraceForm::kRecord, {{S::kKEY1}, {S::kPOSITION}},
       opflag::kTakesPosition},
      {Opcode::kSETkeykeyptr, false, true, 0, TraceForm::kLine,
       {{S::kKEY1, S::kKEY2, S::kPOINTER}, {}}, 0},
      {Opcode::kRESTORESTATE, false, false, 0, TraceForm::kLine,
       {{S::kSTATE, S::kRESTOREBUFFER}, {}}, 0},
      {Opcode::kCOPY, false, false, 1, TraceForm::kLine, {{}, {S::kTEXT}},
       opflag::kRefreshesNames},
      {Opcode::kDESTROY, false, false, 0, TraceForm::kNone, {{S::kINDEX}, {}}, 0},
      {Opcode::kCOUNTRECORDS, false, false, 0, TraceForm::kLine, {{}, {}}, opflag::kNoCallbacks},
      {Opcode::kInternal91, false, false, 0, TraceForm::kNone, {{}, {}}, opflag::kNoCallbacks},
      {Opcode{-5}, false, false, 0, TraceForm::kLine, {{}, {}}, opflag::kNoRule},
      {Opcode{1000}, false, false, 0, TraceForm::kLine, {{}, {}}, opflag::kNoRule},
  };
  // RowOf always returns a row: for -5 and 1000 it is one with kNoRule set, a line trace and no
  // parameter slots, so callers need no null check.
  for (const Case& c : cases) {
    const int32_t n = static_cast<int32_t>(c.op);
    const OpcodeRow& row = RowOf(c.op);
    EXPECT_EQ(AnswersString(c.op), c.answers_string) << n;
    EXPECT_EQ(TakesKey(c.op), c.takes_key) << n;
    EXPECT_EQ(StringArgumentCount(c.op), c.strings) << n;
    EXPECT_EQ(row.trace, c.trace) << n;
    EXPECT_EQ(row.flags, c.flags) << n;
    // Rows are compared on three word slots and two string slots; slots a case leaves out must
    // equal the value-initialized slot, so a row with an extra parameter fails.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row.params.words[i], c.params.words[i]) << n;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(row.params.strings[i], c.params.strings[i]) << n;
  }
}

// Named numbers give their name and numbers without a name, such as 0 and 101, give the number in
// parentheses, while 105 and -3 give an empty string.
TEST(OpcodeNames, Table) {
  EXPECT_EQ(OpcodeName(Opcode{0}), "(0)");
  EXPECT_EQ(OpcodeName(Opcode{1}), "ADD");
  EXPECT_EQ(OpcodeName(Opcode{59}), "APPENDlen");
  EXPECT_EQ(OpcodeName(Opcode{101}), "(101)");
  EXPECT_EQ(OpcodeName(Opcode{104}), "DESTROY");
  EXPECT_EQ(OpcodeName(Opcode{105}), "");
  EXPECT_EQ(OpcodeName(Opcode{-3}), "");
}

}  // namespace
}  // namespace tsl::files
