// The expression evaluator: expressions typed at run time («UPPER(Name) = 'SMITH' AND
// Total > 100») parsed into trees over bound program variables and built-in functions,
// simplified, and computed as long, real, text or truth value. Portable.
//
// Each thread has its own context (scopes of bound names and a parser); bound variables
// belong to the program, which unbinds them (or pops their scope) before they go away.
// Trees hold pointers to the bound values, never to the symbols, so a tree stays valid
// while its variables live even when their names are unbound.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/error_codes.h"
#include "runtime/core/type_codes.h"

namespace tsl::format {

// Result type of a node; the numbers are the ones stored trees and callers use.
enum class ResultType : std::uint8_t {
  kTruth = 0,
  kLong = 1,
  kReal = 2,
  kPicture = 3,  // a picture constant, "@N10.2"
  kText = 4,
};

// Operator codes. The order is the binding order used when writing a tree back as text:
// an operand whose code is greater than its parent's needs parentheses.
enum class OpCode : std::uint8_t {
  kSubscript = 0,  // a[b]
  kRange = 1,      // a[b : c]
  kPower = 2,
  kMultiply = 3,
  kDivide = 4,
  kModulus = 5,
  kNegate = 6,
  kAdd = 7,
  kSubtract = 8,
  kConcat = 9,
  kEqual = 10,
  kNotEqual = 11,
  kLess = 12,
  kGreater = 13,
  kLessEqual = 14,
  kGreaterEqual = 15,
  kNot = 16,
  kAnd = 17,
  kOr = 18,
  kXor = 19,
  kComma = 20,
  kColon = 21,
  kNone = 255,
};

// Error numbers posted by the evaluator: the runtime's own (kInvalidExpression 1010 with
// the detail "at pos n", kNotBound 1011 with the name, kMismatchedPushBind 1012,
// kNoEvaluator 1013, kUnknownContext 1014, kOmittedParameter 1015).
using EvalError = core::ErrorCode;

// Nesting limits for text that users type: parentheses and calls nest at most
// kMaxNesting deep, and no tree grows taller than kMaxTreeHeight (long operator chains),
// so parsing, computing and freeing stay within a small stack.
inline constexpr int kMaxNesting = 100;
inline constexpr int kMaxTreeHeight = 400;
// Characters of a name that count.
inline constexpr std::size_t kMaxNameLength = 99;

// A value the evaluator reads by name: a bound program variable (kind 1) or an
// expression object (kind 9). Implementations belong to the program and must outlive
// every tree and binding that refers to them.
class BoundValue {
 public:
  virtual ~BoundValue() = default;
  // The record type code of a variable (below 7 long, above 17 text, otherwise real).
  virtual int TypeCode() const = 0;
  virtual std::int32_t GetLong() const = 0;
  virtual double GetReal() const = 0;
  virtual void GetText(std::string& out) const = 0;
  virtual bool IsNull() const { return false; }
};

ResultType ResultTypeForTypeCode(int type_code);

// Simple variables over program storage, for programs, tools and tests.
class LongVariable final : public BoundValue {
 public:
  explicit LongVariable(std::int32_t* storage, int type_code = int(core::TypeCode::kLong))
      : m_p(storage), m_type(type_code) {}
  int TypeCode() const override { return m_type; }
  std::int32_t GetLong() const override { return *m_p; }
  double GetReal() const override { return *m_p; }
  void GetText(std::string& out) const override;
 private:
  std::int32_t* m_p;
  int m_type;
};
class RealVariable final : public BoundValue {
 public:
  explicit RealVariable(double* storage) : m_p(storage) {}
  int TypeCode() const override { return int(core::TypeCode::kReal); }
  std::int32_t GetLong() const override;
  double GetReal() const override { return *m_p; }
  void GetText(std::string& out) const override;
 private:
  double* m_p;
};
class TextVariable final : public BoundValue {
 public:
  explicit TextVariable(std::string* storage, int type_code = int(core::TypeCode::kString))
      : m_p(storage), m_type(type_code) {}
  int TypeCode() const override { return m_type; }
  std::int32_t GetLong() const override;
  double GetReal() const override;
  void GetText(std::string& out) const override;
  bool IsNull() const override { return m_null; }
  void SetNull(bool null) { m_null = null; }
 private:
  std::string* m_p;
  int m_type;
  bool m_null = false;
};

enum class NodeKind : std::uint8_t { kConstant, kVariable, kUnary, kBinary, kCall };

struct Builtin;

// One node of an expression tree. Trees are owned by their root; operands by their parent.
struct Node {
  NodeKind kind = NodeKind::kConstant;
  OpCode op = OpCode::kNone;
  ResultType type = ResultType::kLong;
  // Constants.
  std::int32_t long_value = 0;
  double real_value = 0;
  std::string text_value;  // text constants; picture constants without the "@"
  // Variables.
  const BoundValue* value = nullptr;
  std::string name;
  bool is_object = false;
  // Unary and binary nodes: left (or the only operand), right, and the range's end.
  std::unique_ptr<Node> left, right, third;
  // Calls: the built-in and one slot per possible argument (empty when omitted).
  const Builtin* builtin = nullptr;
  std::vector<std::unique_ptr<Node>> args;
  std::string raw_sql;  // the raw text of SQL(...)
  // Filter translation state.
  std::uint32_t depth = 0;
  bool hook = false;
  int height = 1;  // for the tree-height limit

  ~Node();
};

using NodePtr = std::unique_ptr<Node>;

// An error posted by an operation, with its detail text.
struct EvalStatus {
  EvalError code = EvalError::kNone;
  std::string detail;
  bool ok() const { return code == EvalError::kNone; }
};

// A computed value, as EVALUATE hands it out.
struct EvalValue {
  ResultType type = ResultType::kText;
  std::int32_t long_value = 0;
  double real_value = 0;
  std::string text;
  // The text EVALUATE pushes: "1" or "" for a truth value, the decimal text of a number.
  std::string ToText() const;
};

// Services the evaluator reaches through the program: INI files and paths. The defaults
// are the operating system's (eval_platform.h); tests and tools may replace them.
class EvalHost {
 public:
  virtual ~EvalHost() = default;
  virtual std::string GetIni(std::string_view section, std::string_view entry,
                             std::string_view default_value, std::string_view file);
  virtual std::string LongPath(std::string_view path);
  virtual std::string ShortPath(std::string_view path);
  // The date serial TODAY gives; -1 reads the clock.
  virtual std::int32_t Today();
};

struct Symbol;
class Scope;

// A thread's evaluator context: the scope stack of bound names and the parser.
class EvalContext {
 public:
  EvalContext();
  // A context without scope stack or parser, as a broken factory could make; every
  // operation on it fails with 1014.
  struct Incomplete {};
  explicit EvalContext(Incomplete);
  ~EvalContext();
  EvalContext(const EvalContext&) = delete;
  EvalContext& operator=(const EvalContext&) = delete;

  // BIND: the name ends before the first character that is not a letter, digit, "_" or
  // ":", except that one "#", "$" or quote directly after those belongs to it; at most
  // 99 characters count. Replaces a symbol of that name in the innermost scope.
  EvalStatus Bind(std::string_view name, const BoundValue* variable);
  // BindObject: an expression object asked for its value when the name is used.
  EvalStatus BindObject(std::string_view name, const BoundValue* object);
  // UNBIND: removes the name from the innermost scope and outer ones up to a hiding one.
  EvalStatus Unbind(std::string_view name);
  // PUSHBIND: a new innermost scope; keep_outer false hides the program's outer names
  // (the keywords and built-in functions stay visible).
  EvalStatus PushBind(bool keep_outer);
  // POPBIND: closes the innermost scope; 1012 without one.
  EvalStatus PopBind();

  // Parses and simplifies; no tree and the error (1010 with "at pos n", 1011 with the
  // name) on failure.
  NodePtr Parse(std::string_view text, EvalStatus& status);
  // EVALUATE without the value stack: parse and compute.
  EvalValue Evaluate(std::string_view text, EvalStatus& status);

  // Computing a node. Errors met on the way (1015) are kept in `status` (the first wins).
  std::int32_t ComputeLong(const Node& node);
  double ComputeReal(const Node& node);
  void ComputeText(const Node& node, std::string& out);
  bool ComputeTruth(const Node& node);
  EvalValue Compute(const Node& node);

  // The first error posted by computing since the last TakeStatus.
  EvalStatus TakeStatus();
  void Post(EvalError code, std::string_view detail = {});

  void SetHost(EvalHost* host) { m_host = host ? host : &m_default_host; }
  EvalHost& Host() { return *m_host; }

  // Looks a name up through the scopes; null when not bound.
  const Symbol* Lookup(std::string_view name) const;
  bool Complete() const { return m_complete; }

 private:
  std::vector<std::unique_ptr<Scope>> m_scopes;  // innermost last
  EvalHost m_default_host;
  EvalHost* m_host = &m_default_host;
  EvalStatus m_status;
  bool m_complete = true;
};

// The calling thread's context, made on first use by the installed factory (the
// default makes an ordinary context). Null when the factory could not make one.
EvalContext* ThreadEvalContext();
using EvalContextFactory = std::unique_ptr<EvalContext> (*)();
// Null installs none: threads then get no context. Returns the factory installed before.
EvalContextFactory SetEvalContextFactory(EvalContextFactory factory);
// Drops the calling thread's context (its bindings go with it). The thread-end routine
// calls it; a context is not freed by the thread's end by itself.
void ResetThreadEvalContext();

// The text a real computes to: at most 15 significant digits, no trailing ".".
std::string RealToText(double value);
// A text read as a number (leading blanks, sign, digits, "." or "," and an exponent;
// anything else reads as 0).
double TextToReal(std::string_view text);
std::int32_t TextToLong(std::string_view text);
// Real to long: truncated toward zero, saturated at the 32-bit limits, NaN gives 0.
std::int32_t RealToLong(double value);

}  // namespace tsl::format
