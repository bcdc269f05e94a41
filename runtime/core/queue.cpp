// The queue built-ins (QueueNew to QueueChanges): checks of the queue and its key, and the
// one place where an operation's status becomes a posted error. Portable.
#include "runtime/core/queue.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue_impl.h"
#include "runtime/core/result.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/record_walk.h"

namespace tsl::core {

QueueKey::QueueKey(const int32_t* fields) {
  if (!fields) return;
  // Stops at the zero terminator or after 16 fields; a null list leaves the key empty.
  for (int i = 0; fields[i] != 0 && m_count < kMaxQueueKeyFields; ++i) Append(fields[i]);
}

QueueKey::QueueKey(std::initializer_list<int32_t> fields) {
  for (int32_t f : fields) {
    // A 0 ends a braced list too, so {3, 0, 5} gives the key {3}.
    if (f == 0 || m_count == kMaxQueueKeyFields) break;
    Append(f);
  }
}

void QueueKey::Append(int32_t field) { m_fields[m_count++] = field; }

bool QueueKey::operator==(const QueueKey& other) const {
  // Direction is part of the key: {2} and {-2} differ.
  return m_count == other.m_count && std::equal(m_fields, m_fields + m_count, other.m_fields);
}

using queue_internal::QueueImpl;

struct Queue {
  std::shared_ptr<const DecodedLayout> layout;
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t buffer_size = 0;
  // The OLE strings and variants a record owns (the buffer its own, each entry its own).
  std::vector<RecordReference> references;
  // Stays null until an operation needs it (see Impl), so a queue that never had entries holds no
  // entries or orders.
  std::unique_ptr<QueueImpl> impl;
};

namespace {

void Post(Status status) {
  if (!status.ok()) PostError(status.error());
}

// Makes the implementation on first need. False (and error 8) when memory runs out.
QueueImpl* Impl(Queue* q) {
  // make_unique throws std::bad_alloc when memory runs out, and the callers' try blocks turn that
  // into error 8. The implementation works on this header's buffer and references, so it must be
  // destroyed before them.
  if (!q->impl)
    q->impl = std::make_unique<QueueImpl>(q->layout, q->buffer.get(), q->buffer_size, q->references);
  return q->impl.get();
}

// Runs one operation: clears the error, checks the queue and the key, maps memory
// exhaustion to error 8.
template <typename Fn>
void Run(Queue* q, const QueueKey* key, Fn fn) {
  ClearError();
  // A null queue posts error 7.
  if (!q) return Post(ErrorCode::kMemoryCorrupted);
  try {
    if (key) {
      // Check against the layout before anything is made.
      const int32_t n = q->layout->EntryCount();
      for (int i = 0; i < key->count(); ++i)
        if (std::abs(int64_t(key->field(i))) > n) return Post(ErrorCode::kInvalidFieldTypeDescriptor);
    }
    Post(fn(*Impl(q)));
  } catch (const std::bad_alloc&) {
    Post(ErrorCode::kInsufficientMemory);
  }
}

}  // namespace

Queue* QueueNew(const uint8_t* layout) {
  try {
    auto decoded = core::CachedLayout(layout);
    if (!decoded || !decoded->ok()) return nullptr;
    auto q = std::make_unique<Queue>();
    const LayoutEntry& root = *decoded->Entry(0);
    q->buffer_size = uint32_t(root.TotalSize());
    // A zero-size layout still gets a one-byte buffer, so QueueBuffer never returns null for a
    // real queue; the () zero-fills it.
    q->buffer.reset(new uint8_t[q->buffer_size ? q->buffer_size : 1]());
    q->layout = std::move(decoded);
    q->references = OwnedReferences(*q->layout);
    // The reference list is taken first because clearing the record works through the decoded
    // layout and must not meet uninitialised strings.
    ClearRecord(*q->layout, q->buffer.get(), 0);
    return q.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The buffer holds its own strings, like any variable: they go with it.
void QueueDispose(Queue* queue) {
  if (!queue) return;
  // The implementation goes first: freeing its entries reads the reference list, and the buffer's
  // own strings are released only after that.
  queue->impl.reset();
  ReleaseReferences(queue->references, queue->buffer.get());
  delete queue;
}

uint8_t* QueueBuffer(Queue* queue) { return queue ? queue->buffer.get() : nullptr; }
uint32_t QueueBufferSize(const Queue* queue) { return queue ? queue->buffer_size : 0; }

void QueueClear(Queue* queue, int fill) {
  if (!queue) return;
  try {
    ClearRecord(*queue->layout, queue->buffer.get(), fill);
  } catch (const std::bad_alloc&) {
    PostError(ErrorCode::kInsufficientMemory);
  }
}

void QueueAdd(Queue* queue) {
  Run(queue, nullptr, [](QueueImpl& q) { return q.Add(nullptr); });
}

void QueueAddByKey(Queue* queue, const QueueKey& key) {
  Run(queue, &key, [&](QueueImpl& q) { return q.Add(&key); });
}

void QueueGet(Queue* queue, int32_t position) {
  Run(queue, nullptr, [&](QueueImpl& q) { return q.Get(position); });
}

void QueueGetByKey(Queue* queue, const QueueKey& key) {
  Run(queue, &key, [&](QueueImpl& q) { return q.GetByKey(key); });
}

void QueuePut(Queue* queue) {
  Run(queue, nullptr, [](QueueImpl& q) { return q.Put(nullptr); });
}

void QueuePutByKey(Queue* queue, const QueueKey& key) {
  Run(queue, &key, [&](QueueImpl& q) { return q.Put(&key); });
}

void QueueDelete(Queue* queue) {
  Run(queue, nullptr, [](QueueImpl& q) { return q.Delete(); });
}

void QueueSort(Queue* queue, const QueueKey& key) {
  Run(queue, &key, [&](QueueImpl& q) { return q.Sort(key); });
}

void QueueFree(Queue* queue) {
  if (!queue) return;
  // No error is posted for a null queue here, unlike the other operations.
  ClearError();
  try {
    Impl(queue)->Free();
  } catch (const std::bad_alloc&) {
    PostError(ErrorCode::kInsufficientMemory);
  }
}

int32_t QueueRecords(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(ErrorCode::kMemoryCorrupted);
    return 0;
  }
  // Without an implementation nothing was ever added, so 0 is answered without making one.
  return queue->impl ? queue->impl->Records() : 0;
}

int32_t QueuePointer(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(ErrorCode::kMemoryCorrupted);
    return 0;
  }
  return queue->impl ? queue->impl->Pointer() : 0;
}

int32_t QueuePosition(Queue* queue) {
  int32_t position = 0;
  // If Run fails before the operation runs (no queue or no memory), the result stays 0.
  Run(queue, nullptr, [&](QueueImpl& q) { return q.Position(position); });
  return position;
}

std::shared_ptr<const DecodedLayout> QueueLayout(const Queue* queue) {
  return queue ? queue->layout : nullptr;
}

uint32_t QueueChanges(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(ErrorCode::kMemoryCorrupted);
    return 0;
  }
  try {
    // Unlike Records and Pointer, this makes the implementation if needed, so the count is never
    // read from an absent one.
    return Impl(queue)->Changes();
  } catch (const std::bad_alloc&) {
    Post(ErrorCode::kInsufficientMemory);
    return 0;
  }
}

size_t QueueStorageBytes(const Queue* queue) {
  // Diagnostics only: the error code is neither cleared nor set.
  return queue && queue->impl ? queue->impl->StorageBytes() : 0;
}

int QueueIndexedOrders(const Queue* queue) {
  return queue && queue->impl ? queue->impl->IndexedOrders() : 0;
}

}  // namespace tsl::core
