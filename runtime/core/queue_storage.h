// Compact storage of large queue records: run-length coding and the tidying of text tails
// that makes mostly blank records compress well. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tsl::core {

class DecodedLayout;

// Records below this size are stored as they are.
inline constexpr size_t kCompressThreshold = 128;
// The coded form is kept only when it saves at least this many bytes.
inline constexpr size_t kMinimumSaving = 16;

// Run-length code: a control byte c < 0x80 is followed by c + 1 literal bytes; c >= 0x80
// stands for a run of (c - 0x80 + 4) copies of the byte that follows. Runs shorter than 4
// stay literal.
void RunLengthEncode(std::span<const uint8_t> in, std::vector<uint8_t>& out);
// Decodes at most out.size() bytes (a prefix is enough to compare keys). Returns the number
// of bytes written; stops early on malformed input.
size_t RunLengthDecode(std::span<const uint8_t> in, std::span<uint8_t> out);

// The text fields whose unused tails may be tidied before coding: zero-terminated texts
// (CSTRING) of at least 16 bytes get zeros after the terminator, length-prefixed texts
// (PSTRING) of at least 16 bytes get copies of their last character after the text. Fields
// that overlay others or are overlaid are left alone. Only bytes outside the texts' values
// change.
class TextTailPlan {
 public:
  TextTailPlan() = default;
  explicit TextTailPlan(const core::DecodedLayout& layout);
  void Apply(uint8_t* record) const;
  bool empty() const { return m_fields.empty(); }

 private:
  struct Field {
    uint32_t offset;
    uint32_t size;
    uint32_t elements;
    bool zero_terminated;
  };
  std::vector<Field> m_fields;
};

}  // namespace tsl::core
