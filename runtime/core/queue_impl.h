// The queue itself: its entries, every sort order over them, and the operations on both
// that return a Status (30 when an entry is not found) and post nothing. Portable; private to the queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runtime/core/queue.h"
#include "runtime/core/queue_keys.h"
#include "runtime/core/queue_pool.h"
#include "runtime/core/queue_storage.h"
#include "runtime/core/result.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/record_walk.h"

namespace tsl::core::queue_internal {

// A large record: in a block of its own, coded or not.
struct LargeEntry {
  uint8_t* data;
  uint32_t stored;  // bytes at data
  bool coded;
};

class QueueImpl;

// Compares two entries by an order's key; coded entries are decoded into scratch records
// as far as the key reaches. `use_codes` only when both slots carry this order's codes.
struct EntryCompare {
  const QueueImpl* queue;
  const Order* order;
  bool use_codes = true;
  int operator()(const Slot& a, const Slot& b) const {
    if (use_codes && a.code != b.code) return a.code < b.code ? -1 : 1;
    return Records(a, b);
  }
  // Kept out of line so that the comparison of codes stays small enough to inline.
  [[gnu::noinline]] int Records(const Slot& a, const Slot& b) const;
};

class QueueImpl {
 public:
  QueueImpl(std::shared_ptr<const DecodedLayout> layout, uint8_t* buffer, uint32_t size,
            std::span<const RecordReference> references);
  ~QueueImpl();

  Status Add(const QueueKey* key);
  Status Get(int32_t position);
  Status GetByKey(const QueueKey& key);
  Status Put(const QueueKey* key);
  Status Delete();
  Status Sort(const QueueKey& key);
  void Free();
  int32_t Records() const { return int32_t(m_current->seq.size()); }
  int32_t Pointer();
  Status Position(int32_t& position);
  uint32_t Changes() const { return m_changes; }
  size_t StorageBytes() const;
  int IndexedOrders() const {
    int n = 0;
    for (const auto& o : m_orders) n += o->index != nullptr;
    return n;
  }

  // Compares by the order's key fields from the field `from` on.
  int CompareRecords(const uint8_t* a, const uint8_t* b, const Order& order, size_t from = 0) const;
  const uint8_t* View(const Entry* e, int slot, uint32_t extent) const;
  Slot MakeSlot(const Order& order, Entry* e) const {
    return Slot{e, order.code_parts.empty() ? 0 : FieldCode(order, View(e, 0, order.extent))};
  }

 private:
  static LargeEntry* Large(Entry* e) { return reinterpret_cast<LargeEntry*>(e); }
  static const LargeEntry* Large(const Entry* e) { return reinterpret_cast<const LargeEntry*>(e); }
  Entry* NewEntry();
  void FreeEntry(Entry* e);
  void FreeAllEntries();
  const uint8_t* OwnedCopyOfBuffer();
  void PrepareStore(std::unique_ptr<uint8_t[]>& blob, uint32_t& size, bool& coded);
  void CopyOut(const Entry* e);
  int CompareWhole(const uint8_t* a, const uint8_t* b) const;
  bool OwnsReference(const LayoutEntry& e) const;

  std::unique_ptr<Order> MakeOrder(const QueueKey& key) const;
  Order* FindOrder(const QueueKey& key);
  void Touch(Order* order);
  Order* NameKey(const QueueKey& key);
  enum class Maker { kAdd, kSort, kOther };
  Order* MakePendingOrder(Maker maker);
  void SortOrder(Order& order);
  void EnsureSorted(Order& order);
  size_t InsertionPoint(Order& order, const Slot& slot);
  void InsertAt(Order& order, size_t at, const Slot& slot);
  void EraseAt(Order& order, size_t i);
  static void Unsort(Order& order) {
    order.sorted = false;
    order.index.reset();
  }
  bool Indexable(const Order& order) const;
  uint32_t KeyHash(const Order& order, const uint8_t* record) const;
  size_t LocateKey(const Order& order, const uint8_t* record, uint32_t hash) const;
  void BuildIndex(Order& order);
  void NoteFirstEqual(Order& order, size_t i, bool present);
  size_t IndexOf(Order& order, Entry* e);
  static size_t IndexOfEntry(const Order& order, const Entry* e) {
    auto it = std::find_if(order.seq.begin(), order.seq.end(), [&](const Slot& s) { return s.e == e; });
    return size_t(it - order.seq.begin());
  }
  void DropOrder(Order* order);
  void ReserveAll(size_t extra);
  void ReserveSortScratch(size_t n) {
    if (m_sort_scratch.size() < n / 2 + 1) m_sort_scratch.resize(n / 2 + 1);
  }

  std::shared_ptr<const DecodedLayout> m_layout;
  uint8_t* m_buffer;
  uint32_t m_size;
  bool m_large;
  TextTailPlan m_tails;

  std::vector<std::unique_ptr<Order>> m_orders;  // most recently used first
  Order* m_current = nullptr;
  std::optional<QueueKey> m_pending;
  Entry* m_current_entry = nullptr;
  int64_t m_current_index = -1;  // in m_current; -1 when not yet known
  uint32_t m_changes;

  // The references the records own: entries hold duplicates of their own, which the
  // buffer's receive on a get; none in most layouts.
  std::span<const RecordReference> m_refs;
  std::vector<uint8_t> m_record;  // the buffer with duplicated references, when there are any

  LargeEntry m_probe_large{};
  Entry* m_probe;  // the record buffer or a search key, as an entry for comparisons
  mutable std::vector<uint8_t> m_scratch[2];
  std::vector<uint8_t> m_coded;
  std::vector<Slot> m_sort_scratch;
  BlockPool m_pool;  // small entries
  size_t m_entries = 0;
  size_t m_storage = 0;
};
}  // namespace tsl::core::queue_internal
