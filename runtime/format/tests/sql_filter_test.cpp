// Writing trees back as text, SQL and ordering terms; classification and freezing; and
// the SQL checked against SQLite row by row.
#include "runtime/format/sql_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tsl::format {
namespace {

// Only ASCII letters are upper-cased; all other bytes stay as they are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The dialect of the worked examples: columns are the upper-case variable names, every
// built-in is its own function with its arguments in order (at most four).
class ExampleDialect : public SqlDialect {
 public:
  // Variables that ColumnName refuses; SQL then writes their current value in their place, as
  // "Town = Wanted" becomes "TOWN = 'X'".
  std::set<std::string> not_columns;
  // Built-ins that FunctionName refuses; the writer then marks the call as untranslatable and
  // leaves it out.
  std::set<std::string> no_function;
  // Dialect names for built-ins; any built-in not listed keeps its own name.
  std::map<std::string, std::string> renamed;
  // Argument orders given as they stand, without a terminating 0 when all 10 are used.
  std::map<std::string, std::vector<std::uint8_t>> orders;
  // Text that OperatorHook writes in place of an operator, such as " || " for concatenation.
  std::map<OpCode, std::string> operator_texts;
  // Operators that OperatorHook refuses; the writer counts one untranslatable part each time.
  std::set<OpCode> refused;
  // Written around text operands only: with "RTRIM(" and ")" a text comparison wraps both sides,
  // while "Total = 3" stays bare.
  std::string prefix, suffix;

  std::optional<std::string> ColumnName(const Node& v) override {
    if (not_columns.count(v.name)) return std::nullopt;
    return Upper(v.name);
  }
  // Fills `order` with 1-based argument numbers ended by 0, for example 1, 2, 3, 0 for SUB and 1
  // to 4, 0 for any name not in the table; a configured order replaces this. Clears the suffix and
  // returns the renamed or unchanged name, or no name to refuse the built-in.
  std::optional<std::string> FunctionName(std::string_view name, std::array<std::uint8_t, 10>& order,
                                          std::string& suffix_out) override {
    std::string n(name);
    if (no_function.count(n)) return std::nullopt;
    // Arguments each built-in passes on, in order; four for any other.
    static const std::map<std::string, int> kMax = {{"SUB", 3},   {"MATCH", 3},   {"LEN", 1},
                                                    {"PATH", 1},  {"LOWER", 1},   {"NULL", 1},
                                                    {"UPPER", 1}, {"SOUNDEX", 1}};
    auto it = kMax.find(n);
    const int max_args = it != kMax.end() ? it->second : 4;
    for (int i = 0; i < max_args; ++i) order[i] = static_cast<std::uint8_t>(i + 1);
    // At most four arguments, so the terminator always falls inside the ten entries.
    order[max_args] = 0;
    if (auto o = orders.find(n); o != orders.end()) {
      // Zero-filling first makes a short configured order end in 0; a full ten-entry order keeps
      // no terminator, and the writer must stop on its own.
      order.fill(0);
      std::copy_n(o->second.begin(), std::min(o->second.size(), order.size()), order.begin());
    }
    suffix_out.clear();
    auto r = renamed.find(n);
    return r != renamed.end() ? r->second : n;
  }
  // Dates and times are written as their raw number in braces, so "Born >= 80000" becomes "BORN >=
  // {d 80000}".
  std::string DateLiteral(std::int32_t date) override { return "{d " + std::to_string(date) + "}"; }
  std::string TimeLiteral(std::int32_t time) override { return "{t " + std::to_string(time) + "}"; }
  void StringAffixes(std::string& p, std::string& s) override {
    p = prefix;
    s = suffix;
  }
  // Returns 0 to refuse the operator, 2 when it has written the operator text itself, and 1 when
  // nothing is configured for that operator.
  int OperatorHook(SqlWriter& w, OpCode code) override;
};

// kOrder is chosen only by the fixture's Write; nested nodes of an ordering term go through
// WriteNode's default branch and are written as SQL.
enum class Form { kText, kQuoted, kSql, kOrder };

// Collects everything in `out`. The writer functions call WriteNode for the nested parts they
// write, so the form chosen here sends that output back through the same entry function.
class StringWriter : public SqlWriter {
 public:
  StringWriter(SqlDialect& d, Form f) : m_dialect(d), m_form(f) {}
  void AppendText(std::string_view t) override { out += t; }
  void AppendChar(char c) override { out += c; }
  void AppendValue(std::string_view v) override { out += v; }
  // Doubles each single quote without adding the outer quotes, so O'Hara gives O''Hara.
  void AppendLiteral(std::string_view t) override {
    for (char c : t) {
      out += c;
      if (c == '\'') out += c;
    }
  }
  void WriteNode(EvalContext& ctx, Node& node) override {
    switch (m_form) {
      case Form::kText: WriteText(ctx, node, *this); break;
      case Form::kQuoted: WriteQuoted(ctx, node, *this); break;
      default: WriteSql(ctx, node, *this); break;
    }
  }
  bool ShowValues() override { return show_values; }
  // Counts each part the writer could not translate; tests read the count afterwards.
  void MarkUntranslatable() override { ++untranslatable; }
  SqlDialect& Dialect() override { return m_dialect; }

  std::string out;
  int untranslatable = 0;
  bool show_values = false;

 private:
  SqlDialect& m_dialect;
  Form m_form;
};

int ExampleDialect::OperatorHook(SqlWriter& w, OpCode code) {
  if (refused.count(code)) return 0;
  auto it = operator_texts.find(code);
  if (it == operator_texts.end()) return 1;
  w.AppendText(it->second);
  return 2;
}

// A variable's key position is looked up by name, and 0 means it is not a key column; the other
// two arguments are ignored.
class MapKeys : public KeyMap {
 public:
  std::map<std::string, std::uint32_t> positions;
  std::uint32_t Position(const Node& v, int, std::uint32_t) override {
    auto it = positions.find(v.name);
    return it == positions.end() ? 0 : it->second;
  }
};

// Binds ten variables to members of the fixture. Evaluation and classification read the members'
// current values, so a test changes a member and then parses or decides again.
class SqlFilterTest : public ::testing::Test {
 protected:
  SqlFilterTest()
      : name_var(&name), town_var(&town), wanted_var(&wanted), phone_var(&phone), flag_var(&flag),
        total_var(&total), born_var(&born, 4), a_var(&a), b_var(&b), c_var(&c) {
    ctx.Bind("Name", &name_var);
    ctx.Bind("Town", &town_var);
    ctx.Bind("Wanted", &wanted_var);
    ctx.Bind("Phone", &phone_var);
    ctx.Bind("Flag", &flag_var);
    ctx.Bind("Total", &total_var);
    ctx.Bind("Born", &born_var);
    ctx.Bind("A", &a_var);
    ctx.Bind("B", &b_var);
    ctx.Bind("C", &c_var);
    // Only Wanted is refused as a column by default, so SQL writes its value.
    dialect.not_columns = {"Wanted"};
  }

  // A parse failure is reported as a test failure with the status detail, and a null tree is
  // returned.
  NodePtr Parse(const std::string& text) {
    EvalStatus s;
    NodePtr t = ctx.Parse(text, s);
    EXPECT_TRUE(t) << text << ": " << s.detail;
    return t;
  }
  // Calls the form's entry function directly, not through WriteNode; only here is WriteOrder
  // reached. The untranslatable count is written back when a pointer is given.
  std::string Write(const std::string& text, Form form, int* untranslatable = nullptr) {
    NodePtr t = Parse(text);
    if (!t) return "<parse error>";
    StringWriter w(dialect, form);
    switch (form) {
      case Form::kText: WriteText(ctx, *t, w); break;
      case Form::kQuoted: WriteQuoted(ctx, *t, w); break;
      case Form::kSql: WriteSql(ctx, *t, w); break;
      case Form::kOrder: WriteOrder(ctx, *t, w); break;
    }
    if (untranslatable) *untranslatable = w.untranslatable;
    return w.out;
  }

  std::string name = "Smith", town = "X", wanted = "X", phone = "555";
  std::int32_t flag = 1, total = 150, born = 80000;
  std::int32_t a = 1, b = 0, c = 1;
  TextVariable name_var, town_var, wanted_var, phone_var;
  LongVariable flag_var, total_var, born_var, a_var, b_var, c_var;
  EvalContext ctx;
  ExampleDialect dialect;
};

struct FormCase {
  const char* expr;
  const char* expected;
};

// SUB from 1 turns into a LIKE prefix only when its length equals the literal's ("1, 2" with 'Smi'
// stays a call). "*" and "?" become "%" and "_", and a literal "%" or "_" is escaped with a
// backslash and an ESCAPE clause. A constant group is folded (10 + 5 gives 15). SQL(...) text is
// passed on verbatim.
TEST_F(SqlFilterTest, SqlFormsOfTheWorkedExamples) {
  const FormCase kCases[] = {
      {"SUB(Name, 1, 3) = 'Smi'", "NAME LIKE 'Smi%'"},
      {"SUB(Name, 2, 3) = 'mit'", "SUB(NAME, 2, 3) = 'mit'"},
      {"SUB(Name, 1, 2) = 'Smi'", "SUB(NAME, 1, 2) = 'Smi'"},
      {"NULL(Phone) = 1", "PHONE IS NULL "},
      {"NULL(Phone) = 0", "PHONE IS NOT NULL "},
      {"NULL(Phone) <> 0", "PHONE IS NULL "},
      {"MATCH(Name, 'S*n?') <> 0", "NAME LIKE 'S%n_'"},
      {"MATCH(Name, 'S*n?', 17) <> 0", "UPPER(NAME) LIKE 'S%N_'"},
      {"MATCH(Name, 'Smith', 0) <> 0", "NAME = 'Smith'"},
      {"MATCH(Name, 'Smith', 16) <> 0", "UPPER(NAME) = UPPER('Smith')"},
      {"MATCH(Name, 'Smyth', 3) <> 0", "SOUNDEX(NAME) = SOUNDEX('Smyth')"},
      {"MATCH(Name, 'S.*', 2) <> 0", "MATCH(NAME, 'S.*', 2) <> 0"},
      {"INSTRING('mi', Name, 1, 1) <> 0", "NAME LIKE '%mi%'"},
      {"INSTRING('mi', Name) <> 0", "INSTRING('mi', NAME) <> 0"},
      {"INSTRING('m', Name) <> 0", "NAME LIKE '%m%'"},
      {"Flag AND Total > 100", "FLAG <> 0 AND TOTAL > 100"},
      {"NOT Flag", "NOT (FLAG <> 0)"},
      {"NOT Name", "NOT (NAME <> '')"},
      {"(A = 1 OR B = 1) AND C = 1", "(A = 1 OR B = 1) AND C = 1"},
      {"Town = Wanted", "TOWN = 'X'"},
      {"Total - (10 + 5) > 0", "TOTAL - 15 > 0"},
      {"Total - (Flag + 5) > 0", "TOTAL - (FLAG + 5) > 0"},
      {"Born >= 80000", "BORN >= {d 80000}"},
      {"MATCH(Name, '50%*') <> 0", "NAME LIKE '50\\%%' ESCAPE '\\'"},
      {"SUB(Name, 1, 2) = 'a_'", "NAME LIKE 'a\\_%' ESCAPE '\\'"},
      {"Name = 'O''Hara'", "NAME = 'O''Hara'"},
      {"SQL(name like 'x)%') AND Total > 1", "name like 'x)%' AND TOTAL > 1"},
  };
  for (const FormCase& c : kCases) {
    int untranslatable = 0;
    EXPECT_EQ(Write(c.expr, Form::kSql, &untranslatable), c.expected) << c.expr;
    // Every worked example must translate with nothing left out.
    EXPECT_EQ(untranslatable, 0) << c.expr;
  }
}

// A dialect's argument order is read no further than its 10 entries and the call's
// arguments: a full order without a terminating 0, and one naming an argument the call
// does not have.
TEST_F(SqlFilterTest, DialectArgumentOrdersAreReadWithinTheirBounds) {
  // Ten entries that all name argument 1, with no terminator; LEN has one argument, so the result
  // is still "LEN(NAME)".
  dialect.orders["LEN"] = std::vector<std::uint8_t>(10, 1);
  // Arguments are written third, second, first, giving "SUB(3, 2, NAME)"; the entries after these
  // are not written.
  dialect.orders["SUB"] = {3, 2, 1, 3, 2, 1, 3, 2, 1, 3};
  // 9 names an argument the call does not have, so the output stops after the first two.
  dialect.orders["INSTRING"] = {2, 1, 9};
  const FormCase kCases[] = {
      {"LEN(Name) > 3", "LEN(NAME) > 3"},
      {"SUB(Name, 2, 3) = 'mit'", "SUB(3, 2, NAME) = 'mit'"},
      {"INSTRING('mi', Name, 2) <> 0", "INSTRING(NAME, 'mi') <> 0"},
  };
  for (const FormCase& c : kCases) EXPECT_EQ(Write(c.expr, Form::kSql), c.expected) << c.expr;
}

TEST_F(SqlFilterTest, DialectHooksAndAffixes) {
  dialect.operator_texts[OpCode::kConcat] = " || ";
  EXPECT_EQ(Write("Name & 'x' = 'Smithx'", Form::kSql), "NAME || 'x' = 'Smithx'");
  dialect.prefix = "RTRIM(";
  dialect.suffix = ")";
  EXPECT_EQ(Write("Name = 'Smith'", Form::kSql), "RTRIM(NAME) = RTRIM('Smith')");
  EXPECT_EQ(Write("Total = 3", Form::kSql), "TOTAL = 3");
  dialect.refused.insert(OpCode::kXor);
  int untranslatable = 0;
  // A refused XOR is still written in its own form, but it is counted as one untranslatable part.
  EXPECT_EQ(Write("A = 1 XOR B = 1", Form::kSql, &untranslatable), "A = 1 XOR B = 1");
  EXPECT_EQ(untranslatable, 1);
}

// Untranslatable parts are left out of the output: the PATH call leaves nothing at all, and a
// slice leaves only " = 'Sm'". Write sets the count anew on each call, so each check sees 1.
TEST_F(SqlFilterTest, UntranslatableParts) {
  dialect.no_function = {"PATH", "SOUNDEX", "UPPER"};
  int untranslatable = 0;
  EXPECT_EQ(Write("PATH(Name)", Form::kSql, &untranslatable), "");
  EXPECT_EQ(untranslatable, 1);
  EXPECT_EQ(Write("Name[1 : 2] = 'Sm'", Form::kSql, &untranslatable), " = 'Sm'");
  EXPECT_EQ(untranslatable, 1);
  // Sound-alike and no-case matching need functions the dialect does not have.
  EXPECT_EQ(Write("MATCH(Name, 'Smyth', 3) <> 0", Form::kSql, &untranslatable), "");
  EXPECT_EQ(untranslatable, 1);
  EXPECT_EQ(Write("MATCH(Name, 'S*', 17) <> 0", Form::kSql, &untranslatable), "");
  EXPECT_EQ(untranslatable, 1);
  // With these three functions refused, MATCH with flag 5 cannot be written either.
  EXPECT_EQ(Write("MATCH(Name, 'S*', 5) <> 0", Form::kSql, &untranslatable), "");
  EXPECT_EQ(untranslatable, 1);
}

// With every variable refused as a column, the text form keeps the source names. The cases show
// that parentheses are added or dropped only where the grouping differs ("A - B + C" gains them),
// and that NOT is written as "~".
TEST_F(SqlFilterTest, TextFormKeepsTheMeaning) {
  dialect.not_columns = {"Name", "Town", "Wanted", "Phone", "Flag", "Total", "Born", "A", "B", "C"};
  const FormCase kCases[] = {
      {"(A OR B) AND C", "(A OR B) AND C"},
      {"A - (B + C)", "A - (B + C)"},
      {"A - B + C", "(A - B) + C"},
      {"A + B - C", "A + B - C"},
      {"A / (B * C)", "A / (B * C)"},
      {"-(A ^ B)", "-(A ^ B)"},
      {"-A ^ B", "-A ^ B"},
      {"(NOT A) = B", "(~A) = B"},
      {"NOT (A = B)", "~A = B"},
      {"NOT (A AND B)", "~(A AND B)"},
      {"A ^ (B ^ C)", "A ^ (B ^ C)"},
      {"(A = B) = C", "A = B = C"},
      {"Name & 'x'", "Name & 'x'"},
      {"SUB(Name, , 2)", "SUB(Name, , 2)"},
      {"MATCH(Name, )", "MATCH(Name, )"},
      {"Name[A + 1 : 3]", "Name[A + 1 : 3]"},
      {"FORMAT(Total, @N10.2)", "FORMAT(Total, @N10.2)"},
      {"'It''s'", "'It''s'"},
  };
  for (const FormCase& c : kCases) {
    std::string text = Write(c.expr, Form::kText);
    EXPECT_EQ(text, c.expected) << c.expr;
    // The text parses back into a tree with the same value.
    EvalStatus s1, s2;
    // Both the source and its rewritten text are evaluated, and their results are compared as
    // text.
    std::string v1 = ctx.Evaluate(c.expr, s1).ToText();
    std::string v2 = ctx.Evaluate(text, s2).ToText();
    EXPECT_EQ(v1, v2) << c.expr << " -> " << text;
  }
}

// With show_values set, a variable that is not a column is written as its value: in parentheses in
// the text form and in quotes in the quoted form. TOWN is still a column and stays a name.
TEST_F(SqlFilterTest, ShownValuesAndOrdering) {
  dialect.not_columns = {"Wanted", "Total"};
  NodePtr t = Parse("Town = Wanted AND Total > 1");
  StringWriter w(dialect, Form::kText);
  w.show_values = true;
  WriteText(ctx, *t, w);
  EXPECT_EQ(w.out, "TOWN = (X) AND (150) > 1");
  StringWriter q(dialect, Form::kQuoted);
  q.show_values = true;
  WriteQuoted(ctx, *t, q);
  EXPECT_EQ(q.out, "TOWN = 'X' AND '150' > 1");
  // A leading minus on an ordering term becomes DESC.
  EXPECT_EQ(Write("-Name", Form::kOrder), "NAME DESC");
  EXPECT_EQ(Write("UPPER(Town)", Form::kOrder), "UPPER(TOWN)");
  EXPECT_EQ(Write("SQL(town collate nocase)", Form::kOrder), "town collate nocase");
}

// The fourth argument counts how many key positions are known: at 1 only Town (position 1) is
// known, so a Town mismatch decides false, while a Town match leaves Name undecided; at 2 both are
// known.
TEST_F(SqlFilterTest, Classification) {
  MapKeys keys;
  keys.positions = {{"Town", 1}, {"Name", 2}};
  town = "Y";
  NodePtr t = Parse("Town = 'X' AND Name = 'Y'");
  EXPECT_EQ(Decide(ctx, *t, keys, 1, 0), Decision::kFalse);
  town = "X";
  t = Parse("Town = 'X' AND Name = 'Y'");
  EXPECT_EQ(Decide(ctx, *t, keys, 1, 0), Decision::kUndecided);
  t = Parse("Town = 'X' AND Name = 'Y'");
  EXPECT_EQ(Decide(ctx, *t, keys, 0, 0), Decision::kUndecided);
  name = "Y";
  t = Parse("Town = 'X' AND Name = 'Y'");
  EXPECT_EQ(Decide(ctx, *t, keys, 2, 0), Decision::kTrue);
  t = Parse("NOT (Town = 'X') OR Name = 'Q'");
  EXPECT_EQ(Decide(ctx, *t, keys, 1, 0), Decision::kUndecided);
  t = Parse("NOT (Town = 'X') OR Name = 'Q'");
  EXPECT_EQ(Decide(ctx, *t, keys, 2, 0), Decision::kFalse);
  // DecideBound decides a comparison at the limit only when it compares a key column
  // with values known before it.
  t = Parse("Town = 'X'");
  EXPECT_EQ(DecideBound(ctx, *t, keys, 1, 0), Decision::kTrue);
  t = Parse("Town & Name = 'XY'");
  EXPECT_EQ(DecideBound(ctx, *t, keys, 2, 0), Decision::kUndecided);
  EXPECT_EQ(Decide(ctx, *t, keys, 2, 0), Decision::kTrue);
  t = Parse("UPPER(Town) = 'X'");
  EXPECT_EQ(DecideBound(ctx, *t, keys, 1, 0), Decision::kTrue);
  t = Parse("SQL(anything)");
  EXPECT_EQ(Decide(ctx, *t, keys, 5, 0), Decision::kUndecided);
  // Case functions nested around a column count as column-like; SUB does not.
  EXPECT_TRUE(IsColumnLike(*Parse("LOWER(UPPER(Name))")));
  EXPECT_FALSE(IsColumnLike(*Parse("SUB(Name, 1)")));
}

// Freeze puts in the values of variables that are not key columns and drops AND terms already
// known to be true. When the whole tree is decided it becomes a Long constant, 0 or 1. Functions
// of such values are folded too, as UPPER(Wanted) becomes 'Z'.
TEST_F(SqlFilterTest, Freezing) {
  MapKeys keys;
  keys.positions = {{"Town", 1}, {"Name", 2}};
  dialect.not_columns = {};
  wanted = "X";
  NodePtr t = Freeze(ctx, Parse("Town = Wanted AND Name = 'Y'"), keys, 0);
  StringWriter w(dialect, Form::kText);
  WriteText(ctx, *t, w);
  EXPECT_EQ(w.out, "TOWN = 'X' AND NAME = 'Y'");
  t = Freeze(ctx, Parse("Wanted = 'X' AND Name = 'Y'"), keys, 0);
  StringWriter w2(dialect, Form::kText);
  WriteText(ctx, *t, w2);
  EXPECT_EQ(w2.out, "NAME = 'Y'");
  wanted = "Z";
  t = Freeze(ctx, Parse("Wanted = 'X' AND Name = 'Y'"), keys, 0);
  ASSERT_EQ(t->kind, NodeKind::kConstant);
  EXPECT_EQ(t->type, ResultType::kLong);
  EXPECT_EQ(t->long_value, 0);
  t = Freeze(ctx, Parse("Wanted = 'Z' OR Name = 'Y'"), keys, 0);
  ASSERT_EQ(t->kind, NodeKind::kConstant);
  EXPECT_EQ(t->long_value, 1);
  t = Freeze(ctx, Parse("UPPER(Wanted) & Town"), keys, 0);
  StringWriter w3(dialect, Form::kText);
  WriteText(ctx, *t, w3);
  EXPECT_EQ(w3.out, "'Z' & TOWN");
}

// --- Differential check against SQLite (host only: it runs the sqlite3 program).
#ifndef _WIN32

bool HaveSqlite() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

// One row of the SQLite table; a null phone is inserted as NULL.
struct Row {
  int id;
  const char* name;
  const char* town;
  int total;
  int flag;
  const char* phone;  // null: NULL
};

// The names hold LIKE wildcards ("50%off", "a_b"), a quote, case variants of Smith and an empty
// name, so the escaping and case rules are checked against real rows.
const Row kRows[] = {
    {1, "Smith", "Leeds", 150, 1, "555"},  {2, "smith", "York", 90, 0, nullptr},
    {3, "Simon", "Leeds", 101, 1, "123"},  {4, "Smit", "Hull", 250, 0, nullptr},
    {5, "Jones", "York", 100, 1, "777"},   {6, "50%off", "Hull", 5, 1, "1"},
    {7, "500ff", "Leeds", 50, 0, "2"},     {8, "a_b", "York", 70, 1, nullptr},
    {9, "axb", "Hull", 80, 0, "3"},        {10, "O'Hara", "Leeds", 120, 1, "4"},
    {11, "Samson", "York", 130, 1, "5"},   {12, "", "Hull", 0, 0, nullptr},
};

// Renames four built-ins to lower-case SQL functions, refuses four others, writes concatenation as
// " || ", and refuses XOR and power.
class SqliteDialect : public ExampleDialect {
 public:
  SqliteDialect() {
    renamed = {{"SUB", "substr"}, {"UPPER", "upper"}, {"LOWER", "lower"}, {"LEN", "length"}};
    no_function = {"SOUNDEX", "INSTRING", "MATCH", "PATH"};
    operator_texts[OpCode::kConcat] = " || ";
    refused = {OpCode::kXor, OpCode::kPower};
    not_columns = {"Wanted"};
  }
};

// Wraps the text in single quotes and doubles each quote inside it.
std::string SqlQuote(const char* s) {
  std::string out = "'";
  for (const char* p = s; *p; ++p) {
    out += *p;
    if (*p == '\'') out += '\'';
  }
  return out + "'";
}

// Builds a script that makes LIKE case-sensitive, fills the table and prints the matching ids,
// ascending and separated by single spaces. No matching rows give an empty line, and SQLite's
// error text is captured with the output, so a bad WHERE clause fails the comparison.
std::string RunSqlite(const std::string& where) {
  std::ostringstream script;
  script << "PRAGMA case_sensitive_like = ON;\n"
         << "CREATE TABLE people(id INTEGER, name TEXT, town TEXT, total INTEGER, flag INTEGER, phone TEXT);\n";
  for (const Row& r : kRows) {
    script << "INSERT INTO people VALUES(" << r.id << ", " << SqlQuote(r.name) << ", " << SqlQuote(r.town)
           << ", " << r.total << ", " << r.flag << ", " << (r.phone ? SqlQuote(r.phone) : "NULL") << ");\n";
  }
  script << "SELECT group_concat(id, ' ') FROM (SELECT id FROM people WHERE " << where << " ORDER BY id);\n";
  // mkstemp replaces the X's so that the name is unique; the file is removed after the run.
  char path[] = "/tmp/tsl_sqlXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "<no temp file>";
  std::string s = script.str();
  FILE* f = fdopen(fd, "w");
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
  std::string cmd = std::string("sqlite3 :memory: < ") + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  std::remove(path);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// For each filter, the expected ids come from evaluating the tree on every row with the variables
// set from it; the SQL form must translate completely and select the same ids.
TEST(SqlFilterSqlite, SelectedRowsMatchEvaluate) {
  if (!HaveSqlite()) GTEST_SKIP() << "sqlite3 is not installed";
  std::string name, town, phone, wanted = "York";
  std::int32_t total = 0, flag = 0;
  TextVariable name_var(&name), town_var(&town), phone_var(&phone), wanted_var(&wanted);
  LongVariable total_var(&total), flag_var(&flag);
  EvalContext ctx;
  ctx.Bind("Name", &name_var);
  ctx.Bind("Town", &town_var);
  ctx.Bind("Phone", &phone_var);
  ctx.Bind("Total", &total_var);
  ctx.Bind("Flag", &flag_var);
  ctx.Bind("Wanted", &wanted_var);
  SqliteDialect dialect;

  const char* kFilters[] = {
      "UPPER(Name) = 'SMITH' AND Total > 100",
      "SUB(Name, 1, 3) = 'Smi'",
      "SUB(Name, 1, 3) = '50%'",
      "MATCH(Name, 'S*n?') <> 0",
      "MATCH(Name, 's*', 17) AND Total > 0",
      "MATCH(Name, '*_*') <> 0",
      "MATCH(Name, '*%*') OR MATCH(Name, 'O''*')",
      "MATCH(Name, 'smith', 16) <> 0",
      "NULL(Phone) = 1",
      "NULL(Phone) = 0 AND Flag",
      "NOT Flag AND Total - (10 + 5) >= 35",
      "Town = Wanted OR Total * 2 >= 400",
      "(Town = 'Leeds' OR Town = 'Hull') AND NOT (Total < 100)",
      "Name & Town = 'JonesYork'",
      "LEN(Name) = 5 AND -Total < -100",
      "Total / 4 > 30 OR Flag = 0 AND Total <> 0",
  };
  for (const char* filter : kFilters) {
    EvalStatus status;
    NodePtr tree = ctx.Parse(filter, status);
    ASSERT_TRUE(tree) << filter << ": " << status.detail;
    std::string expected;
    for (const Row& r : kRows) {
      name = r.name;
      town = r.town;
      phone = r.phone ? r.phone : "";
      // A NULL phone is given as empty text plus the null flag, so NULL(Phone) can tell it apart
      // from an empty value.
      phone_var.SetNull(r.phone == nullptr);
      total = r.total;
      flag = r.flag;
      // Ids are joined by single spaces, the same form group_concat(id, ' ') prints.
      if (ctx.ComputeTruth(*tree)) expected += (expected.empty() ? "" : " ") + std::to_string(r.id);
    }
    StringWriter w(dialect, Form::kSql);
    WriteSql(ctx, *tree, w);
    ASSERT_EQ(w.untranslatable, 0) << filter << " -> " << w.out;
    EXPECT_EQ(RunSqlite(w.out), expected) << filter << " -> " << w.out;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace tsl::format
