// The record walker: clears a record field by field, and lists, duplicates and releases
// the references a record owns. Portable.
#include "runtime/core/record_walk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/platform.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/unaligned.h"

namespace tsl::core {
namespace {

bool IsReference(uint8_t type) {
  return type == uint8_t(TypeCode::kOleString) || type == uint8_t(TypeCode::kOleVariant);
}

}  // namespace

// The bytes this process's reference of the type needs. A layout declares the 32-bit sizes,
// so in a 64-bit build the field is too small to hold one.
uint32_t ReferenceSize(uint8_t type) {
  return type == uint8_t(TypeCode::kOleString) ? uint32_t(sizeof(char16_t*))
                                               : uint32_t(platform::kVariantSize);
}

namespace {

// The entries holding references (OLE strings, variants) whose bytes another field shares
// (one declared OVER the other). Such bytes hold whatever the other field put there, so
// clearing the reference must not free what they seem to point to. Empty when the layout
// holds no references. A member of a dimensioned group counts as spanning the whole group.
std::vector<bool> SharedReferences(const DecodedLayout& layout) {
  const int32_t n = layout.EntryCount();
  bool any = false;
  for (int32_t i = 1; i <= n && !any; ++i) any = IsReference(layout.Entry(i)->type);
  if (!any) return {};
  struct Extent {
    uint64_t begin, end;
  };
  struct OpenGroup {
    int32_t last;
    Extent extent;
    bool dimensioned;
  };
  std::vector<Extent> extent(size_t(n) + 1);
  std::vector<OpenGroup> open;
  for (int32_t i = 1; i <= n; ++i) {
    while (!open.empty() && i > open.back().last) open.pop_back();
    const LayoutEntry& e = *layout.Entry(i);
    Extent x{uint64_t(e.offset), uint64_t(e.offset) + e.TotalSize()};
    for (const OpenGroup& g : open)
      if (g.dimensioned) x = {std::min(x.begin, g.extent.begin), std::max(x.end, g.extent.end)};
    extent[size_t(i)] = x;
    if (e.type == uint8_t(TypeCode::kGroup))
      open.push_back({i + e.count, {uint64_t(e.offset), uint64_t(e.offset) + e.TotalSize()},
                      e.Elements() > 1});
  }
  std::vector<bool> shared(size_t(n) + 1, false);
  for (int32_t i = 1; i <= n; ++i) {
    if (!IsReference(layout.Entry(i)->type)) continue;
    const Extent& a = extent[size_t(i)];
    for (int32_t j = 1; j <= n && !shared[size_t(i)]; ++j) {
      const LayoutEntry& other = *layout.Entry(j);
      if (j == i || other.type == uint8_t(TypeCode::kGroup) || other.TotalSize() == 0) continue;
      const Extent& b = extent[size_t(j)];
      shared[size_t(i)] = a.begin < b.end && b.begin < a.end;
    }
  }
  return shared;
}

// Walks entries first..last as a record holds them and calls `visit(i, entry, offset)` for
// every element of a field that has bytes, with the element's offset in the record. `shift`
// is how far the element of the enclosing group lies past its first one: a dimensioned GROUP
// walks its members once per element, nested groups in turn.
template <typename Visit>
void ForEachElement(const DecodedLayout& layout, int32_t first, int32_t last,
                    uint64_t shift, Visit&& visit) {
  for (int32_t i = first; i <= last; ++i) {
    const LayoutEntry& e = *layout.Entry(i);
    if (e.type == uint8_t(TypeCode::kGroup)) {
      // A group of no bytes has members of no bytes: nothing in any element.
      if (e.size > 0)
        for (uint32_t k = 0; k < e.Elements(); ++k)
          ForEachElement(layout, i + 1, i + e.count, shift + uint64_t(k) * uint32_t(e.size),
                         visit);
      i += e.count;
      continue;
    }
    if (e.size <= 0) continue;
    for (uint32_t k = 0; k < e.Elements(); ++k)
      visit(i, e, uint64_t(e.offset) + shift + uint64_t(k) * uint32_t(e.size));
  }
}

// A reference that shares its bytes with another field, or whose field cannot hold one, is
// plain bytes: emptied as bytes, never copied or freed.
bool IsPlainBytes(const LayoutEntry& e, const std::vector<bool>& shared, int32_t i) {
  return shared[size_t(i)] || uint32_t(e.size) < ReferenceSize(e.type);
}

// Empties a reference without freeing anything.
void EmptyReference(const RecordReference& r, uint8_t* record) {
  if (r.type == uint8_t(TypeCode::kOleString))
    StoreAs<char16_t*>(record + r.offset, nullptr);
  else
    platform::VariantInit(record + r.offset);
}

}  // namespace

void ClearRecord(const DecodedLayout& layout, uint8_t* record, int fill) {
  const std::vector<bool> shared = SharedReferences(layout);
  ForEachElement(layout, 1, layout.EntryCount(), 0,
                 [&](int32_t i, const LayoutEntry& e, uint64_t offset) {
                   uint8_t* element = record + offset;
                   if (IsReference(e.type) && IsPlainBytes(e, shared, i))
                     std::memset(element, 0, uint32_t(e.size));  // an empty reference
                   else
                     ClearStoredValue(e.type, uint32_t(e.size), uint8_t(e.places), element, fill);
                 });
}

std::vector<RecordReference> OwnedReferences(const DecodedLayout& layout) {
  std::vector<RecordReference> out;
  const std::vector<bool> shared = SharedReferences(layout);
  if (shared.empty()) return out;  // no references at all
  ForEachElement(layout, 1, layout.EntryCount(), 0,
                 [&](int32_t i, const LayoutEntry& e, uint64_t offset) {
                   if (IsReference(e.type) && !IsPlainBytes(e, shared, i))
                     out.push_back({uint32_t(offset), e.type});
                 });
  std::sort(out.begin(), out.end(),
            [](const RecordReference& a, const RecordReference& b) { return a.offset < b.offset; });
  return out;
}

bool DuplicateReferences(std::span<const RecordReference> references, uint8_t* record) {
  for (size_t i = 0; i < references.size(); ++i) {
    const RecordReference& r = references[i];
    uint8_t* field = record + r.offset;
    bool ok;
    if (r.type == uint8_t(TypeCode::kOleString)) {
      const char16_t* text = LoadAs<char16_t*>(field);
      char16_t* copy = text ? platform::AllocCountedWide(text, platform::CountedWideLength(text)) : nullptr;
      StoreAs<char16_t*>(field, copy);
      ok = copy || !text;
    } else {
      alignas(8) uint8_t original[platform::kVariantBufferSize];
      std::memcpy(original, field, platform::kVariantSize);
      ok = platform::VariantCopy(field, original);
    }
    if (!ok) {
      // Free the duplicates made; the rest still hold the original's references.
      for (size_t j = 0; j < i; ++j) {
        ReleaseReferences(references.subspan(j, 1), record);
      }
      for (size_t j = i; j < references.size(); ++j) EmptyReference(references[j], record);
      return false;
    }
  }
  return true;
}

void ReleaseReferences(std::span<const RecordReference> references, uint8_t* record) {
  for (const RecordReference& r : references) {
    uint8_t* field = record + r.offset;
    if (r.type == uint8_t(TypeCode::kOleString)) {
      platform::FreeCountedWide(LoadAs<char16_t*>(field));
      StoreAs<char16_t*>(field, nullptr);
    } else {
      platform::VariantClear(field);  // frees what it holds and leaves it empty
    }
  }
}

}  // namespace tsl::core
