// Writing window descriptions in the source format. Portable.
#include "tools/wdc/source_writer.h"

#include "runtime/window/description_layout.h"
#include "tools/wdc/source_lexer.h"

#include <cstdio>
#include <cstring>

namespace tsl::wdc {
namespace {

using window::Description;
using window::FieldLayout;
using window::FieldType;
using window::RecordClass;
using window::RecordNode;

// Writes upper-case hex with a 0x prefix, so 255 becomes "0xFF", which the lexer reads back as a
// hex integer.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// 0xFFFFFFFF is written as "none"; the compiler test shows that "color none" is stored as -1.
std::string Colour(std::uint32_t v) { return v == 0xFFFFFFFFu ? "none" : Hex(v); }

// %.17g gives enough digits for a double to parse back to the same value. 1000.0 prints as "1000",
// and the ".0" added below makes it "1000.0", so Number sets is_real instead of reading a 32-bit
// integer.
std::string Real(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  // Keep it a real number for the lexer (an integer text is limited to 32 bits).
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Reads four 32-bit values at 4-byte steps and writes kNotGiven as "_", as in "10 _ 200 100".
std::string Position(const Description& d, std::uint32_t at) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const std::int32_t v = d.Long(at + 4 * i);
    s += (i ? " " : "") + (v == window::kNotGiven ? std::string("_") : std::to_string(v));
  }
  return s;
}

// Writes the keyword and name, then the named fields, then raw lines for leftover bytes, then the
// nested records, indenting two spaces for each level of depth.
void WriteRecord(const Description& d, const RecordNode& node, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  const window::RecordLayout& layout = *node.layout;
  const bool is_window = layout.record_class == RecordClass::kWindow;
  out += indent + layout.keyword;
  // The name sits at a different offset for a window than for a control. A zero reference means
  // there is no name, and then none is written.
  const std::uint32_t name_at =
      node.offset + (is_window ? window::kWindowLabel : window::kControlUseNameOffset);
  if (const std::uint32_t name = d.ULong(name_at)) {
    const std::string_view text = d.String(name);
    // A control's use name is written bare when the lexer would read it back as a word; window
    // labels are always quoted.
    out += " " + (!is_window && IsBareName(text) ? std::string(text) : QuoteString(text));
  }
  out += " {\n";
  for (const FieldLayout& f : layout.fields) {
    // Chain fields are skipped because their records are written nested below, and the name or
    // label field is skipped because it already follows the keyword.
    if (f.type == FieldType::kChain) continue;
    if (std::strcmp(f.name, is_window ? "label" : "name") == 0) continue;
    const std::string value = FieldSource(d, node.offset, f);
    if (!value.empty()) out += indent + "  " + f.name + " " + value + "\n";
  }
  // Bytes that no field names keep their values through raw lines.
  std::vector<bool> covered(layout.size, false);
  for (std::uint32_t i = 0; i < window::kRecordAttributesOffset; ++i) covered[i] = true;
  for (const FieldLayout& f : layout.fields)
    for (std::uint32_t i = 0; i < window::FieldWidth(f.type) && f.offset + i < layout.size; ++i)
      covered[f.offset + i] = true;
  for (std::uint32_t i = 0; i < layout.size; ++i) {
    const std::uint8_t b = d.Byte(node.offset + i);
    if (!covered[i] && b != 0)
      out += indent + "  raw " + std::to_string(i) + " u8 " + std::to_string(b) + "\n";
  }
  for (const RecordNode::Chain& c : node.chains)
    for (const RecordNode& child : c.records) {
      // A child with no layout is written only as a '#' comment, so its bytes do not come back
      // when the source is compiled again.
      if (child.layout) {
        WriteRecord(d, child, depth + 1, out);
      } else {
        out += indent + "  # a record of kind " + std::to_string(child.kind) +
               " has no source form and is left out\n";
      }
    }
  out += indent + "}\n";
}

}  // namespace

// Takes the names in the order FlagNames gives them. A name matches when the masked bits equal its
// value, and its mask bits are then cleared so later names cannot claim them again. Names whose
// value is 0 never match. Bits left over, or a value with no matching name, are appended in hex,
// so a value of 0 gives "0x0".
std::string FlagText(window::FlagSet set, std::uint32_t value) {
  std::string out;
  std::uint32_t rest = value;
  for (const window::FlagName& n : window::FlagNames(set)) {
    if ((rest & n.mask) == n.value && n.value != 0) {
      out += (out.empty() ? "" : " ") + std::string(n.name);
      rest &= ~n.mask;
    }
  }
  if (rest != 0 || out.empty()) out += (out.empty() ? "" : " ") + Hex(rest);
  return out;
}

// Reads the field at record + f.offset according to its type and returns an empty string for its
// default, which WriteRecord then leaves out.
std::string FieldSource(const Description& d, std::uint32_t record, const FieldLayout& f) {
  const std::uint32_t at = record + f.offset;
  switch (f.type) {
    case FieldType::kU8:
    case FieldType::kU16:
    case FieldType::kU32: {
      const std::uint32_t v = f.type == FieldType::kU8    ? d.Byte(at)
                              : f.type == FieldType::kU16 ? d.UShort(at)
                                                          : d.ULong(at);
      if (v == 0) return {};
      return f.flags != window::FlagSet::kNone ? FlagText(f.flags, v) : std::to_string(v);
    }
    case FieldType::kI16: {
      const std::int16_t v = d.Short(at);
      return v == 0 ? std::string() : std::to_string(v);
    }
    case FieldType::kI32: {
      const std::int32_t v = d.Long(at);
      return v == 0 ? std::string() : std::to_string(v);
    }
    case FieldType::kF64: {
      // All eight bytes are compared with zero rather than testing the double for 0, so -0.0,
      // whose bytes are not all zero, is still written.
      std::uint8_t zero[8] = {};
      if (d.Contains(at, 8) && std::memcmp(d.Bytes().data() + at, zero, 8) == 0) return {};
      return Real(d.Double(at));
    }
    case FieldType::kString: {
      const std::uint32_t s = d.ULong(at);
      return s == 0 ? std::string() : QuoteString(d.String(s));
    }
    case FieldType::kFont: {
      // The font block holds a face string reference at 0, the size byte at 4, the charset byte at
      // 5, the colour at 8 and the style at 12. The compiler test's "Tahoma" 8 charset 1 color
      // none style 400 is stored this way.
      const std::uint32_t b = d.ULong(at);
      if (b == 0) return {};
      const std::uint32_t face = d.ULong(b);
      return (face ? QuoteString(d.String(face)) : std::string("_")) + " " +
             std::to_string(d.Byte(b + 4)) + " charset " + std::to_string(d.Byte(b + 5)) +
             " color " + Colour(d.ULong(b + 8)) + " style " + std::to_string(d.Long(b + 12));
    }
    case FieldType::kColours: {
      const std::uint32_t b = d.ULong(at);
      if (b == 0) return {};
      return Colour(d.ULong(b)) + " " + Colour(d.ULong(b + 4)) + " " + Colour(d.ULong(b + 8));
    }
    case FieldType::kUse: {
      const std::uint32_t b = d.ULong(at);
      if (b == 0) return {};
      // The use block holds a type byte, a 32-bit value at offset 1 and an optional text reference
      // at offset 5. A type with no name from UseTypeName is written as its number.
      const std::uint8_t type = d.Byte(b);
      const char* name = window::UseTypeName(type);
      std::string s = (name ? std::string(name) : std::to_string(type)) + " " +
                      std::to_string(d.ULong(b + 1));
      if (const std::uint32_t text = d.ULong(b + 5)) s += " text " + QuoteString(d.String(text));
      return s;
    }
    case FieldType::kValueList:
    case FieldType::kStringList: {
      std::string s;
      // Each list node holds its value or string reference at 0 and the next node at 4, and 0 ends
      // the list. StepBudget bounds the walk, so a chain that loops still ends.
      std::uint32_t budget = d.StepBudget();
      for (std::uint32_t n = d.ULong(at); n != 0 && budget-- > 0; n = d.ULong(n + 4)) {
        if (!s.empty()) s += " ";
        s += f.type == FieldType::kValueList ? std::to_string(d.Long(n))
                                             : QuoteString(d.String(d.ULong(n)));
      }
      return s;
    }
    case FieldType::kPosition: {
      bool all_not_given = true;
      // The field is left out only when all four values are not given; a partly given position
      // such as "10 _ 200 100" is still written.
      for (int i = 0; i < 4; ++i) all_not_given &= d.Long(at + 4 * i) == window::kNotGiven;
      return all_not_given ? std::string() : Position(d, at);
    }
    case FieldType::kBevel: {
      const std::int16_t outer = d.Short(at), inner = d.Short(at + 2);
      const std::uint16_t style = d.UShort(at + 4);
      if (outer == 0 && inner == 0 && style == 0) return {};
      return std::to_string(outer) + " " + std::to_string(inner) + " " + std::to_string(style);
    }
    case FieldType::kWallpaper: {
      // The mode byte comes first, and the name reference follows at offset 1 without padding.
      const std::uint8_t mode = d.Byte(at);
      const std::uint32_t name = d.ULong(at + 1);
      if (mode == 0 && name == 0) return {};
      return (name ? QuoteString(d.String(name)) : std::string("_")) + " mode " +
             std::to_string(mode);
    }
    case FieldType::kChain: return {};
  }
  return {};
}

// Writes the module line, then each window after a blank line, and stops at the first window that
// does not decode. Faulty is checked after the loop, so a read that left the buffer turns the
// result into false even when every window decoded.
bool WriteSource(const Description& d, std::string& out, std::string& error) {
  out = "module " + QuoteString(d.Module()) + "\n";
  for (std::uint32_t w : d.Windows()) {
    const window::DecodeResult tree = window::DecodeWindow(d, w);
    if (!tree.ok) {
      error = tree.error;
      return false;
    }
    out += "\n";
    WriteRecord(d, tree.root, 0, out);
  }
  if (d.Faulty()) {
    error = "the window chain leaves the buffer";
    return false;
  }
  return true;
}

}  // namespace tsl::wdc
