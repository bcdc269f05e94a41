// Queues: the runtime's in-memory table of records of one layout, reached through a single
// record buffer, with up to 16 remembered sort orders. Portable.
//
// Every operation from QueueAdd to QueueChanges (QueueFree excepted) clears the calling
// thread's error code first and posts its failures there: 7 when given no queue, 8 when
// memory runs out (the queue then keeps its previous state), 30 for a bad position, no
// current entry or no matching entry, 75 for a key field the layout does not have. No C++
// exception leaves these functions.
//
// A queue is not locked: code that shares one between threads guards it itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace tsl::core {

struct Queue;
class DecodedLayout;

inline constexpr int kMaxQueueKeyFields = 16;
inline constexpr int kMaxQueueOrders = 16;

// A key: up to 16 signed field numbers (1 = the layout's first entry after the outermost
// group, nested members counted; positive ascending, negative descending). Taken from a
// list ended by 0 or from a braced list; fields after the 16th are ignored.
class QueueKey {
 public:
  QueueKey() = default;
  QueueKey(const int32_t* fields);  // NOLINT: a zero-ended list converts implicitly
  QueueKey(std::initializer_list<int32_t> fields);

  int count() const { return m_count; }
  int32_t field(int i) const { return m_fields[i]; }
  bool operator==(const QueueKey& other) const;

 private:
  void Append(int32_t field);
  int32_t m_fields[kMaxQueueKeyFields] = {};
  int m_count = 0;
};

// Makes the queue header and its record buffer, cleared field by field; the entries and
// orders come with the first operation that needs them. Null when `layout` does not
// decode or memory runs out.
Queue* QueueNew(const uint8_t* layout);
// Frees the entries, the orders and the header. Null is ignored.
void QueueDispose(Queue* queue);

// The record buffer (the layout's size times its elements) and its size.
uint8_t* QueueBuffer(Queue* queue);
uint32_t QueueBufferSize(const Queue* queue);

// Clears the record buffer field by field with the fill selector (0 zero and blank, 0x80
// bit set the lowest values, other non-zero fills the highest values).
void QueueClear(Queue* queue, int fill);

void QueueAdd(Queue* queue);
void QueueAddByKey(Queue* queue, const QueueKey& key);
void QueueGet(Queue* queue, int32_t position);
void QueueGetByKey(Queue* queue, const QueueKey& key);
void QueuePut(Queue* queue);
void QueuePutByKey(Queue* queue, const QueueKey& key);
void QueueDelete(Queue* queue);
void QueueSort(Queue* queue, const QueueKey& key);
void QueueFree(Queue* queue);
int32_t QueueRecords(Queue* queue);
int32_t QueuePointer(Queue* queue);
int32_t QueuePosition(Queue* queue);
uint32_t QueueChanges(Queue* queue);

// The decoded layout the queue was made with (null for no queue); readers such as a list
// control find the fields of the record buffer through it.
std::shared_ptr<const DecodedLayout> QueueLayout(const Queue* queue);
// Bytes held by the entries (record copies and their coded forms), for diagnostics.
size_t QueueStorageBytes(const Queue* queue);
// How many of the queue's orders have a lookup index at the moment, for diagnostics.
int QueueIndexedOrders(const Queue* queue);

}  // namespace tsl::core
