// Fuzz target: parsing and computing arbitrary expression texts over a few bound
// variables, and writing the trees back as text and SQL. A tree written back as text
// must parse again.
#include "runtime/format/evaluator.h"
#include "runtime/format/sql_filter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The wrappers are built from the addresses of the sibling fields, and the fuzzer keeps one static
// instance so those addresses stay fixed across runs.
struct Variables {
  std::int32_t total = 150;
  double price = 2.5;
  std::string name = "Smith";
  tsl::format::LongVariable total_var{&total};
  tsl::format::RealVariable price_var{&price};
  tsl::format::TextVariable name_var{&name};
};

class TestDialect final : public tsl::format::SqlDialect {
 public:
  // Price gets no column and PATH no function name; every other name passes through unchanged.
  std::optional<std::string> ColumnName(const tsl::format::Node& v) override {
    if (v.name == "Price") return std::nullopt;
    return v.name;
  }
  std::optional<std::string> FunctionName(std::string_view name, std::array<std::uint8_t, 10>& order,
                                          std::string& suffix) override {
    if (name == "PATH") return std::nullopt;
    // Example: for a name of length 3 the order starts 3, 10, 5, 0 (i*7+3 modulo 12).
    for (std::uint8_t i = 0; i < 10; ++i) order[i] = static_cast<std::uint8_t>((i * 7 + name.size()) % 12);
    suffix = "0123456789abc";
    return std::string(name);
  }
  std::string DateLiteral(std::int32_t d) override { return std::to_string(d); }
  std::string TimeLiteral(std::int32_t t) override { return std::to_string(t); }
  void StringAffixes(std::string& p, std::string& s) override { p = s = ""; }
  int OperatorHook(tsl::format::SqlWriter&, tsl::format::OpCode code) override {
    // The hook's result cycles through 0, 1 and 2 with the operator code.
    return static_cast<int>(code) % 3;
  }
};

class Writer final : public tsl::format::SqlWriter {
 public:
  explicit Writer(bool sql) : m_sql(sql) {}
  void AppendText(std::string_view t) override { out += t; }
  void AppendChar(char c) override { out += c; }
  void AppendValue(std::string_view v) override { out += v; }
  void AppendLiteral(std::string_view t) override {
    // Each single quote is doubled: it's becomes it''s.
    for (char c : t) {
      out += c;
      if (c == '\'') out += c;
    }
  }
  void WriteNode(tsl::format::EvalContext& ctx, tsl::format::Node& n) override {
    // Nested nodes are written in the same mode as the writer that reached them.
    if (m_sql) {
      tsl::format::WriteSql(ctx, n, *this);
    } else {
      tsl::format::WriteText(ctx, n, *this);
    }
  }
  bool ShowValues() override { return false; }
  void MarkUntranslatable() override { ++untranslatable; }
  tsl::format::SqlDialect& Dialect() override { return m_dialect; }
  std::string out;
  int untranslatable = 0;

 private:
  bool m_sql;
  TestDialect m_dialect;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Variables vars;
  tsl::format::EvalContext ctx;
  ctx.Bind("Total", &vars.total_var);
  ctx.Bind("Price", &vars.price_var);
  ctx.Bind("Name", &vars.name_var);
  // Input beyond 4096 bytes is ignored.
  std::string_view text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
  tsl::format::EvalStatus status;
  tsl::format::EvalValue v = ctx.Evaluate(text, status);
  (void)v.ToText();

  tsl::format::NodePtr tree = ctx.Parse(text, status);
  if (!tree) return 0;
  Writer as_text(false);
  tsl::format::WriteText(ctx, *tree, as_text);
  // The round trip is checked only for text with no '@'; a reparse that fails with any error other
  // than kInvalidExpression is accepted.
  if (as_text.out.find('@') == std::string::npos) {
    tsl::format::EvalStatus again;
    tsl::format::NodePtr reparsed = ctx.Parse(as_text.out, again);
    if (!reparsed && again.code == tsl::format::EvalError::kInvalidExpression) std::abort();
  }
  Writer as_sql(true);
  // The SQL and order writers each start empty; their output and untranslatable count are not
  // checked, only that writing completes.
  tsl::format::WriteSql(ctx, *tree, as_sql);
  Writer as_order(true);
  tsl::format::WriteOrder(ctx, *tree, as_order);
  return 0;
}
