// Hand-built description resources for the reader tests.
#pragma once

#include "runtime/window/description_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tsl::window::testing {

// Builds the buffer image (offset 0 onwards); Resource() prefixes the module string.
class BufferBuilder {
 public:
  // Starts with kBufferHeaderEnd zero bytes, so records come after the header, and the
  // first-window word at offset 2 reads 0 until Window sets it.
  BufferBuilder() : m_b(kBufferHeaderEnd, 0) {}
  std::uint32_t Here() const { return static_cast<std::uint32_t>(m_b.size()); }
  // Returns the offset of the string's first byte and adds a 0 terminator, so an empty string
  // takes one byte.
  std::uint32_t String(const std::string& s) {
    const std::uint32_t at = Here();
    m_b.insert(m_b.end(), s.begin(), s.end());
    m_b.push_back(0);
    return at;
  }
  // Bytes without a terminator.
  std::uint32_t Append(const std::string& s) {
    const std::uint32_t at = Here();
    m_b.insert(m_b.end(), s.begin(), s.end());
    return at;
  }
  // Reserves size zeroed bytes and writes the kind into the first one; callers fill the rest by
  // offset with Put32.
  std::uint32_t Record(std::uint8_t kind, std::uint32_t size) {
    const std::uint32_t at = Here();
    m_b.resize(m_b.size() + size, 0);
    m_b[at] = kind;
    return at;
  }
  // A window record with a label; first window when it is the first one.
  std::uint32_t Window(const std::string& label) {
    const std::uint32_t name = String(label);
    const std::uint32_t w = Record(25, kWindowRecordSize);
    Put32(w + kWindowLabel, name);
    for (std::uint32_t i = 0; i < 4; ++i) Put32(w + kWindowX + 4 * i, 0x80000000u);
    // Offset 2 keeps the first window's record. It is written only while it is still 0, so later
    // windows leave it alone.
    if (Get32(2) == 0) Put32(2, w);
    return w;
  }
  std::uint32_t UseDescriptor(std::uint8_t type, std::uint32_t size) {
    const std::uint32_t at = Record(type, kUseDescriptorSize);
    Put32(at + 1, size);
    return at;
  }
  void Put8(std::uint32_t at, std::uint8_t v) { m_b[at] = v; }
  void Put32(std::uint32_t at, std::uint32_t v) {
    // Little-endian: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) m_b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t Get32(std::uint32_t at) const {
    // The top byte is widened before the 24-bit shift, so a byte of 0x80 or more cannot land in
    // the sign bit of int.
    return m_b[at] | (m_b[at + 1] << 8) | (m_b[at + 2] << 16) | (static_cast<std::uint32_t>(m_b[at + 3]) << 24);
  }
  std::vector<std::uint8_t> Resource(const std::string& module) const {
    std::vector<std::uint8_t> r(module.begin(), module.end());
    r.push_back(0);
    // The image's first two bytes are dropped. A one-character module plus its terminator takes
    // exactly their place, so with Resource("M") every later offset is unchanged.
    r.insert(r.end(), m_b.begin() + 2, m_b.end());
    return r;
  }

 private:
  // The buffer image, indexed by the offsets the methods above return.
  std::vector<std::uint8_t> m_b;
};

}  // namespace tsl::window::testing
