// A bounds-checked little-endian reader over untrusted bytes (portable). A read past the
// end returns 0 and clears ok(); callers check ok() once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tsl::images {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

  bool ok() const { return m_ok; }
  void Fail() { m_ok = false; }
  std::size_t position() const { return m_pos; }
  std::size_t size() const { return m_size; }
  std::size_t remaining() const { return m_pos <= m_size ? m_size - m_pos : 0; }
  bool AtEnd() const { return m_pos >= m_size; }

  std::uint8_t U8() {
    if (m_pos >= m_size) return Fail(), 0;
    return m_bytes[m_pos++];
  }
  std::uint16_t U16() {
    if (remaining() < 2) return Fail(), m_pos = m_size, 0;
    std::uint16_t v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    m_pos += 2;
    return v;
  }
  std::uint32_t U32() {
    if (remaining() < 4) return Fail(), m_pos = m_size, 0;
    std::uint32_t v = static_cast<std::uint32_t>(m_bytes[m_pos]) |
                      (static_cast<std::uint32_t>(m_bytes[m_pos + 1]) << 8) |
                      (static_cast<std::uint32_t>(m_bytes[m_pos + 2]) << 16) |
                      (static_cast<std::uint32_t>(m_bytes[m_pos + 3]) << 24);
    m_pos += 4;
    return v;
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

  // A view of the next n bytes, or nullptr (and !ok()) when fewer remain.
  const std::uint8_t* Take(std::size_t n) {
    if (remaining() < n) return Fail(), m_pos = m_size, nullptr;
    const std::uint8_t* p = m_bytes + m_pos;
    m_pos += n;
    return p;
  }
  void Skip(std::size_t n) { Take(n); }
  void Seek(std::size_t pos) {
    if (pos > m_size) return Fail(), void(m_pos = m_size);
    m_pos = pos;
  }

 private:
  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

// Unchecked little-endian loads for callers that have already checked the bounds.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadS32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }
inline void StoreU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace tsl::images
