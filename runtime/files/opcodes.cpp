// Names and argument shapes of the driver operations (portable).
#include "runtime/files/opcodes.h"

#include <array>

namespace tsl::files {
namespace {

// Index n holds the name of operation n, so the order must not change. The array stops at 104, so
// operations 105 and above have no entry here.
constexpr std::array<std::string_view, 105> kNames = {
    "(0)",          "ADD",          "BOF",          "BUILDfile",     "APPEND",
    "BUILDdyn",     "BUILDkey",     "CLOSE",        "COMMIT",        "COPY",
    "CREATE",       "DELETE",       "DUPLICATE",    "EMPTY",         "EOF",
    "GETfilekey",   "GETfileptr",   "GETkeyptr",    "HOLDfile",      "HOLDfilesec",
    "LOCKfile",     "LOCKfilesec",  "LOGOUT",       "NAME",          "NEXT",
    "OPEN",         "PACK",         "POINTERfile",  "POINTERkey",    "FLUSH",
    "PUT",          "PREVIOUS",     "RECORDSfile",  "RECORDSkey",    "BUILDdynfilter",
    "STARTRAN",     "RELEASE",      "REMOVE",       "RENAME",        "ENDTRAN",
    "ROLLBACK",     "SETfile",      "SETfilekey",   "SETfileptr",    "SETkey",
    "SETkeykey",    "SETkeyptr",    "SETkeykeyptr", "SHARE",         "SKIP",
    "UNLOCK",       "ADDfilelen",   "BYTES",        "GETfileptrlen", "PUTfileptr",
    "PUTfileptrlen", "STREAM",      "DUPLICATEkey", "WATCH",         "APPENDlen",
    "SEND",         "POSITIONfile", "POSITIONkey",  "RESETfile",     "RESETkey",
    "NOMEMO",       "REGETfile",    "REGETkey",     "NULL",          "SETNULL",
    "SETNONULL",    "SET_PROPERTY", "GET_PROPERTY", "QUERY_KEY",     "QUERY_VIEW",
    "BLOB_YIELD",   "BLOB_TAKE",    "BLOB_SIZE",    "BLOB_SET_PROP", "BLOB_GET_PROP",
    "BUFFER",       "SETview",      "CLEAR",        "RESETviewfile", "BUILDevent",
    "SETPROPERTYkey", "GETPROPERTYkey", "Internal87", "DO_PROPERTY", "DOPROPERTYkey",
    "DOPROPERTYblob", "Internal91", "INVIEW",       "ENDVIEW",       "Internal94",
    "COUNTRECORDS", "GETNULLS",     "SETNULLS",     "GETSTATE",      "RESTORESTATE",
    "Internal100",  "(101)",        "FREESTATE",    "SQLCALLBACK",   "DESTROY",
};

}  // namespace

// Checks the signed range first, so a negative number never becomes a huge index. Negative
// numbers, 105 to 112 and anything larger give the empty view. Examples: 1 gives "ADD", 0 gives
// "(0)", 104 gives "DESTROY", 109 gives "".
std::string_view OpcodeName(int32_t opcode) {
  if (opcode < 0 || opcode >= static_cast<int32_t>(kNames.size())) return {};
  return kNames[static_cast<size_t>(opcode)];
}

}  // namespace tsl::files
