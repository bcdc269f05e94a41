// The record walker: clearing a record field by field through its layout, and the
// references (OLE strings, variants) a record owns, their duplication and release. Portable.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tsl::core {

class DecodedLayout;

// Clears every field of a record by its layout: each element of a dimensioned field, and the
// members of a dimensioned GROUP in every element of the group. `record` holds RecordSize()
// bytes (one element of the outermost group).
void ClearRecord(const DecodedLayout& layout, uint8_t* record, int fill);

// A reference in a record (an OLE string or a variant) that holds what it refers to: the
// record owns the string or variant, so a copy of the record needs a duplicate of its own,
// and freeing the record frees what it refers to.
struct RecordReference {
  uint32_t offset;
  uint8_t type;
};
// The owning references of a record, every element of every such field, by offset. A
// reference sharing its bytes with another field, or whose field is too small for this
// build's reference, holds plain bytes (as ClearRecord treats it) and is not listed.
std::vector<RecordReference> OwnedReferences(const DecodedLayout& layout);
// Gives each listed reference of `record`, a byte copy of another record, a duplicate of what
// it refers to. False when memory runs out: the duplicates made are freed and every listed
// reference of `record` is left empty (nothing in it refers to the original's strings).
bool DuplicateReferences(std::span<const RecordReference> references, uint8_t* record);
// Frees what each listed reference of `record` refers to and leaves it empty.
void ReleaseReferences(std::span<const RecordReference> references, uint8_t* record);
// The bytes a reference of the type takes in this build.
uint32_t ReferenceSize(uint8_t type);

}  // namespace tsl::core
