// The state table of the file drivers and its check and update routines (portable).
#include "runtime/files/state_rules.h"

#include <array>

namespace tsl::files {
namespace {

struct Row {
  int32_t opcode;
  OpcodeRule rule;  // post actions, requires, forbids, sets, clears, clears on failure
};

// Every opcode from 1 to 112 not listed here has a row of zeros.
constexpr Row kRows[] = {
    {1, {0x11, 0x41, 0, 0x2, 0x1400, 0}},         // ADD
    {2, {0, 0x21, 0, 0, 0, 0}},                   // BOF
    {3, {0x1, 0xC0, 0x4, 0, 0, 0x2022}},          // BUILDfile
    {4, {0x11, 0x41, 0, 0, 0, 0}},                // APPEND
    {5, {0x1, 0x1, 0x4, 0x100, 0, 0}},            // BUILDdyn
    {6, {0x1, 0xC0, 0x4, 0, 0, 0}},               // BUILDkey
    {7, {0x3, 0x1, 0x4, 0, 0x101, 0}},            // CLOSE
    {8, {0x1, 0x5, 0, 0, 0x4, 0}},                // COMMIT
    {9, {0x1, 0, 0x1, 0, 0, 0}},                  // COPY
    {10, {0x1, 0, 0x1, 0, 0, 0}},                 // CREATE
    {11, {0x1, 0x43, 0, 0, 0x2, 0}},              // DELETE
    {12, {0x1, 0x41, 0, 0, 0, 0}},                // DUPLICATE
    {13, {0x1, 0xC1, 0x4, 0, 0, 0}},              // EMPTY
    {14, {0, 0x21, 0, 0, 0, 0}},                  // EOF
    {15, {0x11, 0x101, 0, 0x2, 0xA00, 0x2}},      // GETfilekey
    {16, {0x11, 0x1, 0, 0x2, 0xA00, 0x2}},        // GETfileptr
    {17, {0x11, 0x101, 0, 0x2, 0xA00, 0x2}},      // GETkeyptr
    {18, {0x1, 0x1, 0, 0x800, 0, 0}},             // HOLDfile
    {19, {0x1, 0x1, 0, 0x800, 0, 0}},             // HOLDfilesec
    {20, {0x1, 0x1, 0x10, 0x90, 0, 0}},           // LOCKfile
    {21, {0x1, 0x1, 0x10, 0x90, 0, 0}},           // LOCKfilesec
    {22, {0x1, 0x1, 0x4, 0x4, 0, 0}},             // LOGOUT
    {24, {0x15, 0x21, 0, 0x2, 0xA00, 0x2022}},    // NEXT
    {25, {0x1, 0, 0x1, 0x1, 0, 0}},               // OPEN
    {26, {0x1, 0xC0, 0x4, 0, 0x22, 0x2022}},      // PACK
    {27, {0, 0x3, 0, 0, 0, 0}},                   // POINTERfile
    {28, {0, 0x103, 0, 0, 0, 0}},                 // POINTERkey
    {29, {0x1, 0x1, 0, 0, 0x8, 0}},               // FLUSH
    {30, {0x11, 0x43, 0, 0, 0x1400, 0}},          // PUT
    {31, {0x15, 0x21, 0, 0x2, 0xA00, 0x2022}},    // PREVIOUS
    {32, {0, 0x1, 0, 0, 0, 0}},                   // RECORDSfile
    {33, {0, 0x101, 0, 0, 0, 0}},                 // RECORDSkey
    {34, {0x1, 0x1, 0x4, 0x100, 0, 0}},           // BUILDdynfilter
    {36, {0x1, 0x1, 0, 0, 0x1000, 0}},            // RELEASE
    {37, {0x1, 0, 0x1, 0, 0, 0}},                 // REMOVE
    {38, {0x1, 0, 0x1, 0, 0, 0}},                 // RENAME
    {40, {0x1, 0x5, 0, 0, 0x4, 0}},               // ROLLBACK
    {41, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},      // SETfile
    {42, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // SETfilekey
    {43, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},      // SETfileptr
    {44, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // SETkey
    {45, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // SETkeykey
    {46, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // SETkeyptr
    {47, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // SETkeykeyptr
    {48, {0x1, 0, 0x1, 0x1, 0, 0}},               // SHARE
    {49, {0x15, 0x21, 0, 0, 0x2, 0x2022}},        // SKIP
    {50, {0x1, 0x11, 0x4, 0, 0x10, 0}},           // UNLOCK
    {51, {0x11, 0x1, 0, 0, 0x1400, 0}},           // ADDfilelen
    {52, {0x1, 0x1, 0, 0, 0, 0}},                 // BYTES
    {53, {0x11, 0x1, 0, 0x2, 0xA00, 0x2}},        // GETfileptrlen
    {54, {0x11, 0x41, 0, 0, 0x1400, 0x2}},        // PUTfileptr
    {55, {0x11, 0x41, 0, 0, 0x1400, 0x2}},        // PUTfileptrlen
    {56, {0x1, 0x1, 0x8, 0x8, 0, 0}},             // STREAM
    {57, {0x1, 0x101, 0, 0, 0, 0}},               // DUPLICATEkey
    {58, {0x1, 0x1, 0, 0x200, 0, 0}},             // WATCH
    {59, {0x1, 0x41, 0, 0, 0x1400, 0}},           // APPENDlen
    {60, {0x1, 0, 0, 0, 0, 0}},                   // SEND
    {61, {0x1, 0x3, 0, 0, 0, 0}},                 // POSITIONfile
    {62, {0x1, 0x103, 0, 0, 0, 0}},               // POSITIONkey
    {63, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},      // RESETfile
    {64, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},    // RESETkey
    {65, {0, 0x1, 0, 0, 0, 0}},                   // NOMEMO
    {66, {0x11, 0x1, 0, 0x2, 0xA00, 0}},          // REGETfile
    {67, {0x11, 0x101, 0, 0x2, 0xA00, 0}},        // REGETkey
    {68, {0x1, 0x1, 0, 0, 0, 0}},                 // NULL
    {69, {0x1, 0x1, 0, 0, 0, 0}},                 // SETNULL
    {70, {0x1, 0x1, 0, 0, 0, 0}},                 // SETNONULL
    {71, {0x1, 0, 0, 0, 0, 0}},                   // SET_PROPERTY
    {73, {0, 0x101, 0, 0, 0, 0}},                 // QUERY_KEY
    {75, {0x1, 0x1, 0, 0, 0, 0}},                 // BLOB_YIELD
    {76, {0x1, 0x1, 0, 0, 0, 0}},                 // BLOB_TAKE
    {77, {0, 0x3, 0, 0, 0, 0}},                   // BLOB_SIZE
    {78, {0x1, 0x1, 0, 0, 0, 0}},                 // BLOB_SET_PROP
    {79, {0x1, 0x1, 0, 0, 0, 0}},                 // BLOB_GET_PROP
    {80, {0x1, 0x1, 0, 0, 0, 0}},                 // BUFFER
    {81, {0x5, 0x1, 0, 0x20, 0, 0x20}},           // SETview
    {83, {0x5, 0x1, 0, 0x2020, 0, 0x2020}},       // RESETviewfile
    {84, {0x1, 0xC0, 0x4, 0, 0, 0x2022}},         // BUILDevent
    {85, {0x1, 0, 0, 0, 0, 0}},                   // SETPROPERTYkey
    {88, {0x1, 0, 0, 0, 0, 0}},                   // DO_PROPERTY
    {89, {0x1, 0, 0, 0, 0, 0}},                   // DOPROPERTYkey
    {90, {0x1, 0, 0, 0, 0, 0}},                   // DOPROPERTYblob
    {92, {0x1, 0x1, 0x100, 0x100, 0, 0}},         // INVIEW
    {93, {0x1, 0x1, 0, 0, 0x100, 0}},             // ENDVIEW
    {94, {0x1, 0, 0x1, 0, 0, 0}},                 // Internal94
    {95, {0, 0x1, 0, 0, 0, 0}},                   // COUNTRECORDS
    {96, {0x1, 0x3, 0, 0, 0, 0}},                 // GETNULLS
    {97, {0x1, 0x1, 0, 0, 0, 0}},                 // SETNULLS
    {108, {0x1, 0, 0, 0, 0, 0}},                  // (no name)
};

constexpr std::array<OpcodeRule, kLastOpcode + 1> BuildTable() {
  std::array<OpcodeRule, kLastOpcode + 1> table{};
  for (const Row& row : kRows) table[static_cast<size_t>(row.opcode)] = row.rule;
  return table;
}

// Operations that may run while a BUILD is in progress.
bool AllowedDuringBuild(int32_t opcode) {
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::kCLOSE:
    case Opcode::kNAME:
    case Opcode::kGET_PROPERTY:
    case Opcode::kBUILDevent:
    case Opcode::kGETPROPERTYkey:
      return true;
    default:
      return false;
  }
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

}  // namespace

namespace rules_internal {

constexpr std::array<OpcodeRule, kLastOpcode + 1> kTable = BuildTable();

int32_t CheckStateRest(uint32_t s, int32_t opcode, uint32_t missing, uint32_t forbids,
                       std::string_view position, PositionKind kind) {
  if (missing == 0) {
    if ((s & state::kBuildRunning) != 0 && !AllowedDuringBuild(opcode)) return 92;
    const uint32_t forbidden = s & forbids;
    if (forbidden & state::kOpen) return 52;         // File Already Open
    if (forbidden & state::kTransaction) return 56;  // LOGOUT Already Active
    if (forbidden != 0) return -1;
    if (IsPositionCheckOpcode(opcode) && kind == PositionKind::kText && IsBlank(position))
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
