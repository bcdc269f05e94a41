// A queue's sort orders: their key fields, how each field type compares, and the key codes
// that settle most comparisons without reading the records. Portable; private to the queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/queue.h"
#include "runtime/core/queue_index.h"
#include "runtime/core/unaligned.h"

namespace tsl::core::queue_internal {

struct KeyField;
using FieldCompare = int (*)(const uint8_t* a, const uint8_t* b, const KeyField& f);

struct KeyField {
  uint32_t offset;
  uint32_t size;
  uint32_t elements;
  int32_t places;
  uint8_t type;
  bool descending;
  FieldCompare compare;  // one element
};

// The comparison of one element of a field of this type.
FieldCompare CompareFor(uint8_t type);
int CompareBytes(const uint8_t* a, const uint8_t* b, const KeyField& f);
// OLE strings and variants, which a record holds as references.
bool IsReferenceType(uint8_t type);

// An entry in an order, with the leading part of its key packed into a number whose order
// is the key's order: comparing two codes decides most comparisons in sorts and searches
// without touching the entries' records, which lie scattered in memory.
struct Slot {
  Entry* e;
  uint64_t code;
};

// One key field's share of a code: an integer field's whole value, or the collation
// weights of a text field's first bytes. Codes that differ order their entries exactly as
// the key does; equal codes leave the decision to the records.
struct CodePart {
  enum class Form : uint8_t { kByte, kShort, kUshort, kLong, kUlong, kText };
  uint32_t offset;
  uint8_t width;  // bits
  uint8_t shift;  // of the part within the code
  Form form;
  bool descending;
};

struct Order {
  QueueKey key;
  std::vector<KeyField> fields;
  uint32_t extent = 0;  // bytes of a record the key reads
  bool sorted = false;  // sorted by its key; an order without key fields never is
  std::vector<CodePart> code_parts;      // none: the codes are all 0
  const uint8_t* weights = nullptr;      // the collation the text parts were packed with
  // The leading key fields the code holds whole: two entries with equal codes are equal in
  // these fields (for a text field, while the collation is still `weights`).
  size_t coded_fields = 0;
  bool coded_text = false;  // one of them is a text field
  std::vector<Slot> seq;
  uint32_t uses = 0;        // searches and insertions by the key
  bool indexable = false;   // the key may have a lookup index (see LookupIndex)
  std::unique_ptr<LookupIndex> index;
};

// The code of a record under the order's key (0 when the order has no code parts).
inline uint64_t FieldCode(const Order& order, const uint8_t* record) {
  uint64_t code = 0;
  for (const CodePart& part : order.code_parts) {
    const uint8_t* p = record + part.offset;
    uint64_t v = 0;
    switch (part.form) {
      case CodePart::Form::kByte: v = *p; break;
      case CodePart::Form::kShort: v = uint64_t(int64_t(LoadAs<int16_t>(p)) + 0x8000); break;
      case CodePart::Form::kUshort: v = LoadAs<uint16_t>(p); break;
      case CodePart::Form::kLong: v = uint64_t(int64_t(LoadAs<int32_t>(p)) + 0x80000000ll); break;
      case CodePart::Form::kUlong: v = LoadAs<uint32_t>(p); break;
      case CodePart::Form::kText:
        for (int i = 0; i < part.width / 8; ++i) v = (v << 8) | order.weights[p[i]];
        break;
    }
    if (part.descending) v = ~v & (~uint64_t(0) >> (64 - part.width));
    code |= v << part.shift;
  }
  return code;
}

// Packs as much of the key as fits in 64 bits: integer fields whole, then at most the first
// bytes of one fixed-length text field when texts compare by plain collation weights (a
// locale comparison function gives no such prefix order).
void PlanCode(Order& order);

}  // namespace tsl::core::queue_internal
