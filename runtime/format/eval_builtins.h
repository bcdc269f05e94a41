// The evaluator's table of built-in functions and keyword operators, and the symbols of
// its scopes. Portable; internal to the evaluator and its SQL writer.
#pragma once

#include "runtime/format/evaluator.h"

#include <cstdint>
#include <string_view>

namespace tsl::format {

enum class BuiltinId : std::uint8_t {
  kAbs, kAcos, kAsin, kAtan, kCos, kSin, kTan, kAge, kAll, kBand, kBor, kBxor, kBshift,
  kCenter, kLeft, kRight, kChoose, kChr, kClip, kLower, kUpper, kClock, kToday, kDate,
  kDay, kMonth, kYear, kDeformat, kFormat, kGetIni, kInList, kInRange, kInString, kInt,
  kLen, kLog10, kLogE, kLongPath, kPath, kShortPath, kMatch, kMemory, kNull, kNumeric,
  kQuote, kRandom, kRound, kSql, kSqrt, kStrPos, kSub, kUnquote, kVal,
};

struct Builtin {
  const char* name;
  BuiltinId id;
  ResultType type;
  std::uint8_t min_args;
  std::uint8_t max_args;
};

// Symbol kinds, as numbered in the scopes.
enum class SymbolKind : std::uint8_t {
  kVariable = 1,
  kKeyword = 4,
  kBuiltin = 6,
  kObject = 9,
};

struct Symbol {
  std::string name;
  SymbolKind kind = SymbolKind::kVariable;
  ResultType type = ResultType::kLong;
  OpCode op = OpCode::kNone;          // keywords
  const Builtin* builtin = nullptr;   // built-in functions
  const BoundValue* value = nullptr;  // variables and objects
};

// The built-in functions, in name order.
const Builtin* BuiltinTable(std::size_t& count);
const Builtin* FindBuiltin(std::string_view name);

// The text form of an operator (" + ", "~", "[").
std::string_view OperatorText(OpCode op);

// Names are ordered and compared by the runtime's collation.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace tsl::format
