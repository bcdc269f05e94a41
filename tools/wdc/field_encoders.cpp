// The field encoders of the window description compiler, one row per field type. Portable.
#include "tools/wdc/field_encoders.h"

#include <cstring>
#include <iterator>
#include <span>

#include "runtime/window/description.h"
#include "tools/wdc/compiler.h"

namespace tsl::wdc::compile {

using window::FieldLayout;
using window::FieldType;
using window::FlagName;

// Only a number token that is not real is accepted, and only inside [min, max]. Both bounds are
// inclusive, so Integer(t, 0, 255, v) takes 255 and reports 256 together with its range.
bool ValueReader::Integer(const Token& t, std::int64_t min, std::int64_t max, std::int64_t& out) {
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

// The word none is stored as -1, which the four-byte writers later put out as 0xFFFFFFFF. Any
// other token must be a number from INT32_MIN to UINT32_MAX, so -1 and 0xFFFFFFFF are both
// accepted and encode alike.
bool ValueReader::Colour(const Token& t, std::int64_t& out) {
  if (t.kind == TokenKind::kWord && t.text == "none") {
    out = -1;
    return true;
  }
  return Integer(t, INT32_MIN, UINT32_MAX, out);
}

// Names are looked up in the field's flag set and their values or-ed together. Numbers are masked
// before they are or-ed in: to 32 bits when max is above 0xFFFF, else with max itself, so in an
// i32 field -1 gives 0xFFFFFFFF. An empty argument list returns false without a diagnostic, which
// is why callers check the count through Need first.
bool ValueReader::Flags(const FieldLayout& layout, const std::vector<Token>& args,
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
      // A mask with more than one bit set marks a multi-bit field whose names are alternatives, so
      // fields_used refuses a second name of that field. Single-bit names may repeat.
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

// The offset is the size before the append, so it counts from the start of the whole output. The
// NUL follows the characters, so an empty string takes one byte.
std::uint32_t Output::String(const std::string& s) {
  const std::uint32_t at = Here();
  m_bytes.insert(m_bytes.end(), s.begin(), s.end());
  m_bytes.push_back(0);
  return at;
}

// As with String, the offset returned is the position where the block starts; the block is copied
// in unchanged.
std::uint32_t Output::Block(const std::vector<std::uint8_t>& block) {
  const std::uint32_t at = Here();
  m_bytes.insert(m_bytes.end(), block.begin(), block.end());
  return at;
}

// Writes little-endian: Put(b, 4, 0x1234, 2) sets b[4] = 0x34 and b[5] = 0x12. There is no size
// check here, so bytes must already hold at + width bytes. Bits above width are dropped.
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

namespace {

// The number of values a field takes, or a diagnostic that says what it takes.
bool Need(ValueReader& in, const Field& f, const std::vector<Token>& args, Loc key,
          std::size_t min, std::size_t max, const char* form) {
  // The diagnostic names the field and the expected form, and points at the keyword rather than at
  // a value.
  if (args.size() >= min && args.size() <= max) return true;
  in.Error(key, "'" + std::string(f.layout->name) + "' takes " + form);
  return false;
}

// Only a bare _ word means a value left out; a quoted "_" is a string token and does not count.
bool NotGiven(const Token& t) { return t.kind == TokenKind::kWord && t.text == "_"; }

// --- integers: one number in the type's range, or flag names and numbers

template <std::int64_t kMin, std::int64_t kMax>
bool ReadInteger(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Fields with a flag set accept any number of names and numbers. Plain integer fields take
  // exactly one number in the template's range.
  if (f.layout->flags != window::FlagSet::kNone) {
    if (!Need(in, f, args, key, 1, SIZE_MAX, "flag names or numbers")) return false;
    return in.Flags(*f.layout, args, f.scalar, kMin, kMax);
  }
  std::int64_t v;
  if (!Need(in, f, args, key, 1, 1, "one number") || !in.Integer(args[0], kMin, kMax, v)) return false;
  // Negative values keep their two's-complement bits, and WriteInteger keeps only the low kWidth
  // bytes, so -1 in an i16 field becomes FF FF.
  f.scalar = static_cast<std::uint64_t>(v);
  return true;
}

template <int kWidth>
void WriteInteger(Output&, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  Put(record, at, f.scalar, kWidth);
}

// --- f64: one number, whole or not

bool ReadReal(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  if (!Need(in, f, args, key, 1, 1, "one number")) return false;
  // Unlike Integer, real tokens are also accepted, and the value is taken from the token's real
  // member.
  if (args[0].kind != TokenKind::kNumber) {
    in.Error(LocOf(args[0]), "expected a number");
    return false;
  }
  f.real = args[0].real;
  return true;
}

void WriteReal(Output&, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The double's bits are copied into an integer so that Put can write them least significant byte
  // first.
  std::uint64_t bits;
  std::memcpy(&bits, &f.real, 8);
  Put(record, at, bits, 8);
}

// --- string: the offset of a NUL-terminated string

bool ReadString(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  if (!Need(in, f, args, key, 1, 1, "one string")) return false;
  if (args[0].kind != TokenKind::kString) {
    in.Error(LocOf(args[0]), "expected a string");
    return false;
  }
  f.text = args[0].text;
  f.has_text = true;
  return true;
}

void WriteString(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The string is appended to the output at write time, and only its offset goes into the record.
  Put(record, at, out.String(f.text), 4);
}

// --- font FACE [SIZE] [charset N] [color C] [style S]: the offset of a font block

bool ReadFont(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  if (!Need(in, f, args, key, 1, 8, "a typeface, a size and optional charset, color and style"))
    return false;
  // The typeface may be _ to leave it out; the writer then stores offset 0 for it.
  if (NotGiven(args[0])) {
    f.has_text = false;
  } else if (args[0].kind == TokenKind::kString) {
    f.text = args[0].text;
    f.has_text = true;
  } else {
    in.Error(LocOf(args[0]), "expected the typeface as a string (or _ to inherit)");
    return false;
  }
  // These are the defaults when only the face is given: size 0, charset 1, colour -1 (none), style
  // 0. Slots 0 to 3 hold size, charset, colour and style, the same indices the keyword loop uses.
  f.quad[0] = 0;
  f.quad[1] = 1;
  f.quad[2] = -1;
  f.quad[3] = 0;
  std::size_t i = 1;
  std::int64_t v;
  // The size is optional and positional: only a number right after the face counts as the size, so
  // font "Arial" color 5 goes straight to the keyword pairs.
  if (i < args.size() && args[i].kind == TokenKind::kNumber) {
    if (!in.Integer(args[i], 0, 255, v)) return false;
    f.quad[0] = static_cast<std::int32_t>(v);
    ++i;
  }
  bool seen[4] = {};
  // The remaining arguments are keyword/value pairs, read two at a time, and seen refuses a
  // keyword given twice. The limit of eight arguments fits the face, the size and three pairs
  // exactly.
  for (; i < args.size(); i += 2) {
    const Token& k = args[i];
    int slot = k.kind != TokenKind::kWord ? -1
               : k.text == "charset"      ? 1
               : k.text == "color"        ? 2
               : k.text == "style"        ? 3
                                          : -1;
    if (slot < 0 || seen[slot]) {
      in.Error(LocOf(k), "expected charset, color or style (each once)");
      return false;
    }
    seen[slot] = true;
    if (i + 1 >= args.size()) {
      in.Error(LocOf(k), "'" + k.text + "' needs a value");
      return false;
    }
    if (slot == 1 && !in.Integer(args[i + 1], 0, 255, v)) return false;
    if (slot == 2 && !in.Colour(args[i + 1], v)) return false;
    if (slot == 3 && !in.Integer(args[i + 1], INT32_MIN, UINT32_MAX, v)) return false;
    // Going through uint32 keeps the bit pattern. A colour of 0xFFFFFFFF is stored as a negative
    // int32 and written back unchanged.
    f.quad[slot] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  return true;
}

void WriteFont(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The face string is appended before the block, so it lies ahead of the block in the output.
  const std::uint32_t face = f.has_text ? out.String(f.text) : 0;
  // In the block, the face offset is at 0, the size at 4, the charset at 5, the colour at 8 and
  // the style at 12. All other bytes stay zero.
  std::vector<std::uint8_t> block(window::kFontBlockSize, 0);
  Put(block, 0, face, 4);
  block[4] = static_cast<std::uint8_t>(f.quad[0]);
  block[5] = static_cast<std::uint8_t>(f.quad[1]);
  Put(block, 8, static_cast<std::uint32_t>(f.quad[2]), 4);
  Put(block, 12, static_cast<std::uint32_t>(f.quad[3]), 4);
  Put(record, at, out.Block(block), 4);
}

// --- colors C1 [C2 [C3]]: the offset of a block of three colours, 'none' where not given

bool ReadColours(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Missing colours are padded with -1, so colors 5 becomes 5, none, none. The values are appended
  // to f.values, so that vector must start empty.
  if (!Need(in, f, args, key, 1, 3, "one to three colours (none, or a number)")) return false;
  for (const Token& t : args) {
    std::int64_t v;
    if (!in.Colour(t, v)) return false;
    f.values.push_back(v);
  }
  while (f.values.size() < 3) f.values.push_back(-1);
  return true;
}

void WriteColours(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  std::vector<std::uint8_t> block(window::kColourBlockSize, 0);
  for (int i = 0; i < 3; ++i) Put(block, 4 * i, static_cast<std::uint64_t>(f.values[i]), 4);
  Put(record, at, out.Block(block), 4);
}

// --- use TYPE SIZE [text STRING]: the offset of a use descriptor

bool ReadUse(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  if (!Need(in, f, args, key, 2, 4, "a type, a size and optionally text \"...\"")) return false;
  // The type is either a name that window::UseTypeOfName knows (it returns a negative value for
  // unknown names) or a number from 0 to 255.
  std::int64_t type = -1;
  if (args[0].kind == TokenKind::kWord) {
    type = window::UseTypeOfName(args[0].text);
    if (type < 0) {
      in.Error(LocOf(args[0]), "unknown variable type '" + args[0].text + "'");
      return false;
    }
  } else if (!in.Integer(args[0], 0, 255, type)) {
    return false;
  }
  std::int64_t size;
  if (!in.Integer(args[1], 0, UINT32_MAX, size)) return false;
  f.values = {type, size};
  // Anything after the size must be exactly the word text followed by a string. Three arguments
  // fail here, with the error reported at the third.
  if (args.size() > 2) {
    if (args.size() != 4 || args[2].kind != TokenKind::kWord || args[2].text != "text" ||
        args[3].kind != TokenKind::kString) {
      in.Error(LocOf(args[2]), "expected text \"...\" after the size");
      return false;
    }
    f.text = args[3].text;
    f.has_text = true;
  }
  return true;
}

void WriteUse(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The text, if any, is appended before the descriptor, and offset 0 means no text. The
  // descriptor holds the type byte at 0, the size at 1 and the text offset at 5, unaligned.
  const std::uint32_t text = f.has_text ? out.String(f.text) : 0;
  std::vector<std::uint8_t> block(window::kUseDescriptorSize, 0);
  block[0] = static_cast<std::uint8_t>(f.values[0]);
  Put(block, 1, static_cast<std::uint64_t>(f.values[1]), 4);
  Put(block, 5, text, 4);
  Put(record, at, out.Block(block), 4);
}

// --- lists of numbers or strings: the offset of the first of nodes laid one after another

// Nodes lie one after another; each links to the next.
std::uint32_t WriteList(Output& out, const std::vector<std::uint32_t>& values) {
  // first is taken just before Block appends the nodes, so each link is the absolute offset of the
  // next node. For values {7, 9}, node 0 holds 7 and a link to first + kListNodeSize. Node 1 holds
  // 9, and its link stays 0, which ends the list.
  const std::uint32_t first = out.Here();
  std::vector<std::uint8_t> block(values.size() * window::kListNodeSize, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t node = static_cast<std::uint32_t>(i * window::kListNodeSize);
    Put(block, node, values[i], 4);
    if (i + 1 < values.size()) Put(block, node + 4, first + node + window::kListNodeSize, 4);
  }
  return out.Block(block);
}

bool ReadValueList(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Up to kMaxListValues numbers are taken, each either signed or unsigned 32-bit, and they are
  // written as their low 32 bits.
  if (!Need(in, f, args, key, 1, kMaxListValues, "one or more numbers")) return false;
  for (const Token& t : args) {
    std::int64_t v;
    if (!in.Integer(t, INT32_MIN, UINT32_MAX, v)) return false;
    f.values.push_back(v);
  }
  return true;
}

void WriteValueList(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  std::vector<std::uint32_t> values;
  for (std::int64_t v : f.values) values.push_back(static_cast<std::uint32_t>(v));
  Put(record, at, WriteList(out, values), 4);
}

bool ReadStringList(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  if (!Need(in, f, args, key, 1, kMaxListValues, "one or more strings")) return false;
  for (const Token& t : args) {
    if (t.kind != TokenKind::kString) {
      in.Error(LocOf(t), "expected a string");
      return false;
    }
    f.strings.push_back(t.text);
  }
  return true;
}

void WriteStringList(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The strings first, then the nodes that point to them.
  std::vector<std::uint32_t> values;
  // The strings are appended first so that the nodes can then be laid out as one contiguous block,
  // each holding one string's offset.
  for (const std::string& s : f.strings) values.push_back(out.String(s));
  Put(record, at, WriteList(out, values), 4);
}

// --- chains are filled by nested records, never by a field statement

bool ReadChain(ValueReader&, Field&, const std::vector<Token>&, Loc) { return false; }
// Writes nothing, so the chain's bytes in the record stay as the record was built.
void WriteChain(Output&, const Field&, std::vector<std::uint8_t>&, std::uint32_t) {}

// --- at X Y WIDTH HEIGHT, inline; _ for a value not given

bool ReadPosition(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Exactly four values are required. A _ stores window::kNotGiven, and the lowest int32 is
  // excluded from the numbers accepted.
  if (!Need(in, f, args, key, 4, 4, "x y width height (_ for not given)")) return false;
  for (int i = 0; i < 4; ++i) {
    std::int64_t v;
    if (NotGiven(args[i])) {
      f.quad[i] = window::kNotGiven;
      continue;
    }
    if (!in.Integer(args[i], INT32_MIN + 1, INT32_MAX, v)) return false;
    f.quad[i] = static_cast<std::int32_t>(v);
  }
  return true;
}

void WritePosition(Output&, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // x, y, width and height take four bytes each, in that order.
  for (int i = 0; i < 4; ++i) Put(record, at + 4 * i, static_cast<std::uint32_t>(f.quad[i]), 4);
}

// --- bevel OUTER INNER [STYLE], inline

bool ReadBevel(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Outer and inner are i16 and the optional style is u16. With only two arguments, quad[2] keeps
  // its initial 0, so the style is written as 0.
  if (!Need(in, f, args, key, 2, 3, "outer, inner and an optional style")) return false;
  std::int64_t v;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!in.Integer(args[i], i < 2 ? INT16_MIN : 0, i < 2 ? INT16_MAX : UINT16_MAX, v)) return false;
    f.quad[i] = static_cast<std::int32_t>(v);
  }
  return true;
}

void WriteBevel(Output&, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The three values take two bytes each, at at, at + 2 and at + 4.
  for (int i = 0; i < 3; ++i) Put(record, at + 2 * i, static_cast<std::uint32_t>(f.quad[i]), 2);
}

// --- wallpaper NAME|_ [mode N]: inline mode byte, then the offset of the image name

bool ReadWallpaper(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key) {
  // Accepts either one argument (a string or _) or three (the name, the word mode and a byte). Two
  // arguments are reported at the second.
  if (!Need(in, f, args, key, 1, 3, "an image name (or _) and optionally mode N")) return false;
  if (args[0].kind == TokenKind::kString) {
    f.text = args[0].text;
    f.has_text = true;
  } else if (!NotGiven(args[0])) {
    in.Error(LocOf(args[0]), "expected the image name as a string (or _)");
    return false;
  }
  if (args.size() > 1) {
    std::int64_t v;
    if (args.size() != 3 || args[1].kind != TokenKind::kWord || args[1].text != "mode") {
      in.Error(LocOf(args[1]), "expected mode N after the image name");
      return false;
    }
    if (!in.Integer(args[2], 0, 255, v)) return false;
    f.quad[0] = static_cast<std::int32_t>(v);
  }
  return true;
}

void WriteWallpaper(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at) {
  // The mode byte is always written, as 0 when no mode was given. The name offset follows,
  // unaligned at at + 1, and is written only when a name was given.
  record[at] = static_cast<std::uint8_t>(f.quad[0]);
  if (f.has_text) Put(record, at + 1, out.String(f.text), 4);
}

// Indexed by FieldType.
constexpr FieldEncoder kEncoders[] = {
    {FieldType::kU8, ReadInteger<0, 255>, WriteInteger<1>},
    {FieldType::kI16, ReadInteger<INT16_MIN, INT16_MAX>, WriteInteger<2>},
    {FieldType::kU16, ReadInteger<0, UINT16_MAX>, WriteInteger<2>},
    {FieldType::kI32, ReadInteger<INT32_MIN, UINT32_MAX>, WriteInteger<4>},
    {FieldType::kU32, ReadInteger<INT32_MIN, UINT32_MAX>, WriteInteger<4>},
    {FieldType::kF64, ReadReal, WriteReal},
    {FieldType::kString, ReadString, WriteString},
    {FieldType::kFont, ReadFont, WriteFont},
    {FieldType::kColours, ReadColours, WriteColours},
    {FieldType::kUse, ReadUse, WriteUse},
    {FieldType::kValueList, ReadValueList, WriteValueList},
    {FieldType::kStringList, ReadStringList, WriteStringList},
    {FieldType::kChain, ReadChain, WriteChain},
    {FieldType::kPosition, ReadPosition, WritePosition},
    {FieldType::kBevel, ReadBevel, WriteBevel},
    {FieldType::kWallpaper, ReadWallpaper, WriteWallpaper},
};

// This is checked at compile time: each row's type must equal its index and the table must end at
// kWallpaper. A FieldType added without a row, or with its row out of order, fails to build.
constexpr bool InTypeOrder() {
  for (std::size_t i = 0; i < std::size(kEncoders); ++i)
    if (static_cast<std::size_t>(kEncoders[i].type) != i) return false;
  return true;
}
static_assert(InTypeOrder(), "kEncoders is indexed by FieldType");
static_assert(std::size(kEncoders) == static_cast<std::size_t>(FieldType::kWallpaper) + 1);

}  // namespace

// A type outside the table maps to the chain encoder. Its read returns false and its write does
// nothing, and the index never goes past the table.
const FieldEncoder& EncoderFor(FieldType type) {
  const std::size_t i = static_cast<std::size_t>(type);
  return kEncoders[i < std::size(kEncoders) ? i : static_cast<std::size_t>(FieldType::kChain)];
}

}  // namespace tsl::wdc::compile
