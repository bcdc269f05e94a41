// A window description buffer and its bounds-checked readers. Portable.
//
// The buffer is built from a DABDUMP resource: the resource starts with the module name
// and its terminator; the bytes after it land at buffer offset 2, so that offset 0 (and 1)
// read as zero and a string at offset 0 is the empty string. Every reader checks its
// bounds: a read that would leave the buffer returns 0 (or the empty string) and marks
// the description as faulty, so a corrupt resource can never make a reader overrun.
// A Description is not synchronised; its owner (one thread at a time) reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::window {

// Upper bounds a description must stay within.
inline constexpr std::uint32_t kMaxDescriptionBytes = 16u << 20;
inline constexpr int kMaxNestingDepth = 32;

class Description {
 public:
  // Null when the module string has no terminator, when no room is left for the buffer
  // header, or when the resource is larger than kMaxDescriptionBytes.
  static std::optional<Description> FromResource(std::span<const std::uint8_t> resource);

  // The module string the resource starts with.
  const std::string& Module() const { return m_module; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(m_buffer.size()); }
  std::span<const std::uint8_t> Bytes() const { return m_buffer; }

  // True once any read went outside the buffer.
  bool Faulty() const { return m_faulty; }
  void MarkFaulty() const { m_faulty = true; }
  // Whether [offset, offset + width) lies inside the buffer (no fault is recorded).
  bool Contains(std::uint32_t offset, std::uint32_t width) const;

  std::uint8_t Byte(std::uint32_t offset) const;
  std::int16_t Short(std::uint32_t offset) const;
  std::uint16_t UShort(std::uint32_t offset) const;
  std::int32_t Long(std::uint32_t offset) const;
  std::uint32_t ULong(std::uint32_t offset) const;
  double Double(std::uint32_t offset) const;
  // The NUL-terminated string at offset; offset 0 gives the empty string. A string that
  // reaches the end of the buffer without a terminator stops there.
  std::string_view String(std::uint32_t offset) const;
  // Whether the string at offset has its terminator inside the buffer (constant time).
  bool StringTerminated(std::uint32_t offset) const;
  // Whether the string at offset equals text; reads no further than text's length.
  bool StringEquals(std::uint32_t offset, std::string_view text) const;

  // The first window record (offset 2 of the buffer).
  std::uint32_t FirstWindow() const { return ULong(2); }
  // The chain field at field_offset of a record: its first record, 0 when none.
  std::uint32_t FirstChild(std::uint32_t record, std::uint32_t field_offset) const;
  // The record after this one in its chain, 0 when last.
  std::uint32_t Next(std::uint32_t record) const;
  std::uint8_t KindOf(std::uint32_t record) const { return Byte(record); }

  // The window record with this label, walking the window chain with a step budget;
  // 0 when none matches (or the chain is broken, which also marks the fault).
  std::uint32_t FindWindow(std::string_view label) const;
  // Every window record, in chain order (bounded by the same budget).
  std::vector<std::uint32_t> Windows() const;

  // The most records any walk may visit: each record takes at least a header.
  std::uint32_t StepBudget() const;

 private:
  Description() = default;
  bool Read(std::uint32_t offset, std::uint32_t width, void* out) const;

  std::string m_module;
  std::vector<std::uint8_t> m_buffer;
  std::uint32_t m_last_nul = 0;  // offset of the buffer's last zero byte
  mutable bool m_faulty = false;
};

// The resource name of a module: the part after the first '$' (all of it without one),
// upper-cased, followed by "_RSC".
std::string ResourceNameOfModule(std::string_view module);

}  // namespace tsl::window
