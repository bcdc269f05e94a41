// A queue as the rows of a list. Portable.
#include "runtime/controls/list_queue.h"

#include "runtime/core/queue.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/type_codes.h"
#include "runtime/core/typed_value.h"

#include <cstring>
#include <vector>

namespace tsl::controls {

// The constructor snapshots the queue's change counter, so the first Changed() compares against
// the state when the rows were built. A null queue records 0.
QueueRows::QueueRows(core::Queue* queue, int chosen_field)
    : m_queue(queue), m_layout(core::QueueLayout(queue)), m_chosen(chosen_field) {
  m_changes = m_queue ? core::QueueChanges(m_queue) : 0;
  if (m_layout) {
    // Layout entries are numbered from 1. Any OLE string or variant entry clears m_restorable for
    // the whole layout, so FieldText then leaves the buffer holding the fetched row.
    for (int32_t i = 1; i <= m_layout->EntryCount(); ++i) {
      const auto type = core::TypeCode(m_layout->Entry(i)->type);
      // A buffer holding references is not copied back: its owned references would dangle.
      if (type == core::TypeCode::kOleString || type == core::TypeCode::kOleVariant)
        m_restorable = false;
    }
  }
}

int QueueRows::Count() const { return m_queue ? core::QueueRecords(m_queue) : 0; }

std::string QueueRows::ReadField(int field) const {
  // A field number outside 1..EntryCount gives empty text, and so does a group entry.
  if (!m_layout || field < 1 || field > m_layout->EntryCount()) return {};
  const core::LayoutEntry* e = m_layout->Entry(field);
  if (!e || e->type == uint8_t(core::TypeCode::kGroup)) return {};
  core::ValuePtr value(core::MakeValue(core::QueueBuffer(m_queue) + e->offset, e->type,
                                       uint32_t(e->size), uint8_t(e->places), false));
  if (!value) return {};
  // GiveText pushes the field's text onto the string stack, and PopString takes it off again.
  value->GiveText();
  std::string text = core::PopString();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string QueueRows::ChosenValue(int row) {
  if (row < 0 || row >= Count()) return {};
  // QueueGet takes a 1-based record number. The buffer is left holding this row, unlike in
  // FieldText.
  core::QueueGet(m_queue, row + 1);
  return ReadField(m_chosen);
}

std::string QueueRows::FieldText(int row, int field) {
  if (row < 0 || row >= Count()) return {};
  const uint32_t size = core::QueueBufferSize(m_queue);
  std::vector<uint8_t> saved;
  // The record buffer is copied before the fetch and copied back after it, so the program's
  // current record looks untouched.
  if (m_restorable) saved.assign(core::QueueBuffer(m_queue), core::QueueBuffer(m_queue) + size);
  core::QueueGet(m_queue, row + 1);
  std::string text = ReadField(field);
  if (m_restorable && size) std::memcpy(core::QueueBuffer(m_queue), saved.data(), size);
  return text;
}

uint32_t QueueRows::ChangeCount() const { return m_queue ? core::QueueChanges(m_queue) : 0; }

bool QueueRows::Changed() {
  const uint32_t now = m_queue ? core::QueueChanges(m_queue) : 0;
  // Changed moves the snapshot forward, so each change is reported once. ChangeCount leaves the
  // snapshot alone.
  const bool changed = now != m_changes;
  m_changes = now;
  return changed;
}

}  // namespace tsl::controls
