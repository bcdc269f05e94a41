// Driver operations (portable): their numbers and one row of facts for each, which every
// part of the file layer reads (the dispatcher, the state rules, the common driver steps,
// the callbacks' parameter record, the trace log and the statement entries).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tsl::files {

// Numbered driver operations. 105 to 112 have no names; 109 and 111 act as SET_PROPERTY
// and SETPROPERTYkey, 110 and 112 as GET_PROPERTY and GETPROPERTYkey with the combined
// date-and-time field presentation, 107 builds a bare instance. A number a program passes
// that is none of these still travels as an Opcode and finds the row of unknown numbers.
enum class Opcode : int32_t {
  kNone = 0,
  kADD = 1,
  kBOF = 2,
  kBUILDfile = 3,
  kAPPEND = 4,
  kBUILDdyn = 5,
  kBUILDkey = 6,
  kCLOSE = 7,
  kCOMMIT = 8,
  kCOPY = 9,
  kCREATE = 10,
  kDELETE = 11,
  kDUPLICATE = 12,
  kEMPTY = 13,
  kEOF = 14,
  kGETfilekey = 15,
  kGETfileptr = 16,
  kGETkeyptr = 17,
  kHOLDfile = 18,
  kHOLDfilesec = 19,
  kLOCKfile = 20,
  kLOCKfilesec = 21,
  kLOGOUT = 22,
  kNAME = 23,
  kNEXT = 24,
  kOPEN = 25,
  kPACK = 26,
  kPOINTERfile = 27,
  kPOINTERkey = 28,
  kFLUSH = 29,
  kPUT = 30,
  kPREVIOUS = 31,
  kRECORDSfile = 32,
  kRECORDSkey = 33,
  kBUILDdynfilter = 34,
  kSTARTRAN = 35,
  kRELEASE = 36,
  kREMOVE = 37,
  kRENAME = 38,
  kENDTRAN = 39,
  kROLLBACK = 40,
  kSETfile = 41,
  kSETfilekey = 42,
  kSETfileptr = 43,
  kSETkey = 44,
  kSETkeykey = 45,
  kSETkeyptr = 46,
  kSETkeykeyptr = 47,
  kSHARE = 48,
  kSKIP = 49,
  kUNLOCK = 50,
  kADDfilelen = 51,
  kBYTES = 52,
  kGETfileptrlen = 53,
  kPUTfileptr = 54,
  kPUTfileptrlen = 55,
  kSTREAM = 56,
  kDUPLICATEkey = 57,
  kWATCH = 58,
  kAPPENDlen = 59,
  kSEND = 60,
  kPOSITIONfile = 61,
  kPOSITIONkey = 62,
  kRESETfile = 63,
  kRESETkey = 64,
  kNOMEMO = 65,
  kREGETfile = 66,
  kREGETkey = 67,
  kNULL = 68,
  kSETNULL = 69,
  kSETNONULL = 70,
  kSET_PROPERTY = 71,
  kGET_PROPERTY = 72,
  kQUERY_KEY = 73,
  kQUERY_VIEW = 74,
  kBLOB_YIELD = 75,
  kBLOB_TAKE = 76,
  kBLOB_SIZE = 77,
  kBLOB_SET_PROP = 78,
  kBLOB_GET_PROP = 79,
  kBUFFER = 80,
  kSETview = 81,
  kCLEAR = 82,
  kRESETviewfile = 83,
  kBUILDevent = 84,
  kSETPROPERTYkey = 85,
  kGETPROPERTYkey = 86,
  kInternal87 = 87,
  kDO_PROPERTY = 88,
  kDOPROPERTYkey = 89,
  kDOPROPERTYblob = 90,
  kInternal91 = 91,
  kINVIEW = 92,
  kENDVIEW = 93,
  kInternal94 = 94,
  kCOUNTRECORDS = 95,
  kGETNULLS = 96,
  kSETNULLS = 97,
  kGETSTATE = 98,
  kRESTORESTATE = 99,
  kInternal100 = 100,
  k101 = 101,
  kFREESTATE = 102,
  kSQLCALLBACK = 103,
  kDESTROY = 104,
  k107 = 107,
  kNoName108 = 108,
  kSETPROPERTYdt = 109,
  kGETPROPERTYdt = 110,
  kSETPROPERTYkeydt = 111,
  kGETPROPERTYkeydt = 112,
};

inline constexpr int32_t kLastOpcode = 112;

// An operation's state rule: the bits of the state word (state_rules.h) it requires,
// forbids, sets and clears on success, clears on failure, and the post actions the
// completion step runs after a success.
struct OpcodeRule {
  uint32_t post_actions;
  uint32_t requires_bits;
  uint32_t forbids;
  uint32_t sets;
  uint32_t clears;
  uint32_t clears_on_failure;
};

// The slot of the callbacks' parameter record (file_call.h) that an argument word or string
// of an operation goes to.
enum class ParamSlot : uint8_t {
  kNone,
  kOPENMODE,
  kSECONDS,
  kPOINTER,
  kLEN,
  kRECORDS,
  kKEY1,
  kKEY2,
  kTRANSACTIONOPCODE,
  kINDEX,
  kSAVEBLOB,
  kSTATE,
  kRESTOREBUFFER,
  kTEXT,
  kPOSITION,
  kPROPERTY,
};

// The argument words and strings of an operation, in the order the driver takes them.
// strings[0] is the first popped from the value stack (the value pushed last).
struct ParamLayout {
  ParamSlot words[3];
  ParamSlot strings[2];
};

// What the trace log writes for a successful or failed operation.
enum class TraceForm : uint8_t {
  kNone,    // nothing (internal queries, DESTROY)
  kLine,    // the operation's line
  kRecord,  // the line, and with details on the record read or written
};

// Facts of an operation that are yes or no.
namespace opflag {
// 0 and numbers outside 1 to 112: no state rule, the state check refuses them (80).
inline constexpr uint16_t kNoRule = 0x0001;
// Answers a string (left in CallArgs::answer, pushed by the statement).
inline constexpr uint16_t kAnswersString = 0x0002;
// Sees the current value of the block's NAME, owner and driver string while the file is
// closed.
inline constexpr uint16_t kRefreshesNames = 0x0004;
// Goes straight to the driver: file callbacks never see it.
inline constexpr uint16_t kNoCallbacks = 0x0008;
// May run while a BUILD is in progress.
inline constexpr uint16_t kDuringBuild = 0x0010;
// Its first string is a saved position, which must not be blank (35).
inline constexpr uint16_t kTakesPosition = 0x0020;
// After it, the driver's position is kept for GETSTATE (the record a sequence read).
inline constexpr uint16_t kKeepsPosition = 0x0040;
// Reads on in the sequence (NEXT, PREVIOUS, SKIP): a re-synchronisation left by
// RESTORESTATE runs before it, and a saved state replays it from the sequence's position.
inline constexpr uint16_t kSequential = 0x0080;
}  // namespace opflag

// One operation: its number, the name the trace log prints, its flags, its trace form, its
// argument layout and its state rule.
struct OpcodeRow {
  Opcode op;
  std::string_view name;
  uint16_t flags;
  TraceForm trace;
  ParamLayout params;
  OpcodeRule rule;
};

namespace opcode_rows {
using S = ParamSlot;
using T = TraceForm;
using namespace opflag;

// Row n is operation n. State rules: post actions, requires, forbids, sets, clears, clears
// on failure (bits of state:: and post:: in state_rules.h).
inline constexpr std::array<OpcodeRow, kLastOpcode + 1> kRows = {{
    {Opcode::kNone, "(0)", kNoRule, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kADD, "ADD", 0, T::kRecord, {{}, {}}, {0x11, 0x41, 0, 0x2, 0x1400, 0}},
    {Opcode::kBOF, "BOF", 0, T::kLine, {{}, {}}, {0, 0x21, 0, 0, 0, 0}},
    {Opcode::kBUILDfile, "BUILDfile", kRefreshesNames, T::kLine,
     {{}, {}}, {0x1, 0xC0, 0x4, 0, 0, 0x2022}},
    {Opcode::kAPPEND, "APPEND", 0, T::kRecord, {{}, {}}, {0x11, 0x41, 0, 0, 0, 0}},
    {Opcode::kBUILDdyn, "BUILDdyn", 0, T::kLine, {{S::kKEY1}, {}}, {0x1, 0x1, 0x4, 0x100, 0, 0}},
    {Opcode::kBUILDkey, "BUILDkey", 0, T::kLine, {{S::kKEY1}, {}}, {0x1, 0xC0, 0x4, 0, 0, 0}},
    {Opcode::kCLOSE, "CLOSE", kDuringBuild, T::kLine, {{}, {}}, {0x3, 0x1, 0x4, 0, 0x101, 0}},
    {Opcode::kCOMMIT, "COMMIT", 0, T::kLine, {{}, {}}, {0x1, 0x5, 0, 0, 0x4, 0}},
    {Opcode::kCOPY, "COPY", kRefreshesNames, T::kLine, {{}, {S::kTEXT}}, {0x1, 0, 0x1, 0, 0, 0}},
    {Opcode::kCREATE, "CREATE", kRefreshesNames, T::kLine, {{}, {}}, {0x1, 0, 0x1, 0, 0, 0}},
    {Opcode::kDELETE, "DELETE", 0, T::kRecord, {{}, {}}, {0x1, 0x43, 0, 0, 0x2, 0}},
    {Opcode::kDUPLICATE, "DUPLICATE", 0, T::kLine, {{}, {}}, {0x1, 0x41, 0, 0, 0, 0}},
    {Opcode::kEMPTY, "EMPTY", kRefreshesNames, T::kLine, {{}, {}}, {0x1, 0xC1, 0x4, 0, 0, 0}},
    {Opcode::kEOF, "EOF", 0, T::kLine, {{}, {}}, {0, 0x21, 0, 0, 0, 0}},
    {Opcode::kGETfilekey, "GETfilekey", 0, T::kRecord,
     {{S::kKEY1}, {}}, {0x11, 0x101, 0, 0x2, 0xA00, 0x2}},
    {Opcode::kGETfileptr, "GETfileptr", 0, T::kRecord,
     {{S::kPOINTER}, {}}, {0x11, 0x1, 0, 0x2, 0xA00, 0x2}},
    {Opcode::kGETkeyptr, "GETkeyptr", 0, T::kRecord,
     {{S::kKEY1, S::kPOINTER}, {}}, {0x11, 0x101, 0, 0x2, 0xA00, 0x2}},
    {Opcode::kHOLDfile, "HOLDfile", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0x800, 0, 0}},
    {Opcode::kHOLDfilesec, "HOLDfilesec", 0, T::kLine,
     {{S::kSECONDS}, {}}, {0x1, 0x1, 0, 0x800, 0, 0}},
    {Opcode::kLOCKfile, "LOCKfile", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0x10, 0x90, 0, 0}},
    {Opcode::kLOCKfilesec, "LOCKfilesec", 0, T::kLine,
     {{S::kSECONDS}, {}}, {0x1, 0x1, 0x10, 0x90, 0, 0}},
    {Opcode::kLOGOUT, "LOGOUT", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0x4, 0x4, 0, 0}},
    {Opcode::kNAME, "NAME", kAnswersString | kRefreshesNames | kDuringBuild, T::kLine,
     {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kNEXT, "NEXT", kKeepsPosition | kSequential, T::kRecord,
     {{}, {}}, {0x15, 0x21, 0, 0x2, 0xA00, 0x2022}},
    {Opcode::kOPEN, "OPEN", kRefreshesNames, T::kLine,
     {{S::kOPENMODE}, {}}, {0x1, 0, 0x1, 0x1, 0, 0}},
    {Opcode::kPACK, "PACK", kRefreshesNames, T::kLine, {{}, {}}, {0x1, 0xC0, 0x4, 0, 0x22, 0x2022}},
    {Opcode::kPOINTERfile, "POINTERfile", 0, T::kLine, {{}, {}}, {0, 0x3, 0, 0, 0, 0}},
    {Opcode::kPOINTERkey, "POINTERkey", 0, T::kLine, {{S::kKEY1}, {}}, {0, 0x103, 0, 0, 0, 0}},
    {Opcode::kFLUSH, "FLUSH", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0x8, 0}},
    {Opcode::kPUT, "PUT", 0, T::kRecord, {{}, {}}, {0x11, 0x43, 0, 0, 0x1400, 0}},
    {Opcode::kPREVIOUS, "PREVIOUS", kKeepsPosition | kSequential, T::kRecord,
     {{}, {}}, {0x15, 0x21, 0, 0x2, 0xA00, 0x2022}},
    {Opcode::kRECORDSfile, "RECORDSfile", 0, T::kLine, {{}, {}}, {0, 0x1, 0, 0, 0, 0}},
    {Opcode::kRECORDSkey, "RECORDSkey", 0, T::kLine, {{S::kKEY1}, {}}, {0, 0x101, 0, 0, 0, 0}},
    {Opcode::kBUILDdynfilter, "BUILDdynfilter", 0, T::kLine,
     {{}, {}}, {0x1, 0x1, 0x4, 0x100, 0, 0}},
    {Opcode::kSTARTRAN, "STARTRAN", 0, T::kLine, {{S::kTRANSACTIONOPCODE}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kRELEASE, "RELEASE", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0x1000, 0}},
    {Opcode::kREMOVE, "REMOVE", kRefreshesNames, T::kLine, {{}, {}}, {0x1, 0, 0x1, 0, 0, 0}},
    {Opcode::kRENAME, "RENAME", kRefreshesNames, T::kLine,
     {{}, {S::kTEXT}}, {0x1, 0, 0x1, 0, 0, 0}},
    {Opcode::kENDTRAN, "ENDTRAN", 0, T::kLine, {{S::kTRANSACTIONOPCODE}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kROLLBACK, "ROLLBACK", 0, T::kLine, {{}, {}}, {0x1, 0x5, 0, 0, 0x4, 0}},
    {Opcode::kSETfile, "SETfile", 0, T::kLine, {{}, {}}, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETfilekey, "SETfilekey", 0, T::kLine,
     {{S::kKEY1}, {}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETfileptr, "SETfileptr", 0, T::kLine,
     {{S::kPOINTER}, {}}, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETkey, "SETkey", 0, T::kLine, {{S::kKEY1}, {}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETkeykey, "SETkeykey", 0, T::kLine,
     {{S::kKEY1, S::kKEY2}, {}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETkeyptr, "SETkeyptr", 0, T::kLine,
     {{S::kKEY1, S::kPOINTER}, {}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSETkeykeyptr, "SETkeykeyptr", 0, T::kLine,
     {{S::kKEY1, S::kKEY2, S::kPOINTER}, {}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kSHARE, "SHARE", kRefreshesNames, T::kLine,
     {{S::kOPENMODE}, {}}, {0x1, 0, 0x1, 0x1, 0, 0}},
    {Opcode::kSKIP, "SKIP", kSequential, T::kLine,
     {{S::kRECORDS}, {}}, {0x15, 0x21, 0, 0, 0x2, 0x2022}},
    {Opcode::kUNLOCK, "UNLOCK", 0, T::kLine, {{}, {}}, {0x1, 0x11, 0x4, 0, 0x10, 0}},
    {Opcode::kADDfilelen, "ADDfilelen", 0, T::kRecord,
     {{S::kLEN}, {}}, {0x11, 0x1, 0, 0, 0x1400, 0}},
    {Opcode::kBYTES, "BYTES", kRefreshesNames, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kGETfileptrlen, "GETfileptrlen", 0, T::kRecord,
     {{S::kPOINTER, S::kLEN}, {}}, {0x11, 0x1, 0, 0x2, 0xA00, 0x2}},
    {Opcode::kPUTfileptr, "PUTfileptr", 0, T::kRecord,
     {{S::kPOINTER}, {}}, {0x11, 0x41, 0, 0, 0x1400, 0x2}},
    {Opcode::kPUTfileptrlen, "PUTfileptrlen", 0, T::kRecord,
     {{S::kPOINTER, S::kLEN}, {}}, {0x11, 0x41, 0, 0, 0x1400, 0x2}},
    {Opcode::kSTREAM, "STREAM", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0x8, 0x8, 0, 0}},
    {Opcode::kDUPLICATEkey, "DUPLICATEkey", 0, T::kLine,
     {{S::kKEY1}, {}}, {0x1, 0x101, 0, 0, 0, 0}},
    {Opcode::kWATCH, "WATCH", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0x200, 0, 0}},
    {Opcode::kAPPENDlen, "APPENDlen", 0, T::kRecord, {{S::kLEN}, {}}, {0x1, 0x41, 0, 0, 0x1400, 0}},
    {Opcode::kSEND, "SEND", kAnswersString | kRefreshesNames, T::kLine,
     {{}, {S::kTEXT}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kPOSITIONfile, "POSITIONfile", kAnswersString, T::kLine,
     {{}, {}}, {0x1, 0x3, 0, 0, 0, 0}},
    {Opcode::kPOSITIONkey, "POSITIONkey", kAnswersString, T::kLine,
     {{S::kKEY1}, {}}, {0x1, 0x103, 0, 0, 0, 0}},
    {Opcode::kRESETfile, "RESETfile", kTakesPosition, T::kLine,
     {{}, {S::kPOSITION}}, {0x25, 0x1, 0, 0x2020, 0, 0x2020}},
    {Opcode::kRESETkey, "RESETkey", kTakesPosition, T::kLine,
     {{S::kKEY1}, {S::kPOSITION}}, {0x25, 0x101, 0, 0x2020, 0, 0x2020}},
    {Opcode::kNOMEMO, "NOMEMO", 0, T::kLine, {{}, {}}, {0, 0x1, 0, 0, 0, 0}},
    {Opcode::kREGETfile, "REGETfile", kTakesPosition, T::kRecord,
     {{}, {S::kPOSITION}}, {0x11, 0x1, 0, 0x2, 0xA00, 0}},
    {Opcode::kREGETkey, "REGETkey", kTakesPosition, T::kRecord,
     {{S::kKEY1}, {S::kPOSITION}}, {0x11, 0x101, 0, 0x2, 0xA00, 0}},
    {Opcode::kNULL, "NULL", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kSETNULL, "SETNULL", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kSETNONULL, "SETNONULL", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kSET_PROPERTY, "SET_PROPERTY", 0, T::kLine,
     {{S::kINDEX}, {S::kTEXT, S::kPROPERTY}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kGET_PROPERTY, "GET_PROPERTY", kAnswersString | kRefreshesNames | kDuringBuild,
     T::kLine,
     {{S::kINDEX}, {S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kQUERY_KEY, "QUERY_KEY", kNoCallbacks, T::kLine, {{}, {}}, {0, 0x101, 0, 0, 0, 0}},
    {Opcode::kQUERY_VIEW, "QUERY_VIEW", kNoCallbacks, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kBLOB_YIELD, "BLOB_YIELD", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kBLOB_TAKE, "BLOB_TAKE", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kBLOB_SIZE, "BLOB_SIZE", 0, T::kLine, {{}, {}}, {0, 0x3, 0, 0, 0, 0}},
    {Opcode::kBLOB_SET_PROP, "BLOB_SET_PROP", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kBLOB_GET_PROP, "BLOB_GET_PROP", kAnswersString, T::kLine,
     {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kBUFFER, "BUFFER", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kSETview, "SETview", 0, T::kLine, {{}, {}}, {0x5, 0x1, 0, 0x20, 0, 0x20}},
    {Opcode::kCLEAR, "CLEAR", 0, T::kLine, {{S::kINDEX}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kRESETviewfile, "RESETviewfile", 0, T::kLine,
     {{}, {}}, {0x5, 0x1, 0, 0x2020, 0, 0x2020}},
    {Opcode::kBUILDevent, "BUILDevent", kDuringBuild, T::kLine,
     {{}, {}}, {0x1, 0xC0, 0x4, 0, 0, 0x2022}},
    {Opcode::kSETPROPERTYkey, "SETPROPERTYkey", 0, T::kLine,
     {{S::kKEY1, S::kINDEX}, {S::kTEXT, S::kPROPERTY}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kGETPROPERTYkey, "GETPROPERTYkey", kAnswersString | kDuringBuild, T::kLine,
     {{S::kKEY1, S::kINDEX}, {S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kInternal87, "Internal87", kNoCallbacks, T::kNone, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kDO_PROPERTY, "DO_PROPERTY", 0, T::kLine, {{}, {}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kDOPROPERTYkey, "DOPROPERTYkey", 0, T::kLine, {{}, {}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kDOPROPERTYblob, "DOPROPERTYblob", 0, T::kLine, {{}, {}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kInternal91, "Internal91", kNoCallbacks, T::kNone, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kINVIEW, "INVIEW", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0x100, 0x100, 0, 0}},
    {Opcode::kENDVIEW, "ENDVIEW", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0x100, 0}},
    {Opcode::kInternal94, "Internal94", kNoCallbacks, T::kLine, {{}, {}}, {0x1, 0, 0x1, 0, 0, 0}},
    {Opcode::kCOUNTRECORDS, "COUNTRECORDS", kNoCallbacks, T::kLine, {{}, {}}, {0, 0x1, 0, 0, 0, 0}},
    {Opcode::kGETNULLS, "GETNULLS", kAnswersString, T::kLine, {{}, {}}, {0x1, 0x3, 0, 0, 0, 0}},
    {Opcode::kSETNULLS, "SETNULLS", 0, T::kLine, {{}, {}}, {0x1, 0x1, 0, 0, 0, 0}},
    {Opcode::kGETSTATE, "GETSTATE", 0, T::kLine, {{S::kSAVEBLOB}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kRESTORESTATE, "RESTORESTATE", 0, T::kLine,
     {{S::kSTATE, S::kRESTOREBUFFER}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kInternal100, "Internal100", 0, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::k101, "(101)", 0, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kFREESTATE, "FREESTATE", 0, T::kLine, {{S::kSTATE}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kSQLCALLBACK, "SQLCALLBACK", kNoCallbacks, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kDESTROY, "DESTROY", 0, T::kNone, {{S::kINDEX}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode{105}, "", 0, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode{106}, "", 0, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::k107, "", 0, T::kLine, {{}, {}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kNoName108, "", 0, T::kLine, {{}, {}}, {0x1, 0, 0, 0, 0, 0}},
    {Opcode::kSETPROPERTYdt, "", 0, T::kLine,
     {{S::kINDEX}, {S::kTEXT, S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kGETPROPERTYdt, "", kAnswersString | kRefreshesNames, T::kLine,
     {{S::kINDEX}, {S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kSETPROPERTYkeydt, "", 0, T::kLine,
     {{S::kKEY1, S::kINDEX}, {S::kTEXT, S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
    {Opcode::kGETPROPERTYkeydt, "", kAnswersString, T::kLine,
     {{S::kKEY1, S::kINDEX}, {S::kPROPERTY}}, {0, 0, 0, 0, 0, 0}},
}};

// The row of every number outside 0 to 112.
inline constexpr OpcodeRow kUnknown = {Opcode::kNone, "", kNoRule, T::kLine, {{}, {}}, {}};

constexpr bool RowsAreInOrder() {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<size_t>(kRows[i].op) != i) return false;
  return true;
}
static_assert(RowsAreInOrder(), "row n describes operation n");

constexpr bool StringSlotsArePacked() {
  for (const OpcodeRow& row : kRows) {
    if (row.params.strings[0] == S::kNone && row.params.strings[1] != S::kNone) return false;
    if ((row.flags & kTakesPosition) && row.params.strings[0] != S::kPOSITION) return false;
  }
  return true;
}
static_assert(StringSlotsArePacked(), "a second string comes after a first; a position first");

}  // namespace opcode_rows

// The row of an operation.
constexpr const OpcodeRow& RowOf(Opcode op) {
  const uint32_t n = static_cast<uint32_t>(op);
  return n <= static_cast<uint32_t>(kLastOpcode) ? opcode_rows::kRows[n] : opcode_rows::kUnknown;
}

constexpr bool HasFlag(Opcode op, uint16_t flag) { return (RowOf(op).flags & flag) != 0; }

// The name of an operation: "ADD" for 1, "(0)" for 0, the empty text for 105 and above and
// for numbers outside 0 to 112.
constexpr std::string_view OpcodeName(Opcode op) { return RowOf(op).name; }

// Operations that answer a string (NAME, SEND, POSITIONfile, GET_PROPERTY, ...).
constexpr bool AnswersString(Opcode op) { return HasFlag(op, opflag::kAnswersString); }

// Operations whose first argument word is a key block.
constexpr bool TakesKey(Opcode op) { return RowOf(op).params.words[0] == ParamSlot::kKEY1; }

// How many strings an operation takes from the value stack (0, 1 or 2).
constexpr int StringArgumentCount(Opcode op) {
  const ParamLayout& p = RowOf(op).params;
  return (p.strings[0] != ParamSlot::kNone) + (p.strings[1] != ParamSlot::kNone);
}

}  // namespace tsl::files
