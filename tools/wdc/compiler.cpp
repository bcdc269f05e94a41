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
#include "tools/wdc/source_lexer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace tsl::wdc {
namespace {

using window::ChainClass;
using window::FieldLayout;
using window::FieldType;
using window::FlagName;
using window::Kind;
using window::RecordClass;
using window::RecordLayout;

struct Loc {
  int line = 0;
  int column = 0;
};

Loc LocOf(const Token& t) { return {t.line, t.column}; }

// A field's value, encoded while parsing; the emitter only lays it out.
struct Field {
  const FieldLayout* layout = nullptr;
  Loc loc;
  std::uint64_t scalar = 0;            // integer fields, as their bit pattern
  double real = 0;                     // F64
  std::int32_t quad[4] = {0, 0, 0, 0};  // position, bevel (3), font numbers (size, charset, colour, style)
  std::string text;                    // string, font typeface, use text, wallpaper name
  bool has_text = false;
  std::vector<std::int64_t> values;    // value lists, use type and size, colours
  std::vector<std::string> strings;    // string lists
};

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

class Compiler {
 public:
  explicit Compiler(std::string_view source) : m_lexer(source), m_source_size(source.size()) {}
  CompileResult Run();

 private:
  // --- diagnostics
  void Error(Loc loc, std::string message) {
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
  bool EncodeField(Field& f, const std::vector<Token>& args, Loc keyword_loc);
  bool Integer(const Token& t, std::int64_t min, std::int64_t max, std::int64_t& out);
  bool Flags(const FieldLayout& layout, const std::vector<Token>& args, std::uint64_t& out,
             std::int64_t min, std::int64_t max);
  bool Colour(const Token& t, std::int64_t& out);
  void AddChild(Node& parent, Node child, Loc loc);
  void CheckWindow(const Node& window);
  void CollectEquates(const Node& node, bool in_toolbar, std::map<std::int32_t, Loc>& seen);

  // --- emission
  void Emit();
  std::uint32_t Here() const { return static_cast<std::uint32_t>(m_buffer.size()); }
  std::uint32_t EmitString(const std::string& s);
  std::uint32_t EmitChain(std::vector<Node>& chain);
  std::uint32_t EmitNode(Node& node);
  std::uint32_t EmitReference(const Field& f);
  void Put(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint64_t value, int width);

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
  if (EncodeField(f, args, LocOf(key))) node.fields.push_back(std::move(f));
}

bool Compiler::Integer(const Token& t, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (t.kind != TokenKind::kNumber || t.is_real) {
    Error(LocOf(t), "expected a whole number");
    return false;
  }
  if (t.integer < min || t.integer > max) {
    Error(LocOf(t), "value " + std::to_string(t.integer) + " out of range " +
                        std::to_string(min) + " to " + std::to_string(max));
    return false;
  }
  out = t.integer;
  return true;
}

// A colour: a number (0x00BBGGRR, or 0x80000000 plus a system colour index) or 'none'.
bool Compiler::Colour(const Token& t, std::int64_t& out) {
  if (t.kind == TokenKind::kWord && t.text == "none") {
    out = -1;
    return true;
  }
  return Integer(t, INT32_MIN, UINT32_MAX, out);
}

bool Compiler::Flags(const FieldLayout& layout, const std::vector<Token>& args,
                     std::uint64_t& out, std::int64_t min, std::int64_t max) {
  if (args.empty()) return false;
  const std::span<const FlagName> names = window::FlagNames(layout.flags);
  std::uint64_t value = 0;
  std::uint64_t fields_used = 0;  // masks of multi-bit names already given
  for (const Token& t : args) {
    if (t.kind == TokenKind::kWord) {
      const FlagName* found = nullptr;
      for (const FlagName& n : names)
        if (t.text == n.name) found = &n;
      if (!found) {
        Error(LocOf(t), "unknown flag '" + t.text + "' for '" + layout.name + "'");
        return false;
      }
      if ((found->mask & (found->mask - 1)) != 0) {
        if (fields_used & found->mask) {
          Error(LocOf(t), "flag '" + t.text + "' conflicts with an earlier flag of the same field");
          return false;
        }
        fields_used |= found->mask;
      }
      value |= found->value;
    } else {
      std::int64_t v;
      if (!Integer(t, min, max, v)) return false;
      value |= static_cast<std::uint64_t>(v) & (max > 0xFFFF ? 0xFFFFFFFFull : static_cast<std::uint64_t>(max));
    }
  }
  out = value;
  return true;
}

bool Compiler::EncodeField(Field& f, const std::vector<Token>& args, Loc key) {
  const FieldLayout& l = *f.layout;
  const std::string name = l.name;
  auto need = [&](std::size_t min, std::size_t max, const char* form) {
    if (args.size() >= min && args.size() <= max) return true;
    Error(key, "'" + name + "' takes " + form);
    return false;
  };
  auto not_given = [](const Token& t) { return t.kind == TokenKind::kWord && t.text == "_"; };
  switch (l.type) {
    case FieldType::kU8:
    case FieldType::kI16:
    case FieldType::kU16:
    case FieldType::kI32:
    case FieldType::kU32: {
      std::int64_t min = 0, max = 0;
      switch (l.type) {
        case FieldType::kU8: min = 0; max = 255; break;
        case FieldType::kI16: min = INT16_MIN; max = INT16_MAX; break;
        case FieldType::kU16: min = 0; max = UINT16_MAX; break;
        default: min = INT32_MIN; max = UINT32_MAX; break;
      }
      if (l.flags != window::FlagSet::kNone) {
        if (!need(1, SIZE_MAX, "flag names or numbers")) return false;
        return Flags(l, args, f.scalar, l.type == FieldType::kU8 ? 0 : min, max);
      }
      std::int64_t v;
      if (!need(1, 1, "one number") || !Integer(args[0], min, max, v)) return false;
      f.scalar = static_cast<std::uint64_t>(v);
      return true;
    }
    case FieldType::kF64:
      if (!need(1, 1, "one number")) return false;
      if (args[0].kind != TokenKind::kNumber) {
        Error(LocOf(args[0]), "expected a number");
        return false;
      }
      f.real = args[0].real;
      return true;
    case FieldType::kString:
      if (!need(1, 1, "one string")) return false;
      if (args[0].kind != TokenKind::kString) {
        Error(LocOf(args[0]), "expected a string");
        return false;
      }
      f.text = args[0].text;
      f.has_text = true;
      return true;
    case FieldType::kFont: {
      // font FACE [SIZE] [charset N] [color C] [style S]
      if (!need(1, 8, "a typeface, a size and optional charset, color and style")) return false;
      if (not_given(args[0])) {
        f.has_text = false;
      } else if (args[0].kind == TokenKind::kString) {
        f.text = args[0].text;
        f.has_text = true;
      } else {
        Error(LocOf(args[0]), "expected the typeface as a string (or _ to inherit)");
        return false;
      }
      f.quad[0] = 0;
      f.quad[1] = 1;
      f.quad[2] = -1;
      f.quad[3] = 0;
      std::size_t i = 1;
      std::int64_t v;
      if (i < args.size() && args[i].kind == TokenKind::kNumber) {
        if (!Integer(args[i], 0, 255, v)) return false;
        f.quad[0] = static_cast<std::int32_t>(v);
        ++i;
      }
      bool seen[4] = {};
      for (; i < args.size(); i += 2) {
        const Token& k = args[i];
        int slot = k.kind != TokenKind::kWord ? -1
                   : k.text == "charset"      ? 1
                   : k.text == "color"        ? 2
                   : k.text == "style"        ? 3
                                              : -1;
        if (slot < 0 || seen[slot]) {
          Error(LocOf(k), "expected charset, color or style (each once)");
          return false;
        }
        seen[slot] = true;
        if (i + 1 >= args.size()) {
          Error(LocOf(k), "'" + k.text + "' needs a value");
          return false;
        }
        if (slot == 1 && !Integer(args[i + 1], 0, 255, v)) return false;
        if (slot == 2 && !Colour(args[i + 1], v)) return false;
        if (slot == 3 && !Integer(args[i + 1], INT32_MIN, UINT32_MAX, v)) return false;
        f.quad[slot] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      }
      return true;
    }
    case FieldType::kColours: {
      if (!need(1, 3, "one to three colours (none, or a number)")) return false;
      for (const Token& t : args) {
        std::int64_t v;
        if (!Colour(t, v)) return false;
        f.values.push_back(v);
      }
      while (f.values.size() < 3) f.values.push_back(-1);
      return true;
    }
    case FieldType::kUse: {
      // use TYPE SIZE [text STRING]
      if (!need(2, 4, "a type, a size and optionally text \"...\"")) return false;
      std::int64_t type = -1;
      if (args[0].kind == TokenKind::kWord) {
        type = window::UseTypeOfName(args[0].text);
        if (type < 0) {
          Error(LocOf(args[0]), "unknown variable type '" + args[0].text + "'");
          return false;
        }
      } else if (!Integer(args[0], 0, 255, type)) {
        return false;
      }
      std::int64_t size;
      if (!Integer(args[1], 0, UINT32_MAX, size)) return false;
      f.values = {type, size};
      if (args.size() > 2) {
        if (args.size() != 4 || args[2].kind != TokenKind::kWord || args[2].text != "text" ||
            args[3].kind != TokenKind::kString) {
          Error(LocOf(args[2]), "expected text \"...\" after the size");
          return false;
        }
        f.text = args[3].text;
        f.has_text = true;
      }
      return true;
    }
    case FieldType::kValueList:
      if (!need(1, kMaxListValues, "one or more numbers")) return false;
      for (const Token& t : args) {
        std::int64_t v;
        if (!Integer(t, INT32_MIN, UINT32_MAX, v)) return false;
        f.values.push_back(v);
      }
      return true;
    case FieldType::kStringList:
      if (!need(1, kMaxListValues, "one or more strings")) return false;
      for (const Token& t : args) {
        if (t.kind != TokenKind::kString) {
          Error(LocOf(t), "expected a string");
          return false;
        }
        f.strings.push_back(t.text);
      }
      return true;
    case FieldType::kPosition:
      if (!need(4, 4, "x y width height (_ for not given)")) return false;
      for (int i = 0; i < 4; ++i) {
        std::int64_t v;
        if (not_given(args[i])) {
          f.quad[i] = window::kNotGiven;
          continue;
        }
        if (!Integer(args[i], INT32_MIN + 1, INT32_MAX, v)) return false;
        f.quad[i] = static_cast<std::int32_t>(v);
      }
      return true;
    case FieldType::kBevel: {
      if (!need(2, 3, "outer, inner and an optional style")) return false;
      std::int64_t v;
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (!Integer(args[i], i < 2 ? INT16_MIN : 0, i < 2 ? INT16_MAX : UINT16_MAX, v)) return false;
        f.quad[i] = static_cast<std::int32_t>(v);
      }
      return true;
    }
    case FieldType::kWallpaper: {
      // wallpaper NAME [mode N]
      if (!need(1, 3, "an image name (or _) and optionally mode N")) return false;
      if (args[0].kind == TokenKind::kString) {
        f.text = args[0].text;
        f.has_text = true;
      } else if (!not_given(args[0])) {
        Error(LocOf(args[0]), "expected the image name as a string (or _)");
        return false;
      }
      if (args.size() > 1) {
        std::int64_t v;
        if (args.size() != 3 || args[1].kind != TokenKind::kWord || args[1].text != "mode") {
          Error(LocOf(args[1]), "expected mode N after the image name");
          return false;
        }
        if (!Integer(args[2], 0, 255, v)) return false;
        f.quad[0] = static_cast<std::int32_t>(v);
      }
      return true;
    }
    case FieldType::kChain: return false;
  }
  return false;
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

void Compiler::Put(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint64_t value,
                   int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Compiler::EmitString(const std::string& s) {
  const std::uint32_t at = Here();
  m_buffer.insert(m_buffer.end(), s.begin(), s.end());
  m_buffer.push_back(0);
  return at;
}

// Emits the data a reference field points to and returns its offset.
std::uint32_t Compiler::EmitReference(const Field& f) {
  std::vector<std::uint8_t> block;
  switch (f.layout->type) {
    case FieldType::kString: return EmitString(f.text);
    case FieldType::kFont: {
      const std::uint32_t face = f.has_text ? EmitString(f.text) : 0;
      block.assign(window::kFontBlockSize, 0);
      Put(block, 0, face, 4);
      block[4] = static_cast<std::uint8_t>(f.quad[0]);
      block[5] = static_cast<std::uint8_t>(f.quad[1]);
      Put(block, 8, static_cast<std::uint32_t>(f.quad[2]), 4);
      Put(block, 12, static_cast<std::uint32_t>(f.quad[3]), 4);
      break;
    }
    case FieldType::kColours:
      block.assign(window::kColourBlockSize, 0);
      for (int i = 0; i < 3; ++i) Put(block, 4 * i, static_cast<std::uint64_t>(f.values[i]), 4);
      break;
    case FieldType::kUse: {
      const std::uint32_t text = f.has_text ? EmitString(f.text) : 0;
      block.assign(window::kUseDescriptorSize, 0);
      block[0] = static_cast<std::uint8_t>(f.values[0]);
      Put(block, 1, static_cast<std::uint64_t>(f.values[1]), 4);
      Put(block, 5, text, 4);
      break;
    }
    case FieldType::kValueList:
    case FieldType::kStringList: {
      std::vector<std::uint32_t> values;
      if (f.layout->type == FieldType::kStringList) {
        for (const std::string& s : f.strings) values.push_back(EmitString(s));
      } else {
        for (std::int64_t v : f.values) values.push_back(static_cast<std::uint32_t>(v));
      }
      // Nodes lie one after another; each links to the next.
      const std::uint32_t first = Here();
      block.assign(values.size() * window::kListNodeSize, 0);
      for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t node = static_cast<std::uint32_t>(i * window::kListNodeSize);
        Put(block, node, values[i], 4);
        if (i + 1 < values.size()) Put(block, node + 4, first + node + window::kListNodeSize, 4);
      }
      break;
    }
    default: return 0;
  }
  const std::uint32_t at = Here();
  m_buffer.insert(m_buffer.end(), block.begin(), block.end());
  return at;
}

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
  for (const Field& f : node.fields) {
    const std::uint32_t at = f.layout->offset;
    switch (f.layout->type) {
      case FieldType::kU8: record[at] = static_cast<std::uint8_t>(f.scalar); break;
      case FieldType::kI16:
      case FieldType::kU16: Put(record, at, f.scalar, 2); break;
      case FieldType::kI32:
      case FieldType::kU32: Put(record, at, f.scalar, 4); break;
      case FieldType::kF64: {
        std::uint64_t bits;
        std::memcpy(&bits, &f.real, 8);
        Put(record, at, bits, 8);
        break;
      }
      case FieldType::kPosition:
        for (int i = 0; i < 4; ++i) Put(record, at + 4 * i, static_cast<std::uint32_t>(f.quad[i]), 4);
        break;
      case FieldType::kBevel:
        for (int i = 0; i < 3; ++i) Put(record, at + 2 * i, static_cast<std::uint32_t>(f.quad[i]), 2);
        break;
      case FieldType::kWallpaper:
        record[at] = static_cast<std::uint8_t>(f.quad[0]);
        if (f.has_text) Put(record, at + 1, EmitString(f.text), 4);
        break;
      case FieldType::kChain: break;
      default: Put(record, at, EmitReference(f), 4); break;
    }
  }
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
