// Dumps of compiled window descriptions. Portable.
#include "tools/wdc/dump.h"

#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"
#include "tools/wdc/pe_resources.h"
#include "tools/wdc/source_lexer.h"
#include "tools/wdc/source_writer.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace tsl::wdc {
namespace {

using window::Description;
using window::FieldLayout;
using window::FieldType;
using window::RecordNode;

// JSON string: the description's single-byte text taken as Latin-1.
std::string Json(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out + "\"";
}

std::string JsonStringAt(const Description& d, std::uint32_t offset) {
  // Offset 0 stands for an absent string and prints as JSON null rather than an empty string.
  return offset == 0 ? "null" : Json(d.String(offset));
}

std::string JsonNumber(std::int64_t v) { return std::to_string(v); }

std::string Coordinate(std::int32_t v) {
  return v == window::kNotGiven ? "null" : std::to_string(v);
}

// %.17g keeps enough digits for a double to read back to the same value.
std::string Real(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  // JSON has no NaN or infinities.
  if (std::strpbrk(buf, "ni")) return "null";
  return buf;
}

// A field's value as JSON, or empty when it holds its default.
std::string FieldJson(const Description& d, std::uint32_t record, const FieldLayout& f) {
  // An empty source text means the field holds its default, and the caller then leaves the key out
  // of the JSON entirely.
  if (FieldSource(d, record, f).empty()) return {};
  const std::uint32_t at = record + f.offset;
  switch (f.type) {
    case FieldType::kU8: return JsonNumber(d.Byte(at));
    case FieldType::kI16: return JsonNumber(d.Short(at));
    case FieldType::kU16: return JsonNumber(d.UShort(at));
    case FieldType::kI32: return JsonNumber(d.Long(at));
    case FieldType::kU32: return JsonNumber(d.ULong(at));
    case FieldType::kF64: return Real(d.Double(at));
    case FieldType::kString: return JsonStringAt(d, d.ULong(at));
    // The field holds the offset of a font block: typeface string offset at +0, size byte at +4,
    // charset byte at +5, colour at +8 and style at +12.
    case FieldType::kFont: {
      const std::uint32_t b = d.ULong(at);
      return "{\"typeface\": " + JsonStringAt(d, d.ULong(b)) + ", \"size\": " +
             JsonNumber(d.Byte(b + 4)) + ", \"charset\": " + JsonNumber(d.Byte(b + 5)) +
             ", \"color\": " + JsonNumber(d.Long(b + 8)) + ", \"style\": " +
             JsonNumber(d.Long(b + 12)) + "}";
    }
    case FieldType::kColours: {
      const std::uint32_t b = d.ULong(at);
      return "[" + JsonNumber(d.Long(b)) + ", " + JsonNumber(d.Long(b + 4)) + ", " +
             JsonNumber(d.Long(b + 8)) + "]";
    }
    // The use block is packed: a type byte, then a 32-bit size at +1 and a text string offset at
    // +5, with no alignment padding.
    case FieldType::kUse: {
      const std::uint32_t b = d.ULong(at);
      return "{\"type\": " + JsonNumber(d.Byte(b)) + ", \"size\": " + JsonNumber(d.ULong(b + 1)) +
             ", \"text\": " + JsonStringAt(d, d.ULong(b + 5)) + "}";
    }
    case FieldType::kValueList:
    case FieldType::kStringList: {
      std::string s = "[";
      std::uint32_t budget = d.StepBudget();
      // Lists are linked nodes holding a value at +0 and the next node's offset at +4, ending at
      // offset 0; the step budget caps the number of nodes read, so a chain that loops back still
      // ends.
      for (std::uint32_t n = d.ULong(at); n != 0 && budget-- > 0; n = d.ULong(n + 4)) {
        if (s.size() > 1) s += ", ";
        s += f.type == FieldType::kValueList ? JsonNumber(d.Long(n)) : JsonStringAt(d, d.ULong(n));
      }
      return s + "]";
    }
    case FieldType::kPosition:
      return "[" + Coordinate(d.Long(at)) + ", " + Coordinate(d.Long(at + 4)) + ", " +
             Coordinate(d.Long(at + 8)) + ", " + Coordinate(d.Long(at + 12)) + "]";
    case FieldType::kBevel:
      return "[" + JsonNumber(d.Short(at)) + ", " + JsonNumber(d.Short(at + 2)) + ", " +
             JsonNumber(d.UShort(at + 4)) + "]";
    case FieldType::kWallpaper:
      return "{\"mode\": " + JsonNumber(d.Byte(at)) + ", \"image\": " +
             JsonStringAt(d, d.ULong(at + 1)) + "}";
    // Chain fields are not values: RecordJson writes the records they hold under "children".
    case FieldType::kChain: return {};
  }
  return {};
}

void RecordJson(const Description& d, const RecordNode& node, std::string& out) {
  out += "{\"kind\": " + Json(window::TypeNameOf(node)) + ", \"code\": " + JsonNumber(node.kind) +
         ", \"offset\": " + JsonNumber(node.offset);
  if (node.layout) {
    out += ", \"fields\": {";
    bool first = true;
    for (const FieldLayout& f : node.layout->fields) {
      const std::string v = FieldJson(d, node.offset, f);
      if (v.empty()) continue;
      out += std::string(first ? "" : ", ") + Json(f.name) + ": " + v;
      // For a flagged field a sibling key "<name>_flags" is added, decoded from the raw stored
      // value, read as one byte for kU8 fields and as 32 bits otherwise.
      if (f.flags != window::FlagSet::kNone) {
        const std::uint32_t raw = f.type == FieldType::kU8 ? d.Byte(node.offset + f.offset)
                                                           : d.ULong(node.offset + f.offset);
        out += ", " + Json(std::string(f.name) + "_flags") + ": " + Json(FlagText(f.flags, raw));
      }
      first = false;
    }
    out += "}";
  }
  if (!node.chains.empty()) {
    out += ", \"children\": {";
    bool first = true;
    // Each chain becomes an array keyed by its field name, and each record in it is written
    // recursively, so the JSON nests as deep as the record tree.
    for (const RecordNode::Chain& c : node.chains) {
      out += std::string(first ? "" : ", ") + Json(c.field->name) + ": [";
      for (std::size_t i = 0; i < c.records.size(); ++i) {
        if (i) out += ", ";
        RecordJson(d, c.records[i], out);
      }
      out += "]";
      first = false;
    }
    out += "}";
  }
  out += "}";
}

void RecordText(const Description& d, const RecordNode& node, int depth, std::string& out) {
  // Depth 1, used for a window's root, gives four spaces; the record's fields get two more and
  // each child level adds two.
  const std::string indent(static_cast<std::size_t>(depth) * 2 + 2, ' ');
  out += indent + window::TypeNameOf(node) + " @" + std::to_string(node.offset) + "\n";
  if (!node.layout) return;
  for (const FieldLayout& f : node.layout->fields) {
    // Chains are skipped here because their records are printed below as indented children.
    if (f.type == FieldType::kChain) continue;
    const std::string v = FieldSource(d, node.offset, f);
    if (!v.empty()) out += indent + "  " + f.name + " " + v + "\n";
  }
  for (const RecordNode::Chain& c : node.chains)
    for (const RecordNode& child : c.records) RecordText(d, child, depth + 1, out);
}

// The map keeps kinds in name order. Text form puts the total first: {button 2, edit 1} gives "3:
// button 2, edit 1", and no controls gives "0"; JSON form gives only the per-kind object.
std::string Counts(const std::map<std::string, int>& counts, bool json) {
  std::string s;
  int total = 0;
  for (const auto& [kind, n] : counts) {
    if (!s.empty()) s += ", ";
    s += json ? Json(kind) + ": " + std::to_string(n) : kind + " " + std::to_string(n);
    total += n;
  }
  return json ? "{" + s + "}" : std::to_string(total) + (s.empty() ? "" : ": " + s);
}

}  // namespace

bool LoadDumpInputs(std::span<const std::uint8_t> file, std::vector<DumpInput>& out,
                    std::string& error) {
  // An executable may hold several DABDUMP resources, each becoming one input; otherwise the whole
  // file must itself be one description.
  if (LooksLikePe(file)) {
    std::vector<PeResource> resources;
    if (!ReadPeResources(file, "DABDUMP", resources, error)) return false;
    for (PeResource& r : resources) out.push_back({r.name, std::move(r.bytes)});
    // Reading the executable can succeed yet find nothing, which is still reported as a failure
    // with its own message.
    if (resources.empty()) error = "the executable holds no DABDUMP resource";
    return !resources.empty();
  }
  const std::optional<Description> d = Description::FromResource(file);
  if (!d) {
    error = "not a window description (no module string, or too short)";
    return false;
  }
  // A bare file carries no resource name, so one is made from its module string, and the file
  // bytes are copied into the input.
  out.push_back({window::ResourceNameOfModule(d->Module()), {file.begin(), file.end()}});
  return true;
}

bool Dump(const std::vector<DumpInput>& inputs, DumpMode mode, bool tree, std::string& out,
          std::string& error) {
  // Source mode must produce a single compilable module, so several inputs are refused here;
  // DumpSources gets around this by calling Dump once per input.
  if (mode == DumpMode::kSource && inputs.size() > 1) {
    error = std::to_string(inputs.size()) +
            " descriptions: the compiler takes one module per file, so their sources are "
            "written to a directory (--out-dir DIR)";
    return false;
  }
  // Tracks whether any window has been written yet, both to place commas between JSON entries and
  // to close an empty array as "[]".
  bool first_window = true;
  if (mode == DumpMode::kJson) out += "[";
  for (const DumpInput& input : inputs) {
    const std::optional<Description> d = Description::FromResource(input.bytes);
    if (!d) {
      error = input.resource + ": not a window description";
      // On any failure the function returns at once, and whatever was already appended to out
      // stays there.
      return false;
    }
    if (mode == DumpMode::kSource) {
      std::string source;
      if (!WriteSource(*d, source, error)) {
        error = input.resource + ": " + error;
        return false;
      }
      // Source output is written per description, not per window, so the window loop below is
      // skipped.
      out += "# " + input.resource + "\n" + source;
      continue;
    }
    if (mode == DumpMode::kText) out += input.resource + "  module " + QuoteString(d->Module()) + "\n";
    for (std::uint32_t w : d->Windows()) {
      const window::DecodeResult r = window::DecodeWindow(*d, w);
      if (!r.ok) {
        error = input.resource + ": " + r.error;
        return false;
      }
      const std::uint32_t title = d->ULong(w + window::kWindowTitle);
      const std::int32_t width = d->Long(w + window::kWindowWidth);
      const std::int32_t height = d->Long(w + window::kWindowHeight);
      // Control counts come from the decoded tree, and DecodeWindow must have succeeded before
      // they are taken.
      const auto counts = window::CountControls(r.root);
      if (mode == DumpMode::kJson) {
        out += std::string(first_window ? "\n" : ",\n") + "  {\"resource\": " + Json(input.resource) +
               ", \"module\": " + Json(d->Module()) + ", \"label\": " +
               Json(d->String(d->ULong(w + window::kWindowLabel))) +
               ", \"caption\": " + JsonStringAt(*d, title) + ", \"width\": " + Coordinate(width) +
               ", \"height\": " + Coordinate(height) +
               ", \"timer\": " + JsonNumber(d->ULong(w + window::kWindowTimer)) +
               ", \"controls\": " + Counts(counts, true);
        if (tree) {
          out += ", \"tree\": ";
          RecordJson(*d, r.root, out);
        }
        out += "}";
      } else {
        // In text form an absent caption prints as "none" and an unset width or height as "_",
        // where JSON prints null.
        out += "  window " + QuoteString(d->String(d->ULong(w + window::kWindowLabel))) +
               "  caption " + (title ? QuoteString(d->String(title)) : std::string("none")) +
               "  size " + (width == window::kNotGiven ? "_" : std::to_string(width)) + " x " +
               (height == window::kNotGiven ? "_" : std::to_string(height)) +
               "  timer " + std::to_string(d->ULong(w + window::kWindowTimer)) + "\n" +
               "    controls " + Counts(counts, false) + "\n";
        if (tree) RecordText(*d, r.root, 1, out);
      }
      first_window = false;
    }
  }
  // With no windows written only "]" is added, giving "[]"; otherwise the closing bracket goes on
  // its own line after the last entry.
  if (mode == DumpMode::kJson) out += first_window ? "]\n" : "\n]\n";
  return true;
}

bool DumpSources(const std::vector<DumpInput>& inputs, std::vector<SourceFile>& out,
                 std::string& error) {
  std::set<std::string> taken;
  for (const DumpInput& input : inputs) {
    SourceFile file;
    // Passing one input at a time keeps each source a single module, and the text starts with a "#
    // resource" line.
    if (!Dump({input}, DumpMode::kSource, false, file.text, error)) return false;
    // Resource names come from the file read: only letters, digits, '_', '-' and '$'
    // reach the file name, so it cannot name another directory.
    std::string_view base = input.resource;
    // A trailing "_RSC" is dropped and uppercase is folded to lowercase, so "MAIN_RSC" becomes
    // "main.wd"; any other character, such as a dot or slash, turns into '_'.
    if (base.size() >= 4 && base.substr(base.size() - 4) == "_RSC") base.remove_suffix(4);
    std::string name;
    for (char c : base) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '$';
      if (c >= 'A' && c <= 'Z') name.push_back(static_cast<char>(c - 'A' + 'a'));
      else name.push_back(plain ? c : '_');
    }
    // A name that is empty after stripping, such as a resource called just "_RSC", falls back to
    // "resource".
    if (name.empty()) name = "resource";
    std::string unique = name;
    // Repeated names get numbered suffixes: a second "main" becomes "main-2", a third "main-3", so
    // no file overwrites another.
    for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "-" + std::to_string(n);
    file.file_name = unique + ".wd";
    out.push_back(std::move(file));
  }
  return true;
}

}  // namespace tsl::wdc
