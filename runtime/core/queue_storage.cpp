// Run-length coding and text-tail tidying for queue entries. Portable.
#include "runtime/core/queue_storage.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/record_layout.h"

namespace tsl::core {
namespace {

// A run is coded only from kMinRun equal bytes up. Its control byte holds the length minus kMinRun
// above 0x80, so one run covers 4 to 131 bytes, and a longer run is split.
constexpr size_t kMinRun = 4;
constexpr size_t kMaxRun = 0x7F + kMinRun;
// A literal control byte holds the count minus one below 0x80, so one literal block carries 1 to
// 128 bytes.
constexpr size_t kMaxLiteral = 0x80;
constexpr uint32_t kMinTidySize = 16;

}  // namespace

void RunLengthEncode(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  // The output is cleared first, so the vector holds only this coding, and empty input codes to
  // nothing.
  out.clear();
  size_t i = 0;
  size_t literal_start = 0;
  // Splits the pending span from literal_start to end into blocks of at most kMaxLiteral bytes,
  // each led by its count minus one; 300 pending bytes become blocks of 128, 128 and 44.
  auto flush_literal = [&](size_t end) {
    while (literal_start < end) {
      size_t n = std::min(end - literal_start, kMaxLiteral);
      out.push_back(uint8_t(n - 1));
      out.insert(out.end(), in.begin() + literal_start, in.begin() + literal_start + n);
      literal_start += n;
    }
  };
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < kMaxRun && in[i + run] == in[i]) ++run;
    if (run >= kMinRun) {
      flush_literal(i);
      out.push_back(uint8_t(0x80 + (run - kMinRun)));
      out.push_back(in[i]);
      i += run;
      literal_start = i;
    } else {
      // A short run is stepped over whole and stays in the pending literal span, so its bytes are
      // not rescanned. "AAAAB" codes as 0x80, 'A', 0x00, 'B'.
      i += run;
    }
  }
  flush_literal(in.size());
}

size_t RunLengthDecode(std::span<const uint8_t> in, std::span<uint8_t> out) {
  size_t i = 0, o = 0;
  // Decoding ends when either side is used up; a block that passes the end of out is cut there,
  // which is what lets a short buffer receive a prefix.
  while (i < in.size() && o < out.size()) {
    uint8_t c = in[i++];
    if (c >= 0x80) {
      if (i >= in.size()) break;
      size_t n = std::min(size_t(c - 0x80) + kMinRun, out.size() - o);
      std::memset(out.data() + o, in[i++], n);
      o += n;
    } else {
      size_t n = size_t(c) + 1;
      // A literal block that claims more bytes than the input has left ends decoding, and none of
      // it is copied.
      if (n > in.size() - i) break;
      n = std::min(n, out.size() - o);
      std::memcpy(out.data() + o, in.data() + i, n);
      // The input moves past the whole literal block even when out took only part of it; o has
      // then reached out.size(), so the loop ends.
      i += size_t(c) + 1;
      o += n;
    }
  }
  return o;
}

// Keeps each CSTRING or PSTRING entry of at least kMinTidySize bytes that overlaps no entry except
// itself and the groups whose range of members includes it.
TextTailPlan::TextTailPlan(const core::DecodedLayout& layout) {
  const int32_t n = layout.EntryCount();
  // A group entry g contains the entries g + 1 .. g + count(g).
  auto contains = [&](int32_t g, int32_t i) {
    const core::LayoutEntry& e = *layout.Entry(g);
    return e.type == uint8_t(core::TypeCode::kGroup) && i > g && i <= g + e.count;
  };
  for (int32_t i = 1; i <= n; ++i) {
    const core::LayoutEntry& e = *layout.Entry(i);
    const bool cstring = e.type == uint8_t(core::TypeCode::kCstring);
    const bool pstring = e.type == uint8_t(core::TypeCode::kPstring);
    if ((!cstring && !pstring) || uint32_t(e.size) < kMinTidySize) continue;
    const int64_t start = e.offset, end = start + int64_t(e.TotalSize());
    bool overlaps = false;
    for (int32_t j = 1; j <= n && !overlaps; ++j) {
      if (j == i || contains(j, i)) continue;
      const core::LayoutEntry& o = *layout.Entry(j);
      const int64_t os = o.offset, oe = os + int64_t(o.TotalSize());
      // Half-open byte ranges intersect; the final test keeps an entry of zero total size from
      // ever counting as an overlap.
      overlaps = os < end && start < oe && oe > os;
    }
    if (!overlaps)
      m_fields.push_back({uint32_t(e.offset), uint32_t(e.size), e.Elements(), cstring});
  }
}

void TextTailPlan::Apply(uint8_t* record) const {
  for (const Field& f : m_fields) {
    for (uint32_t k = 0; k < f.elements; ++k) {
      uint8_t* p = record + f.offset + size_t(k) * f.size;
      if (f.zero_terminated) {
        // A CSTRING element with no zero byte inside the field is left unchanged.
        void* zero = std::memchr(p, 0, f.size);
        if (zero) {
          uint8_t* z = static_cast<uint8_t*>(zero);
          std::memset(z, 0, size_t(p + f.size - z));
        }
      } else {
        // A length byte that claims more than the field holds is left as it is.
        uint32_t length = p[0];
        // For example, with size 16 and length 5, the text is p[1..5], and the 10 bytes p[6..15]
        // become copies of p[5]. With length 0, the fill is zero.
        if (length + 1 >= f.size) continue;
        uint8_t fill = length ? p[length] : 0;
        std::memset(p + 1 + length, fill, f.size - 1 - length);
      }
    }
  }
}

}  // namespace tsl::core
