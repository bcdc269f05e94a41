// The evaluator's built-in function table and operator texts. Portable.
#include "runtime/format/eval_builtins.h"

#include "runtime/format/locale.h"

#include <cstring>

namespace tsl::format {
namespace {

using R = ResultType;
using B = BuiltinId;

// Name, number, result type, minimum and maximum argument count. Kept in name order.
constexpr Builtin kBuiltins[] = {
    {"ABS", B::kAbs, R::kReal, 1, 1},           {"ACOS", B::kAcos, R::kReal, 1, 1},
    {"AGE", B::kAge, R::kText, 1, 2},           {"ALL", B::kAll, R::kText, 1, 2},
    {"ASIN", B::kAsin, R::kReal, 1, 1},         {"ATAN", B::kAtan, R::kReal, 1, 1},
    {"BAND", B::kBand, R::kLong, 2, 2},         {"BOR", B::kBor, R::kLong, 2, 2},
    {"BSHIFT", B::kBshift, R::kLong, 2, 2},     {"BXOR", B::kBxor, R::kLong, 2, 2},
    {"CENTER", B::kCenter, R::kText, 1, 2},     {"CHOOSE", B::kChoose, R::kText, 1, 25},
    {"CHR", B::kChr, R::kText, 1, 1},           {"CLIP", B::kClip, R::kText, 1, 1},
    {"CLOCK", B::kClock, R::kLong, 0, 0},       {"COS", B::kCos, R::kReal, 1, 1},
    {"DATE", B::kDate, R::kLong, 3, 3},         {"DAY", B::kDay, R::kLong, 1, 1},
    {"DEFORMAT", B::kDeformat, R::kText, 1, 2}, {"FORMAT", B::kFormat, R::kText, 2, 2},
    {"GETINI", B::kGetIni, R::kText, 2, 4},     {"INLIST", B::kInList, R::kLong, 3, 25},
    {"INRANGE", B::kInRange, R::kLong, 3, 3},   {"INSTRING", B::kInString, R::kLong, 2, 4},
    {"INT", B::kInt, R::kLong, 1, 1},           {"LEFT", B::kLeft, R::kText, 1, 2},
    {"LEN", B::kLen, R::kLong, 1, 1},           {"LOG10", B::kLog10, R::kReal, 1, 1},
    {"LOGE", B::kLogE, R::kReal, 1, 1},         {"LONGPATH", B::kLongPath, R::kText, 0, 1},
    {"LOWER", B::kLower, R::kText, 1, 1},       {"MATCH", B::kMatch, R::kLong, 2, 3},
    {"MEMORY", B::kMemory, R::kLong, 1, 1},     {"MONTH", B::kMonth, R::kLong, 1, 1},
    {"NULL", B::kNull, R::kLong, 1, 1},         {"NUMERIC", B::kNumeric, R::kLong, 1, 1},
    {"PATH", B::kPath, R::kText, 0, 1},         {"QUOTE", B::kQuote, R::kText, 2, 2},
    {"RANDOM", B::kRandom, R::kLong, 2, 2},     {"RIGHT", B::kRight, R::kText, 1, 2},
    {"ROUND", B::kRound, R::kReal, 2, 2},       {"SHORTPATH", B::kShortPath, R::kText, 0, 1},
    {"SIN", B::kSin, R::kReal, 1, 1},           {"SQL", B::kSql, R::kText, 0, 0},
    {"SQRT", B::kSqrt, R::kReal, 1, 1},         {"STRPOS", B::kStrPos, R::kLong, 2, 3},
    {"SUB", B::kSub, R::kText, 1, 3},           {"TAN", B::kTan, R::kReal, 1, 1},
    {"TODAY", B::kToday, R::kLong, 0, 0},       {"UNQUOTE", B::kUnquote, R::kText, 1, 1},
    {"UPPER", B::kUpper, R::kText, 1, 1},       {"VAL", B::kVal, R::kLong, 1, 1},
    {"YEAR", B::kYear, R::kLong, 1, 1},
};

// Indexed by the OpCode value, so the entries must stay in the enum's order. The binary operator
// texts carry their own surrounding blanks.
constexpr std::string_view kOperatorTexts[] = {
    "[",    "[",     " ^ ",  " * ",  " / ",   " % ",    "-",     " + ",
    " - ",  " & ",   " = ",  " <> ", " < ",   " > ",    " <= ",  " >= ",
    "~",    " AND ", " OR ", " XOR ", ", ",   " : ",
};

}  // namespace

// Hands out the static table and sets count to its number of entries. The entries live for the
// whole program.
const Builtin* BuiltinTable(std::size_t& count) {
  count = sizeof(kBuiltins) / sizeof(kBuiltins[0]);
  return kBuiltins;
}

// A linear scan that matches through CompareNames, so which name matches follows the runtime's
// collation rather than a byte comparison. An unknown name gives null.
const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (CompareNames(b.name, name) == 0) return &b;
  return nullptr;
}

// An OpCode beyond the table gives an empty view instead of reading past the array.
std::string_view OperatorText(OpCode op) {
  auto i = static_cast<std::size_t>(op);
  return i < sizeof(kOperatorTexts) / sizeof(kOperatorTexts[0]) ? kOperatorTexts[i] : std::string_view();
}

// Passes explicit lengths, so neither view needs to be null-terminated.
int CompareNames(std::string_view a, std::string_view b) {
  return CompareText(a.data(), a.size(), b.data(), b.size());
}

}  // namespace tsl::format
