// Record layouts: the compiled byte description of a record, group or queue, its decoding
// into a table of entries, the shared cache of decodings and field addressing. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/core/type_codes.h"

namespace tsl::core {

// Flags of a layout entry.
enum LayoutFlag : uint8_t {
  kFlagExternalName = 0x01,
  kFlagLabel = 0x02,
  kFlagPicture = 0x04,  // only for types 18 to 21
  kFlagDisplacement = 0x08,
  kFlagDimensions = 0x10,
};

inline constexpr int kMaxDimensions = 20;
inline constexpr size_t kGroupHeaderSize = 14;

// Reads a compact integer at `bytes`: one lead byte (low five bits the high-order value
// bits, bits 5-6 the number of further bytes, bit 7 the sign) and up to three more bytes.
// Returns the number of bytes used, or 0 when `bytes` is too short.
size_t ReadCompactInt(std::span<const uint8_t> bytes, int32_t* value);

// One decoded entry. Texts point into the layout bytes of the decoding that made it.
struct LayoutEntry {
  int32_t offset = 0;       // from the start of the outermost group
  int32_t size = 0;         // of one element
  int32_t places = 0;       // decimal places; for a GROUP its description length
  std::string_view label;
  std::string_view name;    // external name
  std::string_view picture;
  int32_t count = 0;        // GROUP: entries that belong to it, nested ones included
  const uint8_t* sub_layout = nullptr;  // GROUP member: a layout of just that group
  uint32_t dimensions[kMaxDimensions] = {};
  uint8_t dimension_count = 0;
  uint8_t level = 0;
  uint8_t type = 0;

  // The product of the dimensions, 1 without dimensions.
  uint32_t Elements() const;
  // Elements() * size.
  uint64_t TotalSize() const { return uint64_t(Elements()) * uint32_t(size); }
};

// A layout decoded into entry 0 (the outermost group) and entries 1..n (the members in
// declaration order, nested members following their group). A layout that is absent,
// does not start with a GROUP header or does not hold together (counts, lengths, sizes,
// dimensions, offsets outside the record) decodes to no entries.
//
// Not thread-safe; a decoding is not changed after it is made, so one shared through
// CachedLayout may be read by any number of threads.
class DecodedLayout {
 public:
  DecodedLayout() = default;
  DecodedLayout(DecodedLayout&&) = default;
  DecodedLayout& operator=(DecodedLayout&&) = default;
  DecodedLayout(const DecodedLayout&) = delete;
  DecodedLayout& operator=(const DecodedLayout&) = delete;

  // Decodes the layout at `layout`, reading as many bytes as its header's description
  // length says. The bytes must stay valid as long as the decoding.
  static DecodedLayout Decode(const uint8_t* layout);
  // The same over bytes of known extent; nothing outside `bytes` is read.
  static DecodedLayout Decode(std::span<const uint8_t> bytes);
  // Decodes a private copy of the layout's bytes (the decoding then owns them).
  static DecodedLayout DecodeCopy(const uint8_t* layout);

  // The layout the decoding refers to (the private copy when it owns one).
  const uint8_t* layout() const { return m_layout; }
  size_t layout_length() const { return m_layout_length; }
  bool owns_copy() const { return !m_copy.empty(); }
  // The private copy of the layout bytes (empty unless made by DecodeCopy).
  std::span<const uint8_t> copy() const { return m_copy; }

  // n, the header's count; 0 when the layout did not decode.
  int32_t EntryCount() const { return m_entries.empty() ? 0 : int32_t(m_entries.size() - 1); }
  bool ok() const { return !m_entries.empty(); }
  // Entry i (0..n), or null.
  const LayoutEntry* Entry(int32_t i) const;
  // The record size (entry 0's size), 0 when the layout did not decode.
  uint32_t RecordSize() const { return ok() ? uint32_t(m_entries[0].size) : 0; }

 private:
  friend class LayoutDecoder;
  const uint8_t* m_layout = nullptr;
  size_t m_layout_length = 0;
  std::vector<uint8_t> m_copy;
  std::vector<LayoutEntry> m_entries;
  std::vector<std::unique_ptr<uint8_t[]>> m_sub_layouts;
};

inline DecodedLayout DecodeLayout(const uint8_t* layout) { return DecodedLayout::Decode(layout); }
inline int32_t EntryCount(const DecodedLayout& decoded) { return decoded.EntryCount(); }
inline const LayoutEntry* Entry(const DecodedLayout& decoded, int32_t i) { return decoded.Entry(i); }

// The description length a layout's header states, 0 when `layout` is null or does not
// start with a GROUP header.
uint32_t LayoutLength(const uint8_t* layout);

// The process-wide shared decoding of the layout at this address; null when the layout is
// absent or does not start with 22. When the bytes at the address changed since the
// decoding was made, a fresh decoding replaces it. A returned decoding stays valid as long
// as the caller holds it, even if the cache replaces it meanwhile. Thread-safe.
std::shared_ptr<const DecodedLayout> CachedLayout(const uint8_t* layout);
// Drops every cached decoding (shutdown, tests); decodings still held stay valid.
void ClearLayoutCache();

// Where element `element` of the entry lies in a record at `buffer`: the entry's start for
// element 0 or 1, buffer + offset + (element - 1) * size for later elements; null for an
// element beyond the entry's element count or a negative one.
uint8_t* ElementAddress(const LayoutEntry& entry, uint8_t* buffer, int32_t element);
const uint8_t* ElementAddress(const LayoutEntry& entry, const uint8_t* buffer, int32_t element);

// The number of the entry that entry i lies OVER (an earlier member of the same level at
// the same offset, when entry i starts before its predecessor ends); 0 when none.
int32_t OverEntry(const DecodedLayout& decoded, int32_t i);

// Whether entry i is a STRING(8) with a GROUP of a DATE and a TIME over it (entries i + 1 to
// i + 3): a date and time stored together.
bool IsDateTimeString(const DecodedLayout& decoded, int32_t i);

// Whether entry i of `decoded` and the whole of `other` agree in type, size, places,
// dimensions and (for groups) count, entry by entry. Labels and names are not compared, but
// a GROUP's places is its description length, so groups whose labels differ in length
// differ. False when i or i + other's count lies past `decoded`'s end.
bool SameShape(const DecodedLayout& decoded, int32_t i, const DecodedLayout& other);

}  // namespace tsl::core
