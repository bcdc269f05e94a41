// Field access by number over a record buffer. Portable.
#include "runtime/files/group_fields.h"

namespace tsl::files {

GroupFields::GroupFields(uint8_t* buffer, const uint8_t* layout)
    : GroupFields(buffer, CachedLayout(layout)) {}

GroupFields::GroupFields(uint8_t* buffer, std::shared_ptr<const DecodedLayout> decoded)
    : m_buffer(buffer), m_decoded(std::move(decoded)) {
  if (m_decoded) m_slots.resize(size_t(m_decoded->EntryCount()) + 1);
}

GroupFields::~GroupFields() = default;

core::Value* GroupFields::Field(int32_t i, int32_t element) {
  if (!m_decoded || i < 0 || i > m_decoded->EntryCount() || element < 0) return nullptr;
  const LayoutEntry& e = *m_decoded->Entry(i);
  const uint32_t elements = e.Elements();
  if (uint32_t(element) > elements) return nullptr;
  std::vector<core::ValuePtr>& slots = m_slots[size_t(i)];
  if (slots.empty()) slots.resize(elements > 1 ? size_t(elements) + 1 : 1);
  const size_t slot = elements > 1 ? size_t(element) : 0;
  if (!slots[slot]) {
    const int type = e.type;
    if (!core::IsValueType(type)) return nullptr;
    uint8_t* address = ElementAddress(e, m_buffer, element);
    // The whole of a dimensioned field reads as the bytes of all its elements.
    // TODO: picture-formatted values and array wrappers, once pictures exist; until then
    // entries with a picture get the plain value of their type.
    core::Value* v = elements > 1 && element == 0
                         ? core::MakeValue(address, int(TypeCode::kString), uint32_t(e.TotalSize()), 0, false)
                         : core::MakeValue(address, type, uint32_t(e.size), uint8_t(e.places), false);
    slots[slot].reset(v);
  }
  return slots[slot].get();
}

void GroupFields::Rebase(uint8_t* buffer) {
  // Each value keeps its offset from the start of the record.
  const uintptr_t from = reinterpret_cast<uintptr_t>(m_buffer);
  const uintptr_t to = reinterpret_cast<uintptr_t>(buffer);
  for (auto& slots : m_slots)
    for (auto& v : slots)
      if (v) v->SetAddress(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(v->Address()) - from + to));
  m_buffer = buffer;
}

core::Value* FieldValueCopy(uint8_t* buffer, const uint8_t* layout, int32_t i, int32_t element) {
  GroupFields fields(buffer, layout);
  core::Value* v = fields.Field(i, element);
  return v ? v->Clone(true) : nullptr;
}

}  // namespace tsl::files
