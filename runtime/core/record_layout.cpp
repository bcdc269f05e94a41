// Record layouts: decoding with full validation, the shared cache, element
// addressing and shape comparison. Portable.
#include "runtime/core/record_layout.h"

#include "runtime/core/fault_safe_lock.h"

#include <cstring>
#include <map>
#include <mutex>

namespace tsl::core {
namespace {

// Nesting deeper than this is not a layout a program declares; the level field is 8 bits.
constexpr int kMaxNesting = 200;
// This is the largest int32_t value. Offsets and sizes are kept in int32_t, so every total and
// element count is capped here.
constexpr int64_t kMaxTotal = 0x7FFFFFFF;

// The layout's 32-bit fields are little-endian, whatever the host's byte order.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

// For example, lead 0x21 has one further byte and high bits 1; a next byte of 5 gives 1 * 256 + 5
// = 261. Bit 7 of the lead negates the result.
size_t ReadCompactInt(std::span<const uint8_t> bytes, int32_t* value) {
  if (bytes.empty()) return 0;
  uint8_t lead = bytes[0];
  size_t more = (lead >> 5) & 3;
  if (bytes.size() < 1 + more) return 0;
  int32_t v = lead & 0x1F;
  for (size_t i = 1; i <= more; ++i) v = v * 256 + bytes[i];
  *value = (lead & 0x80) ? -v : v;
  return 1 + more;
}

// For decoded entries, the decoder has already capped this product at kMaxTotal.
uint32_t LayoutEntry::Elements() const {
  uint32_t n = 1;
  for (int i = 0; i < dimension_count; ++i) n *= dimensions[i];
  return n;
}

// Walks the layout bytes in pre-order. Every read is checked against the description
// length; any inconsistency abandons the whole decoding.
class LayoutDecoder {
 public:
  LayoutDecoder(const uint8_t* bytes, size_t length, DecodedLayout& out)
      : m_bytes(bytes), m_length(length), m_out(out) {}

  // The header is type, flags, then size at byte 2, count at byte 6 and stated length at byte 10.
  // Only the stated length is decoded, and it must be used up exactly.
  bool Run() {
    if (m_length < kGroupHeaderSize || m_bytes[0] != uint8_t(TypeCode::kGroup)) return false;
    uint32_t stated = ReadU32(m_bytes + 10);
    if (stated < kGroupHeaderSize || stated > m_length) return false;
    // Bytes past the stated length are never read.
    m_length = stated;
    uint32_t n = ReadU32(m_bytes + 6);
    // Every entry takes at least two bytes, which bounds the table before it is allocated.
    if (n > (m_length - kGroupHeaderSize) / 2) return false;
    m_out.m_entries.assign(size_t(n) + 1, LayoutEntry{});
    size_t pos = 0;
    LayoutEntry& root = m_out.m_entries[0];
    int32_t displacement = 0;
    if (!DecodeEntry(pos, root, displacement)) return false;
    // The root always sits at offset 0, level 0, whatever displacement its entry gives.
    root.offset = 0;
    root.level = 0;
    if (int32_t(n) != root.count) return false;
    if (int64_t(root.TotalSize()) > kMaxTotal) return false;
    if (!DecodeMembers(0, pos, 0)) return false;
    return pos == m_length;
  }

 private:
  // Written as a subtraction, so that pos + count cannot overflow.
  bool Has(size_t pos, size_t count) const { return pos <= m_length && count <= m_length - pos; }

  // The text is a view into the layout bytes, so it stays valid only as long as they do. A text
  // with no terminator inside the stated length fails.
  bool ReadText(size_t& pos, std::string_view& text) {
    if (pos >= m_length) return false;
    const void* end = std::memchr(m_bytes + pos, 0, m_length - pos);
    if (!end) return false;
    size_t len = size_t(static_cast<const uint8_t*>(end) - (m_bytes + pos));
    text = std::string_view(reinterpret_cast<const char*>(m_bytes + pos), len);
    pos += len + 1;
    return true;
  }

  bool ReadCompact(size_t& pos, int32_t& value) {
    if (pos > m_length) return false;
    size_t used = ReadCompactInt(std::span<const uint8_t>(m_bytes + pos, m_length - pos), &value);
    // At the end of the bytes the span is empty, and ReadCompactInt returns 0, which fails here.
    if (used == 0) return false;
    pos += used;
    return true;
  }

  // entry -> type flags type-part [picture] [label] [name] [displacement] [dimensions]
  bool DecodeEntry(size_t& pos, LayoutEntry& e, int32_t& displacement) {
    if (!Has(pos, 2)) return false;
    e.type = m_bytes[pos];
    uint8_t flags = m_bytes[pos + 1];
    pos += 2;
    int32_t size = 0;
    switch (TypeCode(e.type)) {
      case TypeCode::kGroup: {
        if (!Has(pos, 12)) return false;
        size = int32_t(ReadU32(m_bytes + pos));
        e.count = int32_t(ReadU32(m_bytes + pos + 4));
        e.places = int32_t(ReadU32(m_bytes + pos + 8));
        pos += 12;
        if (e.count < 0 || e.places < 0) return false;
        break;
      }
      case TypeCode::kDecimal:
      case TypeCode::kPdecimal:
        if (!Has(pos, 2)) return false;
        size = m_bytes[pos];
        e.places = m_bytes[pos + 1];
        pos += 2;
        // A decimal holds 2 * size - 1 digits, so it needs a byte and no more places than digits.
        if (size == 0 || e.places > size * 2 - 1) return false;
        break;
      case TypeCode::kString:
      case TypeCode::kCstring:
      case TypeCode::kPstring:
      case TypeCode::kMemo:
        if (!ReadCompact(pos, size)) return false;
        if ((flags & kFlagPicture) && !ReadText(pos, e.picture)) return false;
        break;
      case TypeCode::kSized:
        if (!Has(pos, 1)) return false;
        size = m_bytes[pos++];
        break;
      default:
        // Other types have no type part; their size follows from the type code alone.
        size = int32_t(TypeSize(e.type));
        break;
    }
    // A GROUP size of 0x80000000 or more reads as negative here and is rejected.
    if (size < 0) return false;
    e.size = size;
    if ((flags & kFlagLabel) && !ReadText(pos, e.label)) return false;
    if ((flags & kFlagExternalName) && !ReadText(pos, e.name)) return false;
    // Reset so that an entry without the flag gets no displacement left over from the previous
    // call.
    displacement = 0;
    if ((flags & kFlagDisplacement) && !ReadCompact(pos, displacement)) return false;
    if (flags & kFlagDimensions) {
      if (!Has(pos, 1)) return false;
      uint8_t dims = m_bytes[pos++];
      if (dims > kMaxDimensions) return false;
      e.dimension_count = dims;
      int64_t elements = 1;
      for (int i = 0; i < dims; ++i) {
        int32_t d = 0;
        if (!ReadCompact(pos, d) || d < 1) return false;
        e.dimensions[i] = uint32_t(d);
        elements *= d;
        // Checking after each factor keeps the int64_t product in range, since it is below 2^31
        // times a factor below 2^31.
        if (elements > kMaxTotal) return false;
      }
    }
    return int64_t(e.TotalSize()) <= kMaxTotal;
  }

  // Decodes the members of the group at index g; `pos` is just past g's own entry.
  bool DecodeMembers(int32_t g, size_t& pos, int depth) {
    if (depth > kMaxNesting) return false;
    const int32_t count = m_out.m_entries[size_t(g)].count;
    const int32_t n = int32_t(m_out.m_entries.size()) - 1;
    const uint8_t level = uint8_t(m_out.m_entries[size_t(g)].level + 1);
    // Members lie inside (one element of) their group.
    const int64_t group_start = m_out.m_entries[size_t(g)].offset;
    const int64_t group_end = group_start + m_out.m_entries[size_t(g)].size;
    int64_t c = group_start;
    int32_t b = 1;
    // b counts the group's entries, nested ones included. A nested group's members are decoded by
    // the recursion and skipped here via b += e.count.
    while (b <= count) {
      const int32_t index = g + b;
      if (index > n) return false;
      LayoutEntry& e = m_out.m_entries[size_t(index)];
      const size_t start = pos;
      int32_t displacement = 0;
      if (!DecodeEntry(pos, e, displacement)) return false;
      e.level = level;
      const int64_t offset = c + displacement;
      // A member must fit inside one element of its group: from group_start to group_start plus
      // the group's size.
      if (offset < group_start || offset + int64_t(e.TotalSize()) > group_end) return false;
      e.offset = int32_t(offset);
      if (e.type == uint8_t(TypeCode::kGroup)) {
        if (int64_t(b) + e.count > count) return false;
        const size_t own = pos - start;
        // A GROUP's places is its description length, its own entry included; what remains must
        // hold exactly the bytes of its members.
        if (size_t(e.places) < own) return false;
        const size_t members = size_t(e.places) - own;
        if (!Has(pos, members)) return false;
        const size_t members_start = pos;
        if (!DecodeMembers(index, pos, depth + 1)) return false;
        if (pos - members_start != members) return false;
        MakeSubLayout(e, members_start, members);
        b += e.count;
      }
      c += int64_t(displacement) + int64_t(e.TotalSize());
      ++b;
    }
    return true;
  }

  // A fresh stream for a variable declared LIKE the group: a plain header, then a copy of
  // the members' bytes, whose offsets then start at 0.
  void MakeSubLayout(LayoutEntry& e, size_t members_start, size_t members) {
    // The header is itself a GROUP entry with no flags, whose places field is the total length, so
    // Run reads it back as the stated length.
    auto sub = std::make_unique<uint8_t[]>(kGroupHeaderSize + members);
    sub[0] = uint8_t(TypeCode::kGroup);
    sub[1] = 0;
    WriteU32(&sub[2], uint32_t(e.size));
    WriteU32(&sub[6], uint32_t(e.count));
    WriteU32(&sub[10], uint32_t(members + kGroupHeaderSize));
    if (members) std::memcpy(&sub[kGroupHeaderSize], m_bytes + members_start, members);
    // The heap block does not move when the unique_ptr moves into m_sub_layouts, so this pointer
    // lives as long as the decoding.
    e.sub_layout = sub.get();
    m_out.m_sub_layouts.push_back(std::move(sub));
  }

  const uint8_t* m_bytes;
  size_t m_length;
  DecodedLayout& m_out;
};

// A failed decoding keeps m_layout but has no entries, so ok() is false and EntryCount() is 0; an
// empty span yields the same.
DecodedLayout DecodedLayout::Decode(std::span<const uint8_t> bytes) {
  DecodedLayout out;
  if (bytes.empty()) return out;
  out.m_layout = bytes.data();
  LayoutDecoder decoder(bytes.data(), bytes.size(), out);
  if (decoder.Run()) {
    out.m_layout_length = ReadU32(bytes.data() + 10);
  } else {
    out.m_entries.clear();
    out.m_sub_layouts.clear();
    out.m_layout_length = 0;
  }
  return out;
}

// The header's stated length decides how many bytes are read from the pointer.
DecodedLayout DecodedLayout::Decode(const uint8_t* layout) {
  uint32_t length = LayoutLength(layout);
  if (length == 0) {
    DecodedLayout out;
    out.m_layout = layout;
    return out;
  }
  return Decode(std::span<const uint8_t>(layout, length));
}

DecodedLayout DecodedLayout::DecodeCopy(const uint8_t* layout) {
  uint32_t length = LayoutLength(layout);
  if (length == 0) return DecodedLayout{};
  std::vector<uint8_t> copy(layout, layout + length);
  DecodedLayout out = Decode(std::span<const uint8_t>(copy.data(), copy.size()));
  // Moving the vector keeps its heap block, so the texts and m_layout stay valid.
  out.m_copy = std::move(copy);
  out.m_layout = out.m_copy.data();
  // Set from the header even when decoding failed, so the cache can compare the full stated bytes.
  out.m_layout_length = length;
  return out;
}

const LayoutEntry* DecodedLayout::Entry(int32_t i) const {
  if (i < 0 || size_t(i) >= m_entries.size()) return nullptr;
  return &m_entries[size_t(i)];
}

// A stated length below kGroupHeaderSize is raised to it, so a GROUP start never yields 0; the
// decoder then rejects it on its own check of the header.
uint32_t LayoutLength(const uint8_t* layout) {
  if (!layout || layout[0] != uint8_t(TypeCode::kGroup)) return 0;
  uint32_t length = ReadU32(layout + 10);
  return length < kGroupHeaderSize ? uint32_t(kGroupHeaderSize) : length;
}

namespace {

struct LayoutCache {
  std::mutex lock;
  std::map<const uint8_t*, std::shared_ptr<const DecodedLayout>> table;
};

LayoutCache& Cache() {
  static LayoutCache* cache = new LayoutCache;  // lives until the process ends
  return *cache;
}

}  // namespace

// Entries are keyed by address and serve a hit only when their private copy still matches the
// current bytes. A layout that fails to decode is cached too, and a later call with the same bytes
// returns the same non-ok decoding.
std::shared_ptr<const DecodedLayout> CachedLayout(const uint8_t* layout) {
  uint32_t length = LayoutLength(layout);
  if (length == 0) return nullptr;
  LayoutCache& cache = Cache();
  // The layout's bytes are read under the lock: a layout that runs into unreadable memory
  // faults here, and the guard frame that takes the fault releases the lock.
  FaultSafeLock guard(cache.lock);
  auto it = cache.table.find(layout);
  if (it != cache.table.end()) {
    const DecodedLayout& d = *it->second;
    // The copy's length is the header's stated length, which may exceed what decoded.
    std::span<const uint8_t> copy = d.copy();
    if (copy.size() == length && std::memcmp(copy.data(), layout, length) == 0) return it->second;
    // The bytes at this address changed: holders of the old decoding keep it alive.
    cache.table.erase(it);
  }
  auto fresh = std::make_shared<const DecodedLayout>(DecodedLayout::DecodeCopy(layout));
  cache.table.emplace(layout, fresh);
  return fresh;
}

void ClearLayoutCache() {
  LayoutCache& cache = Cache();
  // A plain lock is enough here, because no layout bytes are read.
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.table.clear();
}

// Element 0 and element 1 both give the entry's start, and Elements() is the last element allowed.
// For example, size 10 and element 3 give buffer + offset + 20.
uint8_t* ElementAddress(const LayoutEntry& entry, uint8_t* buffer, int32_t element) {
  if (!buffer || element < 0 || uint32_t(element) > entry.Elements()) return nullptr;
  uint8_t* start = buffer + entry.offset;
  if (element <= 1) return start;
  return start + size_t(element - 1) * uint32_t(entry.size);
}

const uint8_t* ElementAddress(const LayoutEntry& entry, const uint8_t* buffer, int32_t element) {
  // The const is cast away only to share the code; the result is const again.
  return ElementAddress(entry, const_cast<uint8_t*>(buffer), element);
}

namespace {

bool SameEntryShape(const LayoutEntry& a, const LayoutEntry& b) {
  if (a.type != b.type || a.size != b.size || a.places != b.places ||
      a.dimension_count != b.dimension_count)
    return false;
  for (int d = 0; d < a.dimension_count; ++d)
    if (a.dimensions[d] != b.dimensions[d]) return false;
  return a.type != uint8_t(TypeCode::kGroup) || a.count == b.count;
}

}  // namespace

// Entries 0..m of other are compared with entries i..i + m of decoded.
bool SameShape(const DecodedLayout& decoded, int32_t i, const DecodedLayout& other) {
  const int32_t n = decoded.EntryCount();
  const int32_t m = other.EntryCount();
  if (!decoded.ok() || !other.ok() || i < 0 || int64_t(i) + m > n) return false;
  for (int32_t k = 0; k <= m; ++k)
    if (!SameEntryShape(*decoded.Entry(i + k), *other.Entry(k))) return false;
  return true;
}

// Walks back from the predecessor, stops at the first shallower entry (the enclosing group), and
// returns the nearest same-level entry at the same offset; deeper entries, members of earlier
// groups, are passed over.
int32_t OverEntry(const DecodedLayout& d, int32_t index) {
  const LayoutEntry* e = d.Entry(index);
  const LayoutEntry* prev = index > 1 ? d.Entry(index - 1) : nullptr;
  if (!e || !prev || prev->offset + int64_t(prev->TotalSize()) <= e->offset) return 0;
  for (int32_t j = index - 1; j >= 1; --j) {
    const LayoutEntry* p = d.Entry(j);
    if (p->level < e->level) break;
    if (p->level == e->level && p->offset == e->offset) return j;
  }
  return 0;
}

bool IsDateTimeString(const DecodedLayout& d, int32_t i) {
  const LayoutEntry* e = d.Entry(i);
  const LayoutEntry* g = d.Entry(i + 1);
  const LayoutEntry* date = d.Entry(i + 2);
  const LayoutEntry* time = d.Entry(i + 3);
  // Only the types of entries i + 2 and i + 3 are checked, not their offsets or sizes.
  return i >= 1 && e && g && date && time && e->type == uint8_t(TypeCode::kString) &&
         e->size == 8 && g->type == uint8_t(TypeCode::kGroup) && g->offset == e->offset &&
         g->count == 2 && date->type == uint8_t(TypeCode::kDate) &&
         time->type == uint8_t(TypeCode::kTime);
}

}  // namespace tsl::core
