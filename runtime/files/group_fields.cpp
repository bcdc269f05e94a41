// Field access by number over a record buffer. Portable.
#include "runtime/files/group_fields.h"

#include "runtime/core/array_value.h"
#include "runtime/format/picture_value.h"

#include <cstdint>

namespace tsl::files {

GroupFields::GroupFields(uint8_t* buffer, const uint8_t* layout)
    : GroupFields(buffer, core::CachedLayout(layout)) {}

GroupFields::GroupFields(uint8_t* buffer, std::shared_ptr<const core::DecodedLayout> decoded)
    : m_buffer(buffer), m_decoded(std::move(decoded)) {
  if (m_decoded) m_slots.resize(size_t(m_decoded->EntryCount()) + 1);
}

GroupFields::~GroupFields() = default;

// One element: a picture-formatted value when the entry has a picture, else the plain
// value of its type.
core::Value* GroupFields::ElementValue(const core::LayoutEntry& e, uint8_t* address) {
  if (!e.picture.empty())
    if (core::Value* v = format::MakePictureValue(address, e.type, uint32_t(e.size), e.picture)) return v;
  return core::MakeValue(address, e.type, uint32_t(e.size), uint8_t(e.places), false);
}

// The whole of a dimensioned entry: the first element's value wrapped in one array per
// dimension, from the last dimension to the first, so that element access goes from the
// first dimension inwards.
core::Value* GroupFields::WholeArray(const core::LayoutEntry& e) {
  core::Value* v = ElementValue(e, m_buffer + e.offset);
  uint32_t stride = uint32_t(e.size);
  for (int d = int(e.dimension_count) - 1; d >= 0 && v; --d) {
    v = core::MakeArrayValue(v, e.dimensions[d], stride);
    stride *= e.dimensions[d];
  }
  return v;
}

core::Value* GroupFields::Field(int32_t i, int32_t element) {
  if (!m_decoded || i < 0 || i > m_decoded->EntryCount() || element < 0) return nullptr;
  const core::LayoutEntry& e = *m_decoded->Entry(i);
  const uint32_t elements = e.Elements();
  if (uint32_t(element) > elements) return nullptr;
  std::vector<core::ValuePtr>& slots = m_slots[size_t(i)];
  if (slots.empty()) slots.resize(elements > 1 ? size_t(elements) + 1 : 1);
  const size_t slot = elements > 1 ? size_t(element) : 0;
  if (!slots[slot]) {
    if (!core::IsValueType(e.type)) return nullptr;
    if (elements > 1 && element == 0) {
      slots[slot].reset(WholeArray(e));
    } else {
      slots[slot].reset(ElementValue(e, ElementAddress(e, m_buffer, element)));
    }
  }
  return slots[slot].get();
}

void GroupFields::Rebase(uint8_t* buffer) {
  // Each value keeps its offset from the start of the record.
  const std::ptrdiff_t shift =
      std::ptrdiff_t(reinterpret_cast<uintptr_t>(buffer) - reinterpret_cast<uintptr_t>(m_buffer));
  for (auto& slots : m_slots)
    for (auto& v : slots)
      if (v) v->Move(shift);
  m_buffer = buffer;
}

core::Value* FieldValueCopy(uint8_t* buffer, const uint8_t* layout, int32_t i, int32_t element) {
  GroupFields fields(buffer, layout);
  core::Value* v = fields.Field(i, element);
  return v ? v->Clone(true) : nullptr;
}

}  // namespace tsl::files
