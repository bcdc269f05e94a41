// One encoder per field type of a window-description record: reading the field's values
// from source tokens with their checks, and laying the field out in its record. Portable;
// private to the compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/window/description_layout.h"
#include "tools/wdc/source_lexer.h"

namespace tsl::wdc::compile {

struct Loc {
  int line = 0;
  int column = 0;
};

inline Loc LocOf(const Token& t) { return {t.line, t.column}; }

// A field's value, encoded while parsing; the emitter only lays it out.
struct Field {
  const window::FieldLayout* layout = nullptr;
  Loc loc;
  std::uint64_t scalar = 0;            // integer fields, as their bit pattern
  double real = 0;                     // F64
  std::int32_t quad[4] = {0, 0, 0, 0};  // position, bevel (3), font numbers (size, charset, colour, style)
  std::string text;                    // string, font typeface, use text, wallpaper name
  bool has_text = false;
  std::vector<std::int64_t> values;    // value lists, use type and size, colours
  std::vector<std::string> strings;    // string lists
};

// Reads checked values from tokens; a value that fails its check is reported through
// Error, which the compiler implements (it keeps the diagnostics and their limit).
class ValueReader {
 public:
  virtual ~ValueReader() = default;
  virtual void Error(Loc loc, std::string message) = 0;

  // A whole number in [min, max].
  bool Integer(const Token& t, std::int64_t min, std::int64_t max, std::int64_t& out);
  // A colour: a number (0x00BBGGRR, or 0x80000000 plus a system colour index) or 'none'.
  bool Colour(const Token& t, std::int64_t& out);
  // Flag names of the field's set and numbers in [min, max], or-ed together.
  bool Flags(const window::FieldLayout& layout, const std::vector<Token>& args,
             std::uint64_t& out, std::int64_t min, std::int64_t max);
};

// The bytes of the record area being emitted: records, and the strings and blocks their
// reference fields point to, appended in the order they are met.
class Output {
 public:
  explicit Output(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  std::uint32_t Here() const { return static_cast<std::uint32_t>(m_bytes.size()); }
  // Appends a NUL-terminated string; returns its offset.
  std::uint32_t String(const std::string& s);
  // Appends a block; returns its offset.
  std::uint32_t Block(const std::vector<std::uint8_t>& block);

 private:
  std::vector<std::uint8_t>& m_bytes;
};

// Writes the low `width` bytes of value at `at`, least significant first.
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint64_t value, int width);

struct FieldEncoder {
  window::FieldType type;
  // Reads the values after the keyword into f; false after reporting what is wrong.
  bool (*read)(ValueReader& in, Field& f, const std::vector<Token>& args, Loc key);
  // Writes f into its record at `at`, appending to `out` what the field refers to.
  void (*write)(Output& out, const Field& f, std::vector<std::uint8_t>& record, std::uint32_t at);
};

const FieldEncoder& EncoderFor(window::FieldType type);

}  // namespace tsl::wdc::compile
