// Field access by number: value objects for the fields of a record, made through the
// record's layout. Portable.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/typed_value.h"
#include "runtime/core/record_layout.h"

namespace tsl::files {

// Hands out a value object for field i (0 the whole record, 1..n the layout's entries) and
// element e (0 the whole field, 1..elements one element) over a record buffer. A value is
// made on first request and kept; the accessor owns them all and releases them with
// itself. Not thread-safe; one accessor belongs to one thread, like its buffer.
//
// A text entry with a picture gives picture-formatted values (format/picture_value.h).
// The whole of a dimensioned entry is an array value per dimension (core/array_value.h):
// Field(i, 0)->ElementAt(a)->ElementAt(b) is element (a, b) of a two-dimensional entry.
class GroupFields {
 public:
  GroupFields(uint8_t* buffer, const uint8_t* layout);
  GroupFields(uint8_t* buffer, std::shared_ptr<const core::DecodedLayout> decoded);
  ~GroupFields();
  GroupFields(const GroupFields&) = delete;
  GroupFields& operator=(const GroupFields&) = delete;

  // Null for a field beyond n, an element beyond the field's elements, or a type without a
  // value class. The value stays valid until the accessor is destroyed.
  core::Value* Field(int32_t i, int32_t element = 0);
  // Moves every value made so far to the same place in another buffer.
  void Rebase(uint8_t* buffer);

  int32_t EntryCount() const { return m_decoded ? m_decoded->EntryCount() : 0; }
  const core::DecodedLayout* decoded() const { return m_decoded.get(); }
  uint8_t* buffer() const { return m_buffer; }

 private:
  core::Value* ElementValue(const core::LayoutEntry& e, uint8_t* address);
  core::Value* WholeArray(const core::LayoutEntry& e);

  uint8_t* m_buffer;
  std::shared_ptr<const core::DecodedLayout> m_decoded;
  // Per entry: slot 0 the whole field, slot e element e (dimensioned entries only).
  std::vector<std::vector<core::ValuePtr>> m_slots;
};

// A private copy of one field's value (decoded through the cache): the caller owns it and
// frees it with core::ReleaseValue. Null as GroupFields::Field.
core::Value* FieldValueCopy(uint8_t* buffer, const uint8_t* layout, int32_t i, int32_t element);

}  // namespace tsl::files
