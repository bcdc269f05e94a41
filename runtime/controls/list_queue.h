// A queue as the rows of a list: rows counted and read on demand (never copied), the
// chosen field loaded for the use variable, and the queue's change counter watched so a
// refresh notices added and deleted records. Portable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/controls/list_items.h"

namespace tsl::core {
struct Queue;
class DecodedLayout;
}  // namespace tsl::core

namespace tsl::controls {

class QueueRows : public ListRows {
 public:
  // `queue` is the program's and must outlive the rows; `chosen_field` is the field
  // (1-based, nested members counted) the use variable receives.
  QueueRows(core::Queue* queue, int chosen_field);

  int Count() const override;
  // Loads the row into the queue's record buffer (the selected record), then gives the
  // chosen field.
  std::string ChosenValue(int row) override;
  // A field of a row as text without trailing blanks; the program's record buffer keeps
  // its contents (except for layouts holding OLE strings or variants, whose buffer is
  // loaded with the row). Empty for a field or row the queue does not have.
  std::string FieldText(int row, int field);
  // Whether records were added, changed or deleted since the last call.
  bool Changed();
  // The queue's change counter now, without taking it as seen (Changed still reports).
  uint32_t ChangeCount() const;
  int chosen_field() const { return m_chosen; }

 private:
  std::string ReadField(int field) const;

  core::Queue* m_queue;
  std::shared_ptr<const core::DecodedLayout> m_layout;
  int m_chosen;
  uint32_t m_changes = 0;
  bool m_restorable = true;
};

}  // namespace tsl::controls
