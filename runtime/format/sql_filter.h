// Writing expression trees back out (as expression text, as an SQL condition, as an SQL
// ordering term), deciding filters in three-valued logic for a key position, and
// freezing them. Portable. The writer, the dialect and the key map belong to the caller;
// there is no SQL driver here.
#pragma once

#include "runtime/format/evaluator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsl::format {

class SqlWriter;

// What a target database calls things.
class SqlDialect {
 public:
  virtual ~SqlDialect() = default;
  // The column text for a bound variable, or none when the variable is not a column.
  virtual std::optional<std::string> ColumnName(const Node& variable) = 0;
  // The target's function text for a built-in, or none (or empty) when it has none.
  // `order` receives the argument numbers (from 1) in the target's order, ended by 0
  // (only the first two entries count for "UPPER" and "SOUNDEX"); `suffix` a text of at
  // most 9 characters written after the arguments.
  virtual std::optional<std::string> FunctionName(std::string_view name, std::array<std::uint8_t, 10>& order,
                                                  std::string& suffix) = 0;
  virtual std::string DateLiteral(std::int32_t date) = 0;
  virtual std::string TimeLiteral(std::int32_t time) = 0;
  // Texts to write before and after each side of a comparison of a string column.
  virtual void StringAffixes(std::string& prefix, std::string& suffix) = 0;
  // Asked before an operator's text is written in an SQL form: 2 the dialect wrote the
  // operator itself; 0 the target has no such operator; anything else: write the
  // standard text.
  virtual int OperatorHook(SqlWriter& writer, OpCode code) = 0;
};

// Collects the text; chooses which form of a child node it asks for.
class SqlWriter {
 public:
  virtual ~SqlWriter() = default;
  virtual void AppendText(std::string_view text) = 0;
  virtual void AppendChar(char ch) = 0;
  // Appends a variable's current value (shown in place of a variable that is no column).
  virtual void AppendValue(std::string_view value) = 0;
  // Appends the text of a literal value; any escaping the target needs is the writer's.
  virtual void AppendLiteral(std::string_view text) = 0;
  virtual void WriteNode(EvalContext& ctx, Node& node) = 0;
  // True when a variable that is no column is shown by its current value in text form.
  virtual bool ShowValues() = 0;
  // Told that a part of the tree has no SQL form.
  virtual void MarkUntranslatable() = 0;
  virtual SqlDialect& Dialect() = 0;
};

// The position of a bound variable in the key order (0: a program value, not a key).
class KeyMap {
 public:
  virtual ~KeyMap() = default;
  virtual std::uint32_t Position(const Node& variable, int case_flag, std::uint32_t limit) = 0;
};

// Three-valued results of Decide and DecideBound.
enum class Decision : int { kTrue = 0, kFalse = 1, kUndecided = 2 };

void WriteText(EvalContext& ctx, Node& node, SqlWriter& writer);
void WriteQuoted(EvalContext& ctx, Node& node, SqlWriter& writer);
// May change the tree: an operand of NOT, AND or OR that is no truth value is wrapped
// into a comparison with 0 (or the empty text).
void WriteSql(EvalContext& ctx, Node& node, SqlWriter& writer);
void WriteOrder(EvalContext& ctx, Node& node, SqlWriter& writer);

// Replaces every part whose position is 0 by its current value; returns the node that
// replaces `node` (which may be `node` itself).
NodePtr Freeze(EvalContext& ctx, NodePtr node, KeyMap& keymap, int case_flag);
Decision Decide(EvalContext& ctx, Node& node, KeyMap& keymap, std::uint32_t limit, int case_flag);
Decision DecideBound(EvalContext& ctx, Node& node, KeyMap& keymap, std::uint32_t limit, int case_flag);
bool IsColumnLike(const Node& node);

}  // namespace tsl::format
