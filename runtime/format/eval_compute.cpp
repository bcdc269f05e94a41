// Computing expression trees: the operators, the conversions between the four result
// types and every built-in function. Portable.
#include "runtime/format/evaluator.h"

#include "runtime/core/decimal_stack.h"
#include "runtime/core/real_equality.h"
#include "runtime/core/string_stack.h"
#include "runtime/format/eval_builtins.h"
#include "runtime/format/eval_platform.h"
#include "runtime/format/eval_text.h"
#include "runtime/format/pattern_match.h"
#include "runtime/format/random.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tsl::format {
namespace {

using core::RealsEqual;

// Pictures count as text and truth values count as longs when Compare picks how to compare two
// operands.
bool IsTextType(ResultType t) { return t == ResultType::kText || t == ResultType::kPicture; }
bool IsLongType(ResultType t) { return t == ResultType::kTruth || t == ResultType::kLong; }

// For example, -7 % 3: fmod gives -1, whose sign differs from 3's, so the result is 2; likewise 7
// % -3 gives -2. A zero divisor yields 0 instead of NaN.
double Modulus(double left, double right) {
  if (right == 0) return 0;
  double r = std::fmod(left, right);
  // The remainder takes the sign of the right operand; a zero remainder stays zero.
  if (r != 0 && ((r < 0) != (right < 0))) r += right;
  return r;
}

// ROUND(value, step): to the power of ten at or below the step, half away from zero.
double Round(double value, double step) {
  // A zero step gives 0, not the value. A negative or non-finite step, NaN included, returns the
  // value unchanged.
  if (value == 0 || step == 0) return 0;
  if (step < 0 || !std::isfinite(step)) return value;
  // For example, step 0.01: k = -2, so scaled = 2.345 * 100, printed as 234.5; adding 0.5 and
  // truncating gives 235, which is 2.35. A step of 5 has k = 0 and rounds to whole numbers.
  int k = static_cast<int>(std::floor(std::log10(step)));
  // Scale by an exact power of ten, and read the scaled value to 15 significant digits
  // first, so that 2.345 rounds to 2.35 the same way on every platform.
  double power = std::pow(10.0, k < 0 ? -k : k);
  // A negative k multiplies by 10^-k instead of dividing by a fraction, so the scale factor stays
  // an exact integer.
  double scaled = k < 0 ? value * power : value / power;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", scaled);
  scaled = std::strtod(buf, nullptr);
  // Adding ±0.5 and then truncating rounds halves away from zero: -2.5 with step 1 gives -3.
  scaled = std::trunc(scaled + (value > 0 ? 0.5 : -0.5));
  return k < 0 ? scaled / power : scaled * power;
}

// Shifts the 32-bit pattern: a positive n moves left, and a negative n moves right with no sign
// fill, so BSHIFT(-8, -1) gives 2147483644. Shifts of 32 or more either way give 0.
std::int32_t BitShift(std::int32_t a, std::int32_t n) {
  auto u = static_cast<std::uint32_t>(a);
  if (n >= 32 || n < -31) return 0;
  if (n >= 0) return static_cast<std::int32_t>(u << n);
  return static_cast<std::int32_t>(u >> -n);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Conversions.

// Numbers and texts convert as the value stack converts them: PushDouble's text, and
// StringToDecimal's reading (so text beyond 32 integer digits reads as 0).
std::string RealToText(double value) {
  // The value is pushed and popped at once on the shared value stack, leaving the stack as it was.
  core::PushDouble(value);
  return core::PopString();
}

double TextToReal(std::string_view text) {
  core::PushText(text.data(), static_cast<std::uint32_t>(text.size()));
  core::StringToDecimal();
  return core::PopDecimalDouble();
}

std::int32_t TextToLong(std::string_view text) {
  core::PushText(text.data(), static_cast<std::uint32_t>(text.size()));
  core::StringToDecimal();
  return core::PopDecimalInteger();  // wraps beyond 32 bits, as a decimal read into a long
}

// Values out of range saturate to the 32-bit limits and NaN gives 0. Values in range truncate
// toward zero, so -2.7 becomes -2.
std::int32_t RealToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::string EvalValue::ToText() const {
  switch (type) {
    case ResultType::kTruth:
      // A false truth value converts to the empty text, not "0".
      return long_value ? "1" : "";
    case ResultType::kLong:
      return std::to_string(long_value);
    case ResultType::kReal:
      return RealToText(real_value);
    default:
      return text;
  }
}

// ---------------------------------------------------------------------------------
// The host's default services.

std::string EvalHost::GetIni(std::string_view section, std::string_view entry,
                             std::string_view default_value, std::string_view file) {
  return ReadProfileValue(section, entry, default_value, file);
}

std::string EvalHost::LongPath(std::string_view path) { return LongPathForm(path); }

std::string EvalHost::ShortPath(std::string_view path) { return ShortPathForm(path); }

// A negative result means there is no fixed date, and TODAY then falls back to the platform's
// date.
std::int32_t EvalHost::Today() { return -1; }

// ---------------------------------------------------------------------------------
// Computing nodes.

namespace {

// Holds only the context. Each ComputeLong, ComputeReal or ComputeText call builds a fresh
// Computer, and operands go back through the context, so each node is converted from its own type
// to the one asked for.
class Computer {
 public:
  explicit Computer(EvalContext& ctx) : m_ctx(ctx) {}

  // A number is true when it is nonzero, and a text is true when it reads as a nonzero number.
  bool Truth(const Node& n) {
    switch (n.type) {
      case ResultType::kTruth:
        return NaturalTruth(n);
      case ResultType::kLong:
        return m_ctx.ComputeLong(n) != 0;
      case ResultType::kReal:
        return m_ctx.ComputeReal(n) != 0;
      default: {
        std::string t;
        m_ctx.ComputeText(n, t);
        return TextToReal(t) != 0;
      }
    }
  }

  // Only constants, variables and calls have a natural long value; other kinds give 0 here.
  std::int32_t NaturalLong(const Node& n) {
    switch (n.kind) {
      case NodeKind::kConstant:
        return n.long_value;
      case NodeKind::kVariable:
        return n.value->GetLong();
      case NodeKind::kCall:
        return CallLong(n);
      default:
        return 0;
    }
  }

  double NaturalReal(const Node& n) {
    switch (n.kind) {
      case NodeKind::kConstant:
        return n.real_value;
      case NodeKind::kVariable:
        return n.value->GetReal();
      case NodeKind::kCall:
        return CallReal(n);
      case NodeKind::kUnary:
        // On a real node the unary operator is negation, and its operand is converted to real
        // first.
        return -m_ctx.ComputeReal(*n.left);
      case NodeKind::kBinary: {
        double l = m_ctx.ComputeReal(*n.left);
        double r = m_ctx.ComputeReal(*n.right);
        switch (n.op) {
          case OpCode::kPower: return std::pow(l, r);
          case OpCode::kMultiply: return l * r;
          // Dividing by zero gives 0 instead of infinity.
          case OpCode::kDivide: return r == 0 ? 0 : l / r;  // like the decimal type
          case OpCode::kModulus: return Modulus(l, r);
          case OpCode::kAdd: return l + r;
          case OpCode::kSubtract: return l - r;
          default: return 0;
        }
      }
    }
    return 0;
  }

  void NaturalText(const Node& n, std::string& out) {
    switch (n.kind) {
      case NodeKind::kConstant:
        // A picture constant is stored without its "@", and the "@" is put back when it is read as
        // text.
        if (n.type == ResultType::kPicture) {
          out = "@";
          out += n.text_value;
        } else {
          out = n.text_value;
        }
        return;
      case NodeKind::kVariable:
        n.value->GetText(out);
        return;
      case NodeKind::kCall:
        CallText(n, out);
        return;
      case NodeKind::kBinary:
        if (n.op == OpCode::kConcat) {
          m_ctx.ComputeText(*n.left, out);
          std::string r;
          m_ctx.ComputeText(*n.right, r);
          out += r;
          return;
        }
        // Subscript and range nodes share one form, and a range carries its end in third.
        if (n.op == OpCode::kSubscript || n.op == OpCode::kRange) {
          Subscript(n, out);
          return;
        }
        out.clear();
        return;
      default:
        out.clear();
        return;
    }
  }

  bool NaturalTruth(const Node& n) {
    switch (n.kind) {
      case NodeKind::kConstant:
        return n.long_value != 0;
      case NodeKind::kUnary:
        // On truth nodes the unary operator is logical NOT.
        return !Truth(*n.left);
      case NodeKind::kBinary:
        switch (n.op) {
          // && and || stop early, so when the left side decides, the right operand is not computed
          // and any error it would post is not posted.
          case OpCode::kAnd: return Truth(*n.left) && Truth(*n.right);
          case OpCode::kOr: return Truth(*n.left) || Truth(*n.right);
          case OpCode::kXor: return Truth(*n.left) != Truth(*n.right);
          // Any other binary operator on a truth node is a comparison.
          default: return Compare(n);
        }
      default:
        return false;
    }
  }

 private:
  // Comparisons: as longs when both sides are long or truth values, as collated text
  // when both are text, otherwise as reals with the runtime's tolerance.
  bool Compare(const Node& n) {
    int c;
    const Node& l = *n.left;
    const Node& r = *n.right;
    // Mixed kinds fall through to reals, so a text compared with a long is read as a number.
    if (IsLongType(l.type) && IsLongType(r.type)) {
      std::int32_t a = m_ctx.ComputeLong(l), b = m_ctx.ComputeLong(r);
      c = a < b ? -1 : a > b ? 1 : 0;
    } else if (IsTextType(l.type) && IsTextType(r.type)) {
      std::string a, b;
      m_ctx.ComputeText(l, a);
      m_ctx.ComputeText(r, b);
      c = CompareCollated(a, b);
    } else {
      double a = m_ctx.ComputeReal(l), b = m_ctx.ComputeReal(r);
      // RealsEqual's tolerance decides equality before ordering, so nearly equal values also count
      // as equal for <= and >=.
      c = RealsEqual(a, b) ? 0 : a < b ? -1 : 1;
    }
    switch (n.op) {
      case OpCode::kEqual: return c == 0;
      case OpCode::kNotEqual: return c != 0;
      case OpCode::kLess: return c < 0;
      case OpCode::kGreater: return c > 0;
      case OpCode::kLessEqual: return c <= 0;
      case OpCode::kGreaterEqual: return c >= 0;
      default: return false;
    }
  }

  // a[i] is the i-th character of the text (from 1); a[i : j] the characters i to j.
  void Subscript(const Node& n, std::string& out) {
    // For example, with "HELLO", [2:4] gives "ELL", [0:3] starts at 1 and gives "HEL", [4:9] is
    // cut to "LO", and [7] gives the empty text.
    std::string text;
    m_ctx.ComputeText(*n.left, text);
    std::int32_t from = m_ctx.ComputeLong(*n.right);
    std::int32_t to = n.third ? m_ctx.ComputeLong(*n.third) : from;
    out.clear();
    if (from < 1) from = 1;
    if (to > static_cast<std::int32_t>(text.size())) to = static_cast<std::int32_t>(text.size());
    if (from > to) return;
    out.assign(text, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
  }

  // --- Arguments of calls.
  bool Has(const Node& n, std::size_t i) const { return i < n.args.size() && n.args[i]; }

  // Posts 1015 when an argument the built-in cannot do without is omitted.
  bool RequiredPresent(const Node& n) {
    // Only the first min_args slots are checked. An omitted argument is a null entry in args.
    for (std::size_t i = 0; i < n.builtin->min_args; ++i) {
      if (!Has(n, i)) {
        m_ctx.Post(EvalError::kOmittedParameter);
        return false;
      }
    }
    return true;
  }
  std::int32_t ArgLong(const Node& n, std::size_t i, std::int32_t fallback) {
    return Has(n, i) ? m_ctx.ComputeLong(*n.args[i]) : fallback;
  }
  double ArgReal(const Node& n, std::size_t i, double fallback = 0) {
    return Has(n, i) ? m_ctx.ComputeReal(*n.args[i]) : fallback;
  }
  std::string ArgText(const Node& n, std::size_t i) {
    std::string s;
    if (Has(n, i)) m_ctx.ComputeText(*n.args[i], s);
    return s;
  }

  std::int32_t CallLong(const Node& n) {
    // A missing required argument has already posted its error, and the call yields 0.
    if (!RequiredPresent(n)) return 0;
    switch (n.builtin->id) {
      case BuiltinId::kBand: return ArgLong(n, 0, 0) & ArgLong(n, 1, 0);
      case BuiltinId::kBor: return ArgLong(n, 0, 0) | ArgLong(n, 1, 0);
      case BuiltinId::kBxor: return ArgLong(n, 0, 0) ^ ArgLong(n, 1, 0);
      case BuiltinId::kBshift: return BitShift(ArgLong(n, 0, 0), ArgLong(n, 1, 0));
      case BuiltinId::kClock: return Clock();
      case BuiltinId::kToday: {
        std::int32_t fixed = m_ctx.Host().Today();
        // The host's fixed date wins when it is zero or more.
        return fixed >= 0 ? fixed : Today();
      }
      case BuiltinId::kDate: return DateFromParts(ArgLong(n, 0, 0), ArgLong(n, 1, 0), ArgLong(n, 2, 0));
      case BuiltinId::kDay: return DayOfDate(ArgLong(n, 0, 0));
      case BuiltinId::kMonth: return MonthOfDate(ArgLong(n, 0, 0));
      case BuiltinId::kYear: return YearOfDate(ArgLong(n, 0, 0));
      case BuiltinId::kInList: {
        // The value stack's InList: candidates pushed last first, then the value.
        std::size_t last = 1;
        for (std::size_t i = 1; i < n.args.size(); ++i)
          if (Has(n, i)) last = i;
        for (std::size_t i = last; i >= 1; --i) core::PushTextCopy(ArgText(n, i));
        core::PushTextCopy(ArgText(n, 0));
        return core::InList(static_cast<int>(last));
      }
      case BuiltinId::kInRange: {
        double v = ArgReal(n, 0), low = ArgReal(n, 1), high = ArgReal(n, 2);
        // Both bounds are inclusive, with the RealsEqual tolerance at each end.
        return (low < v || RealsEqual(low, v)) && (v < high || RealsEqual(v, high)) ? 1 : 0;
      }
      case BuiltinId::kInString:
        return InstringText(ArgText(n, 0), ArgText(n, 1), ArgLong(n, 2, 0), ArgLong(n, 3, 1));
      // Truncates toward zero and then saturates, so INT(-2.7) is -2.
      case BuiltinId::kInt: return RealToLong(std::trunc(ArgReal(n, 0)));
      case BuiltinId::kLen: return static_cast<std::int32_t>(std::min<std::size_t>(ArgText(n, 0).size(), INT32_MAX));
      case BuiltinId::kMatch:
        return Match(ArgText(n, 0), ArgText(n, 1), ArgLong(n, 2, 1));
      // MEMORY always posts the omitted-parameter error and yields 0.
      case BuiltinId::kMemory:
        m_ctx.Post(EvalError::kOmittedParameter);
        return 0;
      case BuiltinId::kNull:
        // Only a variable argument can be null; any other expression gives 0.
        return Has(n, 0) && n.args[0]->kind == NodeKind::kVariable && n.args[0]->value->IsNull() ? 1 : 0;
      case BuiltinId::kNumeric: return IsNumericText(ArgText(n, 0)) ? 1 : 0;
      case BuiltinId::kRandom: return Random(ArgLong(n, 0, 0), ArgLong(n, 1, 0));
      case BuiltinId::kStrPos: return StrPos(ArgText(n, 0), ArgText(n, 1), ArgLong(n, 2, 0) != 0);
      case BuiltinId::kVal: {
        std::string s = ArgText(n, 0);
        // The byte is read as unsigned, so codes above 127 stay positive.
        return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
      }
      default:
        return 0;
    }
  }

  double CallReal(const Node& n) {
    if (!RequiredPresent(n)) return 0;
    // The first argument is computed before dispatch, once for every real built-in.
    double x = ArgReal(n, 0);
    switch (n.builtin->id) {
      case BuiltinId::kAbs: return std::fabs(x);
      case BuiltinId::kAcos: return std::acos(x);
      case BuiltinId::kAsin: return std::asin(x);
      case BuiltinId::kAtan: return std::atan(x);
      case BuiltinId::kCos: return std::cos(x);
      case BuiltinId::kSin: return std::sin(x);
      case BuiltinId::kTan: return std::tan(x);
      case BuiltinId::kLog10: return std::log10(x);
      case BuiltinId::kLogE: return std::log(x);
      case BuiltinId::kSqrt: return std::sqrt(x);
      case BuiltinId::kRound: return Round(x, ArgReal(n, 1));
      default: return 0;
    }
  }

  void CallText(const Node& n, std::string& out) {
    out.clear();
    if (!RequiredPresent(n)) return;
    switch (n.builtin->id) {
      case BuiltinId::kAge:
        // An omitted second date comes from the host's date through TodayOr.
        out = AgeText(ArgLong(n, 0, 0), Has(n, 1) ? ArgLong(n, 1, 0) : TodayOr(m_ctx.Host().Today()));
        return;
      case BuiltinId::kAll:
        // An omitted count defaults to 255.
        out = AllText(ArgText(n, 0), ArgLong(n, 1, 255));
        return;
      case BuiltinId::kCenter:
      case BuiltinId::kLeft:
      case BuiltinId::kRight: {
        std::string s = ArgText(n, 0);
        // An omitted width is the text's own length.
        std::int32_t width = Has(n, 1) ? ArgLong(n, 1, -1) : static_cast<std::int32_t>(s.size());
        out = n.builtin->id == BuiltinId::kCenter ? CenterText(s, width)
              : n.builtin->id == BuiltinId::kLeft ? LeftText(s, width) : RightText(s, width);
        return;
      }
      case BuiltinId::kChoose: {
        std::int32_t i = ArgLong(n, 0, 0);
        std::size_t k = 0;  // the number of values given
        for (std::size_t a = 1; a < n.args.size(); ++a)
          if (Has(n, a)) k = a;
        // With no values given, CHOOSE reduces to "1" or "0" by whether the index is nonzero.
        if (k == 0) {
          out = i != 0 ? "1" : "0";
          return;
        }
        // An index outside 1..k picks the last given value: CHOOSE(5, 'a', 'b') gives 'b', and so
        // does an index of 0.
        std::size_t pick = (i >= 1 && static_cast<std::size_t>(i) <= k) ? static_cast<std::size_t>(i) : k;
        if (!Has(n, pick)) {
          m_ctx.Post(EvalError::kOmittedParameter);
          return;
        }
        m_ctx.ComputeText(*n.args[pick], out);
        return;
      }
      case BuiltinId::kChr:
        // Only the low 8 bits count, so CHR(321) is byte 65.
        out.assign(1, static_cast<char>(ArgLong(n, 0, 0) & 0xFF));
        return;
      case BuiltinId::kClip:
        out = ArgText(n, 0);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return;
      case BuiltinId::kLower:
        out = ArgText(n, 0);
        LowerInPlace(out);
        return;
      case BuiltinId::kUpper:
        out = ArgText(n, 0);
        UpperInPlace(out);
        return;
      case BuiltinId::kDeformat:
        // An omitted picture is passed as empty text.
        out = DeformatText(ArgText(n, 0), Has(n, 1) ? ArgText(n, 1) : std::string());
        return;
      case BuiltinId::kFormat:
        out = FormatText(ArgText(n, 0), ArgText(n, 1));
        return;
      case BuiltinId::kGetIni:
        out = m_ctx.Host().GetIni(ArgText(n, 0), ArgText(n, 1), ArgText(n, 2), ArgText(n, 3));
        return;
      case BuiltinId::kLongPath:
        out = m_ctx.Host().LongPath(ArgText(n, 0));
        return;
      case BuiltinId::kPath:
      // PATH and SHORTPATH both give the short form of the path.
      case BuiltinId::kShortPath:
        out = m_ctx.Host().ShortPath(ArgText(n, 0));
        return;
      case BuiltinId::kQuote:
        // Each single quote is doubled, so it's becomes it''s; UNQUOTE below undoes this.
        for (char c : ArgText(n, 0)) {
          out += c;
          if (c == '\'') out += c;
        }
        return;
      case BuiltinId::kUnquote: {
        std::string s = ArgText(n, 0);
        for (std::size_t i = 0; i < s.size(); ++i) {
          out += s[i];
          // A doubled quote collapses to one, and a lone quote is kept.
          if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
        }
        return;
      }
      case BuiltinId::kSub:
      {
        // An omitted count takes the rest of the text.
        std::string text = ArgText(n, 0);
        // An omitted start becomes 1.
        std::int32_t count = Has(n, 2) ? ArgLong(n, 2, 0) : static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
        out = SubText(text, ArgLong(n, 1, 1), count);
      }
        return;
      // SQL yields empty text here.
      case BuiltinId::kSql:
        return;
      default:
        return;
    }
  }

  EvalContext& m_ctx;
};

}  // namespace

// Converts from the node's own type to long: truth gives 1 or 0, reals saturate through
// RealToLong, and texts are read as decimals.
std::int32_t EvalContext::ComputeLong(const Node& n) {
  Computer c(*this);
  switch (n.type) {
    case ResultType::kTruth: return c.NaturalTruth(n) ? 1 : 0;
    case ResultType::kLong: return c.NaturalLong(n);
    case ResultType::kReal: return RealToLong(c.NaturalReal(n));
    default: {
      std::string t;
      c.NaturalText(n, t);
      return TextToLong(t);
    }
  }
}

double EvalContext::ComputeReal(const Node& n) {
  Computer c(*this);
  switch (n.type) {
    case ResultType::kTruth: return c.NaturalTruth(n) ? 1.0 : 0.0;
    case ResultType::kLong: return c.NaturalLong(n);
    case ResultType::kReal: return c.NaturalReal(n);
    default: {
      std::string t;
      c.NaturalText(n, t);
      return TextToReal(t);
    }
  }
}

// Longs become text through std::to_string, and reals through the value stack's text form.
void EvalContext::ComputeText(const Node& n, std::string& out) {
  Computer c(*this);
  switch (n.type) {
    case ResultType::kTruth:
      out = c.NaturalTruth(n) ? "1" : "";
      return;
    case ResultType::kLong:
      out = std::to_string(c.NaturalLong(n));
      return;
    case ResultType::kReal:
      out = RealToText(c.NaturalReal(n));
      return;
    default:
      c.NaturalText(n, out);
      return;
  }
}

bool EvalContext::ComputeTruth(const Node& n) { return Computer(*this).Truth(n); }

// A picture result is reported as text, and its "@" stays in the text.
EvalValue EvalContext::Compute(const Node& n) {
  EvalValue v;
  v.type = n.type == ResultType::kPicture ? ResultType::kText : n.type;
  switch (v.type) {
    case ResultType::kTruth: v.long_value = ComputeTruth(n) ? 1 : 0; break;
    case ResultType::kLong: v.long_value = ComputeLong(n); break;
    case ResultType::kReal: v.real_value = ComputeReal(n); break;
    default: ComputeText(n, v.text); break;
  }
  return v;
}

}  // namespace tsl::format
