// Driver operation numbers and their names (portable). The names are the vocabulary of the
// driver interface and the texts the trace log prints.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsl::files {

// Numbered driver operations. 105 to 112 have no names; 109 and 111 act as SET_PROPERTY
// and SETPROPERTYkey, 110 and 112 as GET_PROPERTY and GETPROPERTYkey with the combined
// date-and-time field presentation, 107 builds a bare instance.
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

// The name of an operation number: "ADD" for 1, "(0)" for 0, the empty text for 105 and
// above and for anything outside 0 to 112.
std::string_view OpcodeName(int32_t opcode);

// Opcodes that answer a string (NAME, SEND, POSITIONfile, GET_PROPERTY, ...). Inline: every
// driver call asks.
constexpr bool AnswersString(Opcode op) {
  switch (op) {
    case Opcode::kNAME:
    case Opcode::kSEND:
    case Opcode::kPOSITIONfile:
    case Opcode::kPOSITIONkey:
    case Opcode::kGET_PROPERTY:
    case Opcode::kBLOB_GET_PROP:
    case Opcode::kGETPROPERTYkey:
    case Opcode::kGETNULLS:
    case Opcode::kGETPROPERTYdt:
    case Opcode::kGETPROPERTYkeydt:
      return true;
    default:
      return false;
  }
}

// Opcodes whose first argument word is a key block.
constexpr bool TakesKey(Opcode op) {
  switch (op) {
    case Opcode::kBUILDdyn:
    case Opcode::kBUILDkey:
    case Opcode::kGETfilekey:
    case Opcode::kGETkeyptr:
    case Opcode::kPOINTERkey:
    case Opcode::kRECORDSkey:
    case Opcode::kSETfilekey:
    case Opcode::kSETkey:
    case Opcode::kSETkeykey:
    case Opcode::kSETkeyptr:
    case Opcode::kSETkeykeyptr:
    case Opcode::kDUPLICATEkey:
    case Opcode::kPOSITIONkey:
    case Opcode::kRESETkey:
    case Opcode::kREGETkey:
    case Opcode::kSETPROPERTYkey:
    case Opcode::kGETPROPERTYkey:
    case Opcode::kSETPROPERTYkeydt:
    case Opcode::kGETPROPERTYkeydt:
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::files
