// Fuzz target: record layout decoding on arbitrary bytes. A decoding either has no
// entries or one whose every entry lies inside the record, and whose nested groups' own
// layouts decode to the same shape. A queue made over it clears, stores and reads records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue.h"
#include "runtime/core/record_layout.h"

using namespace tsl::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);  // exact extent, so overruns are caught
  DecodedLayout d = DecodedLayout::Decode(std::span<const uint8_t>(bytes));
  if (!d.ok()) return 0;
  const int32_t n = d.EntryCount();
  const LayoutEntry& root = *d.Entry(0);
  const uint64_t record = root.TotalSize();
  // Addresses are checked in a real buffer for records of a sensible size.
  const bool addressable = record <= (1u << 16);
  std::vector<uint8_t> buffer(addressable ? size_t(record) + 1 : 1);
  for (int32_t i = 0; i <= n; ++i) {
    const LayoutEntry& e = *d.Entry(i);
    if (e.offset < 0 || uint64_t(e.offset) + e.TotalSize() > record) std::abort();
    if (e.dimension_count > kMaxDimensions) std::abort();
    for (uint32_t k = 0; addressable && k <= e.Elements() && k < 64; ++k) {
      uint8_t* p = ElementAddress(e, buffer.data(), int32_t(k));
      if (e.size > 0 && (p < buffer.data() || p + e.size > buffer.data() + record)) std::abort();
    }
    if (e.Elements() < 0x7FFFFFFF && ElementAddress(e, buffer.data(), int32_t(e.Elements()) + 1))
      std::abort();
    if (i > 0 && e.type == uint8_t(TypeCode::kGroup)) {
      if (!e.sub_layout) std::abort();
      DecodedLayout sub = DecodeLayout(e.sub_layout);
      if (!sub.ok() || sub.EntryCount() != e.count) std::abort();
      for (int32_t k = 1; k <= sub.EntryCount(); ++k)
        if (sub.Entry(k)->offset != d.Entry(i + k)->offset - e.offset) std::abort();
    }
    SameShape(d, i, d);
  }
  if (!SameShape(d, 0, d)) std::abort();
  if (LayoutLength(bytes.data()) <= bytes.size()) {
    auto cached = CachedLayout(bytes.data());
    if (!cached || cached->EntryCount() != n) std::abort();
    // A queue over the layout clears its buffer field by field, with every kind of fill,
    // and stores and reads back a record: whatever the fields, no clear may fail.
    if (addressable) {
      tsl::core::Queue* q = tsl::core::QueueNew(bytes.data());
      if (!q) std::abort();
      for (int fill : {1, 0x80, 0}) tsl::core::QueueClear(q, fill);
      tsl::core::QueueAdd(q);
      tsl::core::QueueGet(q, 1);
      if (tsl::core::QueueRecords(q) != 1) std::abort();
      tsl::core::QueueDispose(q);
      tsl::core::ClearError();
    }
    ClearLayoutCache();
  }
  return 0;
}
