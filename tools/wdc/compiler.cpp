// The window description compiler. Portable.
//
// Grammar (statements end at a line end, a ';', or before a '}'):
//   file    -> { 'module' STRING | record }
//   record  -> KIND [NAME] '{' { field | record } '}'
//   field   -> KEYWORD { value }
//            | 'raw' OFFSET TYPE VALUE
// NAME is the window label (a string) or a control's use name (?NAME or a string).
#include "tools/wdc/compiler.h"

#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"
#include "tools/wdc/field_encoders.h"
#include "tools/wdc/source_lexer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace tsl::wdc {
namespace {

using compile::EncoderFor;
using compile::Field;
using compile::Loc;
using compile::LocOf;
using compile::Output;
using compile::Put;
using compile::ValueReader;

using window::ChainClass;
using window::FieldLayout;
using window::FieldType;
using window::Kind;
using window::RecordClass;
using window::RecordLayout;

// Raw bytes hold numbers only: a raw string offset could not be written back as source.
enum class RawType { kU8, kI16, kU16, kI32, kU32, kF64 };

struct Raw {
  Loc loc;
  std::uint32_t offset = 0;
  RawType type = RawType::kU8;
  std::int64_t integer = 0;
  double real = 0;
};

struct Node {
  const RecordLayout* layout = nullptr;
  Loc loc;
  std::vector<Field> fields;
  std::vector<Raw> raws;
  // One entry per chain field of the layout, in layout order.
  std::vector<std::pair<const FieldLayout*, std::vector<Node>>> chains;
};

std::uint32_t RawWidth(RawType t) {
  switch (t) {
    case RawType::kU8: return 1;
    case RawType::kI16:
    case RawType::kU16: return 2;
    case RawType::kF64: return 8;
    default: return 4;
  }
}

std::optional<RawType> RawTypeOf(std::string_view name) {
  static const std::pair<const char*, RawType> kTypes[] = {
      {"u8", RawType::kU8},   {"i16", RawType::kI16}, {"u16", RawType::kU16},
      {"i32", RawType::kI32}, {"u32", RawType::kU32}, {"f64", RawType::kF64}};
  for (const auto& [n, t] : kTypes)
    if (name == n) return t;
  return std::nullopt;
}

class Compiler : public ValueReader {
 public:
  explicit Compiler(std::string_view source) : m_lexer(source), m_source_size(source.size()) {}
  CompileResult Run();

 private:
  // --- diagnostics
  void Error(Loc loc, std::string message) override {
    if (m_result.diagnostics.size() < static_cast<std::size_t>(kMaxDiagnostics)) {
      m_result.diagnostics.push_back({loc.line, loc.column, std::move(message)});
    } else if (!m_too_many) {
      m_too_many = true;
      m_first_unlisted = loc;
    }
  }
  bool Failed() const { return !m_result.diagnostics.empty(); }

  // --- statements
  enum class End { kLine, kOpen, kClose, kFile };
  End ReadStatement(std::vector<Token>& stmt);
  void ParseFile();
  void ParseBody(Node* node, int depth, Loc opened);
  void SkipBody(Loc opened);
  bool StartRecord(const std::vector<Token>& stmt, Node& node, bool top_level, Loc brace);
  void ParseField(Node& node, const std::vector<Token>& stmt);
  void ParseRaw(Node& node, const std::vector<Token>& stmt);
  void AddChild(Node& parent, Node child, Loc loc);
  void CheckWindow(const Node& window);
  void CollectEquates(const Node& node, bool in_toolbar, std::map<std::int32_t, Loc>& seen);

  // --- emission
  void Emit();
  std::uint32_t Here() const { return static_cast<std::uint32_t>(m_buffer.size()); }
  std::uint32_t EmitChain(std::vector<Node>& chain);
  std::uint32_t EmitNode(Node& node);

  Lexer m_lexer;
  std::size_t m_source_size;
  CompileResult m_result;
  bool m_too_many = false;
  Loc m_first_unlisted;  // where the first error past the limit was found
  bool m_have_module = false;
  std::size_t m_records = 0;
  std::vector<Node> m_windows;
  std::vector<std::uint8_t> m_buffer;
};

Compiler::End Compiler::ReadStatement(std::vector<Token>& stmt) {
  stmt.clear();
  for (;;) {
    Token t = m_lexer.Next();
    switch (t.kind) {
      case TokenKind::kEnd:
        if (stmt.empty()) continue;
        return End::kLine;
      case TokenKind::kOpen: stmt.push_back(std::move(t)); return End::kOpen;
      case TokenKind::kClose: stmt.push_back(std::move(t)); return End::kClose;
      case TokenKind::kEndOfFile: stmt.push_back(std::move(t)); return End::kFile;
      case TokenKind::kError:
        Error(LocOf(t), t.text);
        continue;
      default:
        if (stmt.size() <= kMaxListValues + 8) {
          stmt.push_back(std::move(t));
        } else if (stmt.size() == kMaxListValues + 9) {
          Error(LocOf(t), "too many values in one statement");
          stmt.push_back(std::move(t));
        }
    }
  }
}

void Compiler::ParseFile() {
  std::vector<Token> stmt;
  for (;;) {
    const End end = ReadStatement(stmt);
    const Token terminator = stmt.back();
    if (end != End::kLine) stmt.pop_back();
    if (end == End::kClose) {
      if (!stmt.empty()) Error(LocOf(stmt[0]), "statement outside a record");
      Error(LocOf(terminator), "'}' without a matching '{'");
      continue;
    }
    if (end == End::kOpen) {
      Node node;
      if (StartRecord(stmt, node, true, LocOf(terminator))) {
        ParseBody(&node, 0, LocOf(terminator));
        CheckWindow(node);
        m_windows.push_back(std::move(node));
      } else {
        SkipBody(LocOf(terminator));
      }
      continue;
    }
    if (!stmt.empty()) {
      if (stmt[0].kind == TokenKind::kWord && stmt[0].text == "module") {
        if (m_have_module) {
          Error(LocOf(stmt[0]), "the module is already named");
        } else if (stmt.size() != 2 || stmt[1].kind != TokenKind::kString) {
          Error(LocOf(stmt[0]), "'module' takes one string: the module name");
        } else if (stmt[1].text.empty()) {
          Error(LocOf(stmt[1]), "the module name is empty");
        } else if (!m_windows.empty()) {
          Error(LocOf(stmt[0]), "'module' must come before the windows");
        } else {
          m_have_module = true;
          m_result.module = stmt[1].text;
        }
      } else {
        Error(LocOf(stmt[0]), "expected 'module' or a window record");
      }
    }
    if (end == End::kFile) break;
  }
}

// The body of a record whose '{' was read; node null: checked for balance only.
void Compiler::ParseBody(Node* node, int depth, Loc opened) {
  std::vector<Token> stmt;
  for (;;) {
    const End end = ReadStatement(stmt);
    const Token terminator = stmt.back();
    if (end != End::kLine) stmt.pop_back();
    if (end == End::kFile) {
      Error(opened, "record is not closed: '}' missing");
      return;
    }
    if (end == End::kOpen) {
      if (depth + 1 > window::kMaxNestingDepth) {
        Error(LocOf(terminator), "records nested deeper than " +
                                     std::to_string(window::kMaxNestingDepth) + " levels");
        SkipBody(LocOf(terminator));
        continue;
      }
      Node child;
      if (node && StartRecord(stmt, child, false, LocOf(terminator))) {
        ParseBody(&child, depth + 1, LocOf(terminator));
        AddChild(*node, std::move(child), LocOf(stmt[0]));
      } else {
        ParseBody(nullptr, depth + 1, LocOf(terminator));
      }
      continue;
    }
    if (!stmt.empty() && node) ParseField(*node, stmt);
    if (end == End::kClose) return;
  }
}

// Skips a body without looking at it, counting braces (no recursion).
void Compiler::SkipBody(Loc opened) {
  int open = 1;
  while (open > 0) {
    Token t = m_lexer.Next();
    if (t.kind == TokenKind::kOpen) ++open;
    if (t.kind == TokenKind::kClose) --open;
    if (t.kind == TokenKind::kEndOfFile) {
      Error(opened, "record is not closed: '}' missing");
      return;
    }
  }
}

bool Compiler::StartRecord(const std::vector<Token>& stmt, Node& node, bool top_level,
                           Loc brace) {
  if (stmt.empty() || stmt[0].kind != TokenKind::kWord) {
    Error(stmt.empty() ? brace : LocOf(stmt[0]), "expected a record kind before '{'");
    return false;
  }
  const RecordLayout* layout = window::LayoutOfKeyword(stmt[0].text);
  if (!layout) {
    Error(LocOf(stmt[0]), "unknown record kind '" + stmt[0].text + "'");
    return false;
  }
  const bool is_window = layout->record_class == RecordClass::kWindow;
  if (top_level != is_window) {
    Error(LocOf(stmt[0]), top_level ? "only window and report records stand at the top level"
                                    : "a window record cannot be nested");
    return false;
  }
  if (top_level && !m_have_module) Error(LocOf(stmt[0]), "'module' must come before the windows");
  if (++m_records > kMaxRecords) {
    if (m_records == kMaxRecords + 1) Error(LocOf(stmt[0]), "too many records");
    return false;
  }
  node.layout = layout;
  node.loc = LocOf(stmt[0]);
  for (const FieldLayout& f : layout->fields)
    if (f.type == FieldType::kChain) node.chains.push_back({&f, {}});
  if (stmt.size() > 2) {
    Error(LocOf(stmt[2]), "a record header holds the kind and one name");
    return true;
  }
  if (stmt.size() == 2) {
    const Token& name = stmt[1];
    const bool bare = name.kind == TokenKind::kWord && !name.text.empty() && name.text[0] == '?';
    if (!bare && name.kind != TokenKind::kString) {
      Error(LocOf(name), is_window ? "the window label must be a string"
                                   : "a use name is written ?NAME or as a string");
      return true;
    }
    if (is_window && bare) {
      Error(LocOf(name), "the window label must be a string");
      return true;
    }
    Field f;
    f.layout = window::FieldNamed(*layout, is_window ? "label" : "name");
    f.loc = LocOf(name);
    f.text = name.text;
    f.has_text = true;
    node.fields.push_back(std::move(f));
  } else if (is_window) {
    Error(LocOf(stmt[0]), "a window needs a label: window \"LABEL\" {");
  }
  return true;
}

void Compiler::AddChild(Node& parent, Node child, Loc loc) {
  for (auto& [field, records] : parent.chains) {
    if (!window::ChainAccepts(field->chain, child.layout->kind)) continue;
    const bool single = field->chain == ChainClass::kMenuBar || field->chain == ChainClass::kToolbar;
    if (single && !records.empty()) {
      Error(loc, std::string("a window has one ") + child.layout->keyword);
      return;
    }
    records.push_back(std::move(child));
    return;
  }
  Error(loc, std::string("a ") + parent.layout->keyword + " record cannot hold a " +
                 child.layout->keyword + " record");
}

void Compiler::ParseField(Node& node, const std::vector<Token>& stmt) {
  const Token& key = stmt[0];
  if (key.kind != TokenKind::kWord) {
    Error(LocOf(key), "expected a field keyword");
    return;
  }
  if (key.text == "raw") {
    ParseRaw(node, stmt);
    return;
  }
  const FieldLayout* layout = window::FieldNamed(*node.layout, key.text);
  if (!layout) {
    Error(LocOf(key), "unknown field '" + key.text + "' for a " + node.layout->keyword + " record");
    return;
  }
  if (layout->type == FieldType::kChain) {
    Error(LocOf(key), "'" + key.text + "' is filled by nested records");
    return;
  }
  for (const Field& f : node.fields) {
    if (f.layout == layout) {
      Error(LocOf(key), "field '" + key.text + "' is given twice (first at line " +
                            std::to_string(f.loc.line) + ")");
      return;
    }
  }
  Field f;
  f.layout = layout;
  f.loc = LocOf(key);
  const std::vector<Token> args(stmt.begin() + 1, stmt.end());
  if (EncoderFor(layout->type).read(*this, f, args, LocOf(key))) node.fields.push_back(std::move(f));
}

// raw OFFSET TYPE VALUE: bytes whose meaning is free, at offsets no named field covers.
void Compiler::ParseRaw(Node& node, const std::vector<Token>& stmt) {
  const Loc loc = LocOf(stmt[0]);
  if (stmt.size() != 4) {
    Error(loc, "'raw' takes an offset, a type (u8 i16 u16 i32 u32 f64) and a value");
    return;
  }
  Raw raw;
  raw.loc = loc;
  std::int64_t offset;
  if (!Integer(stmt[1], 0, node.layout->size, offset)) return;
  raw.offset = static_cast<std::uint32_t>(offset);
  const std::optional<RawType> type =
      stmt[2].kind == TokenKind::kWord ? RawTypeOf(stmt[2].text) : std::nullopt;
  if (!type) {
    Error(LocOf(stmt[2]), "raw type must be u8, i16, u16, i32, u32 or f64");
    return;
  }
  raw.type = *type;
  const std::uint32_t width = RawWidth(raw.type);
  const std::uint32_t structural = window::kRecordAttributesOffset;  // after kind and next
  if (raw.offset < structural || raw.offset + width > node.layout->size) {
    Error(LocOf(stmt[1]), "raw bytes must lie inside the record, after its kind and next fields");
    return;
  }
  for (const FieldLayout& f : node.layout->fields) {
    const std::uint32_t fw = window::FieldWidth(f.type);
    if (raw.offset < f.offset + fw && f.offset < raw.offset + width) {
      Error(LocOf(stmt[1]), std::string("raw bytes overlap the field '") + f.name + "'");
      return;
    }
  }
  for (const Raw& other : node.raws) {
    if (raw.offset < other.offset + RawWidth(other.type) && other.offset < raw.offset + width) {
      Error(LocOf(stmt[1]), "raw bytes overlap earlier raw bytes (line " +
                                std::to_string(other.loc.line) + ")");
      return;
    }
  }
  const Token& v = stmt[3];
  switch (raw.type) {
    case RawType::kU8: if (!Integer(v, 0, 255, raw.integer)) return; break;
    case RawType::kI16: if (!Integer(v, INT16_MIN, INT16_MAX, raw.integer)) return; break;
    case RawType::kU16: if (!Integer(v, 0, UINT16_MAX, raw.integer)) return; break;
    case RawType::kI32:
    case RawType::kU32: if (!Integer(v, INT32_MIN, UINT32_MAX, raw.integer)) return; break;
    case RawType::kF64:
      if (v.kind != TokenKind::kNumber) {
        Error(LocOf(v), "expected a number");
        return;
      }
      raw.real = v.real;
      break;
  }
  node.raws.push_back(std::move(raw));
}

// Field equates are unique in a window. Controls take positive numbers; menus, items, the
// menu bar and the toolbar negative ones, so that the two never meet. Controls on a toolbar
// may take either sign (a toolbar button often stands for a menu command and is numbered
// like one). 0 leaves the number unassigned.
void Compiler::CollectEquates(const Node& node, bool in_toolbar,
                              std::map<std::int32_t, Loc>& seen) {
  for (const auto& [field, records] : node.chains) {
    for (const Node& child : records) {
      const Kind kind = child.layout->kind;
      const bool negative = child.layout->record_class == RecordClass::kMenu ||
                            kind == Kind::kToolbar;
      for (const Field& f : child.fields) {
        if (std::strcmp(f.layout->name, "feq") != 0 || f.scalar == 0) continue;
        const std::int32_t feq = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.scalar));
        if (negative && feq > 0) {
          Error(f.loc, std::string("'") + child.layout->keyword +
                           "' records take negative field equates");
          continue;
        }
        if (!negative && !in_toolbar && feq < 0) {
          Error(f.loc, std::string("'") + child.layout->keyword +
                           "' records take positive field equates (negative ones are for menus "
                           "and toolbars)");
          continue;
        }
        auto [it, fresh] = seen.emplace(feq, f.loc);
        if (!fresh)
          Error(f.loc, "field equate " + std::to_string(feq) + " is already used (line " +
                           std::to_string(it->second.line) + ")");
      }
      CollectEquates(child, in_toolbar || kind == Kind::kToolbar, seen);
    }
  }
}

void Compiler::CheckWindow(const Node& window) {
  std::map<std::int32_t, Loc> seen;
  CollectEquates(window, false, seen);
  for (const Node& other : m_windows) {
    const Field* a = nullptr;
    const Field* b = nullptr;
    for (const Field& f : other.fields)
      if (std::strcmp(f.layout->name, "label") == 0) a = &f;
    for (const Field& f : window.fields)
      if (std::strcmp(f.layout->name, "label") == 0) b = &f;
    if (a && b && a->text == b->text)
      Error(b->loc, "window label \"" + b->text + "\" is already used (line " +
                        std::to_string(a->loc.line) + ")");
  }
}

// --- emission

// node -> [its strings and blocks] record [its child chains]
std::uint32_t Compiler::EmitNode(Node& node) {
  const RecordLayout& layout = *node.layout;
  std::vector<std::uint8_t> record(layout.size, 0);
  record[0] = static_cast<std::uint8_t>(layout.kind);
  // Positions not written are not given.
  for (const FieldLayout& f : layout.fields)
    if (f.type == FieldType::kPosition)
      for (int i = 0; i < 4; ++i) Put(record, f.offset + 4 * i, 0x80000000u, 4);
  std::sort(node.fields.begin(), node.fields.end(),
            [](const Field& a, const Field& b) { return a.layout->offset < b.layout->offset; });
  Output out(m_buffer);
  for (const Field& f : node.fields) EncoderFor(f.layout->type).write(out, f, record, f.layout->offset);
  for (const Raw& r : node.raws) {
    switch (r.type) {
      case RawType::kF64: {
        std::uint64_t bits;
        std::memcpy(&bits, &r.real, 8);
        Put(record, r.offset, bits, 8);
        break;
      }
      default: Put(record, r.offset, static_cast<std::uint64_t>(r.integer), static_cast<int>(RawWidth(r.type)));
    }
  }
  const std::uint32_t at = Here();
  m_buffer.insert(m_buffer.end(), record.begin(), record.end());
  for (auto& [field, records] : node.chains) {
    const std::uint32_t first = EmitChain(records);
    Put(m_buffer, at + field->offset, first, 4);
  }
  return at;
}

std::uint32_t Compiler::EmitChain(std::vector<Node>& chain) {
  std::uint32_t first = 0, previous = 0;
  for (Node& node : chain) {
    const std::uint32_t at = EmitNode(node);
    if (previous) Put(m_buffer, previous + window::kRecordNextOffset, at, 4);
    else first = at;
    previous = at;
  }
  return first;
}

void Compiler::Emit() {
  m_buffer.assign(window::kBufferHeaderEnd, 0);
  const std::uint32_t first = EmitChain(m_windows);
  Put(m_buffer, window::kBufferFirstWindowOffset, first, 4);
  if (m_buffer.size() + m_result.module.size() > window::kMaxDescriptionBytes) {
    Error({1, 1}, "the description is larger than the limit of 16 MiB");
    return;
  }
  // The resource: the module name and its terminator, then buffer offset 2 onwards.
  std::vector<std::uint8_t>& out = m_result.resource;
  out.assign(m_result.module.begin(), m_result.module.end());
  out.push_back(0);
  out.insert(out.end(), m_buffer.begin() + 2, m_buffer.end());
}

CompileResult Compiler::Run() {
  if (m_source_size > kMaxSourceBytes) {
    Error({1, 1}, "source larger than 4 MiB");
    return std::move(m_result);
  }
  ParseFile();
  if (!m_have_module && !Failed()) Error({1, 1}, "the source names no module: module \"NAME\"");
  if (m_windows.empty() && !Failed()) Error({1, 1}, "the source declares no window");
  // Past the limit: one last line at the first error left out.
  if (m_too_many)
    m_result.diagnostics.push_back(
        {m_first_unlisted.line, m_first_unlisted.column, "too many errors; stopped listing them"});
  if (Failed()) return std::move(m_result);
  Emit();
  if (Failed()) {
    m_result.resource.clear();
    return std::move(m_result);
  }
  // The use lists come from reading the output back with the runtime's own reader.
  const std::optional<window::Description> d = window::Description::FromResource(m_result.resource);
  if (!d) {
    Error({1, 1}, "internal: the output cannot be read back");
    m_result.resource.clear();
    return std::move(m_result);
  }
  for (std::uint32_t w : d->Windows()) {
    const window::DecodeResult tree = window::DecodeWindow(*d, w);
    if (!tree.ok) {
      Error({1, 1}, "internal: the output does not decode: " + tree.error);
      m_result.resource.clear();
      return std::move(m_result);
    }
    WindowUses uses;
    uses.label = std::string(d->String(d->ULong(w + window::kWindowLabel)));
    for (const window::UseEntry& e : window::UseEntriesOf(*d, tree.root))
      uses.use_names.push_back(e.use_name);
    m_result.uses.push_back(std::move(uses));
  }
  m_result.ok = true;
  return std::move(m_result);
}

// A C++ identifier for a label or module name: other characters become one '_', with none
// leading (names beginning with '_' and a capital, or holding "__", are reserved in C++).
std::string Identifier(std::string_view text) {
  std::string id;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) id.push_back(c);
    else if (!id.empty() && id.back() != '_') id.push_back('_');
  }
  if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(0, "W");
  return id;
}

}  // namespace

CompileResult Compile(std::string_view source) { return Compiler(source).Run(); }

std::string FormatDiagnostic(std::string_view file, const Diagnostic& d) {
  return std::string(file) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
         ": error: " + d.message;
}

std::string UsesHeader(const CompileResult& result, std::string_view source_name) {
  std::string out;
  // The file name only: the header is the same whichever directory it was built in.
  const std::size_t slash = source_name.find_last_of("/\\");
  if (slash != std::string_view::npos) source_name.remove_prefix(slash + 1);
  out += "// Generated by wdc from " + std::string(source_name) + "; do not edit.\n";
  out += "// The use variables of each window, in the order its controls take them.\n";
  out += "#pragma once\n\n#include <array>\n\n";
  std::string ns = window::ResourceNameOfModule(result.module);
  ns.resize(ns.size() - 4);  // without "_RSC"
  out += "namespace tsl::windows::" + Identifier(ns) + " {\n\n";
  out += "inline constexpr const char kModule[] = " + QuoteString(result.module) + ";\n\n";
  std::set<std::string> taken;
  for (const WindowUses& w : result.uses) {
    // Labels are unique but may map to one identifier ("$W" and "W"): number the later ones.
    std::string id = Identifier(w.label);
    for (int n = 2; !taken.insert(id).second; ++n) id = Identifier(w.label) + "_" + std::to_string(n);
    out += "struct " + id + " {\n";
    out += "  static constexpr const char kLabel[] = " + QuoteString(w.label) + ";\n";
    out += "  static constexpr int kUseCount = " + std::to_string(w.use_names.size()) + ";\n";
    out += "  static constexpr std::array<const char*, " + std::to_string(w.use_names.size()) +
           "> kUses = {";
    for (std::size_t i = 0; i < w.use_names.size(); ++i)
      out += (i ? ", " : "") + QuoteString(w.use_names[i]);
    out += "};\n};\n\n";
  }
  out += "}  // namespace tsl::windows::" + Identifier(ns) + "\n";
  return out;
}

}  // namespace tsl::wdc
