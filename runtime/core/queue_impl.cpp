// The queue's operations on its entries and orders: adding, getting, putting, deleting,
// sorting, positions, and the upkeep of codes and lookup indexes. Portable.
#include "runtime/core/queue_impl.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/queue_sort.h"
#include "runtime/core/text_locale.h"

namespace tsl::core::queue_internal {

int EntryCompare::Records(const Slot& a, const Slot& b) const {
  // Equal codes: the fields the code holds whole are equal already.
  size_t from = 0;
  if (use_codes && order->coded_fields > 0) {
    from = order->coded_fields;
    if (order->coded_text) {
      const TextLocale& locale = CurrentTextLocale();
      const uint8_t* weights = locale.collation ? locale.collation : DefaultTextLocale().collation;
      if (locale.compare || weights != order->weights) from = 0;
    }
    if (from == order->fields.size()) return 0;
  }
  return queue->CompareRecords(queue->View(a.e, 0, order->extent),
                               queue->View(b.e, 1, order->extent), *order, from);
}

namespace {

uint32_t InitialChanges() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  uint64_t hundredths = uint64_t(duration_cast<milliseconds>(now).count() / 10) % 8640000u;
  return uint32_t(hundredths * 25781083u);
}

}  // namespace

QueueImpl::QueueImpl(std::shared_ptr<const DecodedLayout> layout, uint8_t* buffer, uint32_t size,
                     std::span<const RecordReference> references)
    : m_layout(std::move(layout)),
      m_buffer(buffer),
      m_size(size),
      m_large(size >= kCompressThreshold),
      m_changes(InitialChanges()),
      m_refs(references),
      m_pool(size) {
  if (m_large) m_tails = TextTailPlan(*m_layout);
  if (!m_refs.empty()) m_record.resize(size);
  m_scratch[0].resize(size);
  m_scratch[1].resize(size);
  m_orders.push_back(MakeOrder(QueueKey{}));
  m_current = m_orders.front().get();
  m_probe_large = LargeEntry{m_buffer, size, false};
  m_probe = m_large ? reinterpret_cast<Entry*>(&m_probe_large) : reinterpret_cast<Entry*>(m_buffer);
}

QueueImpl::~QueueImpl() { FreeAllEntries(); }

void QueueImpl::FreeAllEntries() {
  // Every order holds every entry.
  if (m_current && (m_large || !m_refs.empty()))
    for (const Slot& s : m_current->seq) FreeEntry(s.e);
  m_pool.Reset();
  m_entries = 0;
  m_storage = 0;
}

int QueueImpl::CompareRecords(const uint8_t* a, const uint8_t* b, const Order& order,
                              size_t from) const {
  if (order.fields.empty()) return CompareWhole(a, b);
  for (size_t i = from; i < order.fields.size(); ++i) {
    const KeyField& f = order.fields[i];
    for (uint32_t k = 0; k < f.elements; ++k) {
      const size_t at = f.offset + size_t(k) * f.size;
      int r = f.compare(a + at, b + at, f);
      if (r) return f.descending ? -r : r;
    }
  }
  return 0;
}

// Whole records byte by byte, except that references compare by what they refer to (two
// copies of a record hold different duplicates of the same strings).
int QueueImpl::CompareWhole(const uint8_t* a, const uint8_t* b) const {
  uint32_t at = 0;
  for (const RecordReference& ref : m_refs) {
    int r = std::memcmp(a + at, b + at, ref.offset - at);
    if (r) return r < 0 ? -1 : 1;
    at = ref.offset + ReferenceSize(ref.type);
    r = CompareStoredValues(ref.type, ReferenceSize(ref.type), 0, a + ref.offset, b + ref.offset);
    if (r) return r < 0 ? -1 : 1;
  }
  int r = std::memcmp(a + at, b + at, m_size - at);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

const uint8_t* QueueImpl::View(const Entry* e, int slot, uint32_t extent) const {
  if (!m_large) return reinterpret_cast<const uint8_t*>(e);
  const LargeEntry* l = Large(e);
  if (!l->coded) return l->data;
  std::vector<uint8_t>& out = m_scratch[slot];
  RunLengthDecode(std::span<const uint8_t>(l->data, l->stored),
                  std::span<uint8_t>(out.data(), std::min<size_t>(extent, m_size)));
  return out.data();
}

std::unique_ptr<Order> QueueImpl::MakeOrder(const QueueKey& key) const {
  auto order = std::make_unique<Order>();
  order->key = key;
  order->extent = m_size;
  if (key.count() == 0) return order;
  uint32_t extent = 0;
  for (int i = 0; i < key.count(); ++i) {
    const int32_t field = key.field(i);
    const LayoutEntry& e = *m_layout->Entry(std::abs(field));
    KeyField f{uint32_t(e.offset), uint32_t(e.size), e.Elements(), e.places, e.type, field < 0,
               CompareFor(e.type)};
    // A reference that holds plain bytes (declared over another field, or too small for this
    // build's reference) is compared as bytes, never followed.
    if (IsReferenceType(e.type) && !OwnsReference(e)) f.compare = CompareBytes;
    order->fields.push_back(f);
    extent = std::max<uint32_t>(extent, uint32_t(e.offset + e.TotalSize()));
  }
  order->extent = extent;
  PlanCode(*order);
  order->indexable = Indexable(*order);
  return order;
}

bool QueueImpl::OwnsReference(const LayoutEntry& e) const {
  return std::any_of(m_refs.begin(), m_refs.end(), [&](const RecordReference& r) {
    return r.offset == uint32_t(e.offset) && r.type == e.type;
  });
}

Order* QueueImpl::FindOrder(const QueueKey& key) {
  for (auto& o : m_orders)
    if (o->key.count() > 0 && o->key == key) return o.get();
  return nullptr;
}

void QueueImpl::Touch(Order* order) {
  auto it = std::find_if(m_orders.begin(), m_orders.end(),
                         [&](const std::unique_ptr<Order>& o) { return o.get() == order; });
  if (it != m_orders.end()) std::rotate(m_orders.begin(), it, it + 1);
}

// An existing order for the key moves to the front; otherwise the key waits as the pending
// key until an operation makes its order.
Order* QueueImpl::NameKey(const QueueKey& key) {
  Order* o = FindOrder(key);
  if (o) {
    Touch(o);
    return o;
  }
  m_pending = key;
  return nullptr;
}

void QueueImpl::SortOrder(Order& order) {
  if (!order.fields.empty()) {
    EntryCompare cmp{this, &order};
    order.index.reset();
    SortSequence(order.seq, cmp, m_sort_scratch);
    order.sorted = true;
  }
}

// A binary search on an order that no longer counts as sorted would give a wrong answer,
// so such an order is sorted again before it is searched or inserted into by key.
void QueueImpl::EnsureSorted(Order& order) {
  if (!order.sorted && !order.fields.empty()) SortOrder(order);
}

Order* QueueImpl::MakePendingOrder(Maker maker) {
  if (!m_pending) return nullptr;
  const QueueKey key = *m_pending;
  Order* chosen = nullptr;
  if (maker == Maker::kSort && m_current->key.count() == 0) {
    chosen = m_current;
  } else if (maker == Maker::kAdd && m_current->seq.empty()) {
    chosen = m_current;
  }
  std::unique_ptr<Order> made = MakeOrder(key);
  if (chosen) {
    made->seq.swap(chosen->seq);
    *chosen = std::move(*made);
  } else if (m_orders.size() < size_t(kMaxQueueOrders)) {
    made->seq = m_current->seq;  // the current order's sequence
    chosen = made.get();
    m_orders.push_back(std::move(made));
  } else {
    // Reuse the least recently used order that is not the current one; it keeps its own
    // sequence (every order holds all entries) and loses its old key.
    for (auto it = m_orders.rbegin(); it != m_orders.rend(); ++it)
      if (it->get() != m_current) {
        chosen = it->get();
        break;
      }
    made->seq.swap(chosen->seq);
    *chosen = std::move(*made);
  }
  m_pending.reset();
  for (Slot& slot : chosen->seq) slot = MakeSlot(*chosen, slot.e);
  SortOrder(*chosen);
  Touch(chosen);
  if (chosen == m_current) m_current_index = -1;
  return chosen;
}

size_t QueueImpl::InsertionPoint(Order& order, const Slot& slot) {
  if (order.fields.empty()) return order.seq.size();
  EnsureSorted(order);
  ++order.uses;
  EntryCompare cmp{this, &order};
  return UpperBound(order.seq.data(), 0, order.seq.size(), slot, cmp);
}

// Whether equal keys are equal bytes, and the key is short enough for a direct table or
// hash or long enough that a binary search costs many comparisons.
bool QueueImpl::Indexable(const Order& order) const {
  if (order.fields.empty()) return false;
  uint64_t bytes = 0;
  for (const KeyField& f : order.fields) {
    switch (TypeCode(f.type)) {
      case TypeCode::kByte:
      case TypeCode::kShort:
      case TypeCode::kUshort:
      case TypeCode::kDate:
      case TypeCode::kTime:
      case TypeCode::kLong:
      case TypeCode::kUlong: break;
      case TypeCode::kString:
      case TypeCode::kGroup:
      case TypeCode::kAny:
      case TypeCode::kSized: {
        const TextLocale& locale = CurrentTextLocale();
        if (locale.compare) return false;
        const uint8_t* w = locale.collation ? locale.collation : DefaultTextLocale().collation;
        bool seen[256] = {};
        for (int c = 0; c < 256; ++c) {
          if (seen[w[c]]) return false;  // two characters weigh the same
          seen[w[c]] = true;
        }
        break;
      }
      default: return false;
    }
    bytes += uint64_t(f.size) * f.elements;
  }
  return (order.fields.size() == 1 && bytes < 5) || bytes > 16;
}

// The key's hash, field by field: h = field hash XOR (h rotated right by one bit). A
// one-byte key is its own slot of the direct table.
uint32_t QueueImpl::KeyHash(const Order& order, const uint8_t* record) const {
  if (order.fields.size() == 1 && order.fields[0].size * order.fields[0].elements == 1)
    return record[order.fields[0].offset];
  uint32_t h = 0;
  for (const KeyField& f : order.fields)
    h = HashBytes(record + f.offset, size_t(f.size) * f.elements) ^ ((h >> 1) | (h << 31));
  return h;
}

size_t QueueImpl::LocateKey(const Order& order, const uint8_t* record, uint32_t hash) const {
  return order.index->Locate(hash, [&](Entry* e) {
    return CompareRecords(View(e, 0, order.extent), record, order) == 0;
  });
}

// Indexes the first entry of every run of equal keys of a sorted order. Without memory
// the order simply goes without.
void QueueImpl::BuildIndex(Order& order) {
  const bool direct = order.fields.size() == 1 && order.fields[0].size * order.fields[0].elements == 1;
  try {
    order.index = std::make_unique<LookupIndex>(direct);
    EntryCompare cmp{this, &order};
    for (size_t i = 0; i < order.seq.size(); ++i) {
      if (i > 0 && cmp(order.seq[i - 1], order.seq[i]) == 0) continue;
      const uint8_t* record = View(order.seq[i].e, 0, order.extent);
      const uint32_t hash = KeyHash(order, record);
      order.index->Set(order.index->Locate(hash, [](Entry*) { return false; }), hash, order.seq[i].e);
    }
  } catch (const std::bad_alloc&) {
    order.index.reset();
  }
}

// Keeps the index right after the entry at i arrived (present) or before it leaves: the
// index holds the first of each run of equal entries.
void QueueImpl::NoteFirstEqual(Order& order, size_t i, bool present) {
  if (!order.index) return;
  EntryCompare cmp{this, &order};
  if (i > 0 && cmp(order.seq[i - 1], order.seq[i]) == 0) return;  // not the first of its run
  Entry* first = order.seq[i].e;
  if (!present) {
    const bool next_equal = i + 1 < order.seq.size() && cmp(order.seq[i + 1], order.seq[i]) == 0;
    first = next_equal ? order.seq[i + 1].e : nullptr;
  }
  try {
    // Scratch record 1: LocateKey decodes the entries it meets into scratch record 0.
    const uint8_t* record = View(order.seq[i].e, 1, order.extent);
    const uint32_t hash = KeyHash(order, record);
    const size_t at = LocateKey(order, record, hash);
    if (first)
      order.index->Set(at, hash, first);
    else
      order.index->Remove(at);
  } catch (const std::bad_alloc&) {
    order.index.reset();
  }
}

void QueueImpl::InsertAt(Order& order, size_t at, const Slot& slot) {
  order.seq.insert(order.seq.begin() + ptrdiff_t(at), slot);
  NoteFirstEqual(order, at, true);
}

void QueueImpl::EraseAt(Order& order, size_t i) {
  NoteFirstEqual(order, i, false);
  order.seq.erase(order.seq.begin() + ptrdiff_t(i));
}

// The index of an entry in an order (the order's size when absent). A sorted order is
// searched among the entries equal to it; the scan covers what the tolerance of real
// keys may have placed elsewhere.
size_t QueueImpl::IndexOf(Order& order, Entry* e) {
  if (order.sorted) {
    EntryCompare cmp{this, &order};
    const Slot probe = MakeSlot(order, e);
    size_t i = LowerBound(order.seq.data(), 0, order.seq.size(), probe, cmp);
    for (; i < order.seq.size(); ++i) {
      if (order.seq[i].e == e) return i;
      if (cmp(order.seq[i], probe) != 0) break;
    }
  }
  auto it = std::find_if(order.seq.begin(), order.seq.end(), [&](const Slot& s) { return s.e == e; });
  return size_t(it - order.seq.begin());
}

// Takes the memory an operation may need before it changes anything, so that running out
// of memory leaves the queue as it was.
void QueueImpl::ReserveAll(size_t extra) {
  const size_t n = m_current->seq.size() + extra;
  bool sorts = false;  // an order may be sorted again on the way
  for (auto& o : m_orders) {
    if (o->seq.capacity() < n) o->seq.reserve(std::max(n, 2 * o->seq.capacity()));
    sorts = sorts || (!o->sorted && !o->fields.empty());
  }
  if (sorts) ReserveSortScratch(n);
}

// The record to store for the buffer: the buffer itself, or, when records own references,
// a copy holding duplicates of them (in m_record, owned by the caller from here on). Throws
// std::bad_alloc with nothing duplicated when memory runs out.
const uint8_t* QueueImpl::OwnedCopyOfBuffer() {
  if (m_refs.empty()) return m_buffer;
  std::memcpy(m_record.data(), m_buffer, m_size);
  if (!DuplicateReferences(m_refs, m_record.data())) throw std::bad_alloc();
  return m_record.data();
}

// The stored form of a large record: the tidied buffer coded when that saves enough, else
// a plain copy, with duplicates of the references the record owns. Throws std::bad_alloc
// with nothing held when memory runs out.
void QueueImpl::PrepareStore(std::unique_ptr<uint8_t[]>& blob, uint32_t& size, bool& coded) {
  m_tails.Apply(m_buffer);
  const uint8_t* from = OwnedCopyOfBuffer();
  try {
    RunLengthEncode(std::span<const uint8_t>(from, m_size), m_coded);
    coded = m_coded.size() + kMinimumSaving <= m_size;
    size = coded ? uint32_t(m_coded.size()) : m_size;
    blob.reset(new uint8_t[size]);
    std::memcpy(blob.get(), coded ? m_coded.data() : from, size);
  } catch (const std::bad_alloc&) {
    if (!m_refs.empty()) ReleaseReferences(m_refs, m_record.data());
    throw;
  }
}

Entry* QueueImpl::NewEntry() {
  Entry* e;
  if (!m_large) {
    void* block = m_pool.Take();
    try {
      std::memcpy(block, OwnedCopyOfBuffer(), m_size);
    } catch (const std::bad_alloc&) {
      m_pool.Give(block);
      throw;
    }
    e = static_cast<Entry*>(block);
    m_storage += m_pool.block_size();
  } else {
    auto large = std::make_unique<LargeEntry>();
    std::unique_ptr<uint8_t[]> blob;
    PrepareStore(blob, large->stored, large->coded);
    large->data = blob.release();
    m_storage += sizeof(LargeEntry) + large->stored;
    e = reinterpret_cast<Entry*>(large.release());
  }
  ++m_entries;
  return e;
}

// Frees an entry and the strings its references hold.
void QueueImpl::FreeEntry(Entry* e) {
  --m_entries;
  if (!m_large) {
    if (!m_refs.empty()) ReleaseReferences(m_refs, reinterpret_cast<uint8_t*>(e));
    m_storage -= m_pool.block_size();
    m_pool.Give(e);
    return;
  }
  LargeEntry* large = Large(e);
  if (!m_refs.empty()) {
    // A coded record's references are read from its decoded copy.
    const uint8_t* record = View(e, 0, m_size);
    ReleaseReferences(m_refs, const_cast<uint8_t*>(record));
  }
  m_storage -= sizeof(LargeEntry) + large->stored;
  delete[] large->data;
  delete large;
}

// Copies an entry into the buffer. When records own references the buffer receives
// duplicates and frees the ones it held; running out of memory for them throws
// std::bad_alloc with the buffer unchanged.
void QueueImpl::CopyOut(const Entry* e) {
  uint8_t* to = m_refs.empty() ? m_buffer : m_record.data();
  if (!m_large || !Large(e)->coded) {
    std::memcpy(to, View(e, 0, m_size), m_size);
  } else {
    const LargeEntry* large = Large(e);
    size_t n = RunLengthDecode(std::span<const uint8_t>(large->data, large->stored),
                               std::span<uint8_t>(to, m_size));
    if (n < m_size) std::memset(to + n, 0, m_size - n);
  }
  if (m_refs.empty()) return;
  if (!DuplicateReferences(m_refs, m_record.data())) throw std::bad_alloc();
  ReleaseReferences(m_refs, m_buffer);
  std::memcpy(m_buffer, m_record.data(), m_size);
}

size_t QueueImpl::StorageBytes() const { return m_storage; }

Status QueueImpl::Add(const QueueKey* key) {
  Order* key_order = nullptr;
  if (key) key_order = NameKey(*key);
  Order* made = MakePendingOrder(Maker::kAdd);
  if (key && !key_order) key_order = made;
  ReserveAll(1);
  Entry* e = NewEntry();
  for (auto& o : m_orders) {
    if (o.get() == m_current) continue;
    const Slot slot = MakeSlot(*o, e);
    InsertAt(*o, InsertionPoint(*o, slot), slot);
  }
  Order& cur = *m_current;
  const Slot slot = MakeSlot(cur, e);
  size_t at;
  if (!key) {
    at = cur.seq.size();
    if (cur.sorted && !cur.seq.empty()) {
      EntryCompare cmp{this, &cur};
      if (cmp(cur.seq.back(), slot) > 0) Unsort(cur);
    }
  } else {
    // The key's insertion point, in an order that may be sorted by something else (whose
    // slots then carry no codes of that key).
    if (key_order == m_current) EnsureSorted(cur);
    const Order& by = key_order ? *key_order : cur;
    EntryCompare cmp{this, &by, &by == &cur};
    at = UpperBound(cur.seq.data(), 0, cur.seq.size(), &by == &cur ? slot : Slot{e, 0}, cmp);
    if (key_order != m_current) Unsort(cur);
  }
  InsertAt(cur, at, slot);
  m_current_entry = e;
  m_current_index = int64_t(at);
  if (!key) Touch(m_current);
  ++m_changes;
  return Status();
}

Status QueueImpl::Get(int32_t position) {
  Touch(m_current);
  if (position == 0) {
    m_current_entry = nullptr;
    m_current_index = -1;
    return ErrorCode::kEntryNotFound;
  }
  if (position < 0 || size_t(position) > m_current->seq.size()) return ErrorCode::kEntryNotFound;
  Entry* e = m_current->seq[size_t(position - 1)].e;
  CopyOut(e);
  m_current_entry = e;
  m_current_index = position - 1;
  return Status();
}

Status QueueImpl::GetByKey(const QueueKey& key) {
  if (key.count() == 0) return ErrorCode::kEntryNotFound;
  Order* o = NameKey(key);
  if (!o) {
    if (m_current->seq.empty()) {
      m_current_entry = nullptr;
      m_current_index = -1;
      return ErrorCode::kEntryNotFound;  // the key stays pending
    }
    o = MakePendingOrder(Maker::kOther);
  }
  EnsureSorted(*o);
  ++o->uses;
  if (!o->index && o->indexable && o->uses > kIndexUses && o->seq.size() > kIndexEntries)
    BuildIndex(*o);
  if (o->index) {
    Entry* e = o->index->At(LocateKey(*o, m_buffer, KeyHash(*o, m_buffer)));
    if (e) CopyOut(e);
    m_current_entry = e;
    m_current_index = -1;  // Pointer finds it when asked
    return e ? Status() : Status(ErrorCode::kEntryNotFound);
  }
  EntryCompare cmp{this, o};
  const Slot probe = MakeSlot(*o, m_probe);
  size_t i = LowerBound(o->seq.data(), 0, o->seq.size(), probe, cmp);
  if (i == o->seq.size() || cmp(o->seq[i], probe) != 0) {
    m_current_entry = nullptr;
    m_current_index = -1;
    return ErrorCode::kEntryNotFound;
  }
  CopyOut(o->seq[i].e);
  m_current_entry = o->seq[i].e;
  m_current_index = o == m_current ? int64_t(i) : -1;
  return Status();
}

Status QueueImpl::Put(const QueueKey* key) {
  if (!m_current_entry) return ErrorCode::kEntryNotFound;
  Order* key_order = nullptr;
  if (key) {
    key_order = NameKey(*key);
    Order* made = MakePendingOrder(Maker::kOther);
    if (!key_order) key_order = made;
  } else {
    Touch(m_current);
  }
  Entry* e = m_current_entry;
  ReserveAll(0);
  // Old contents, for finding which orders' key fields changed.
  std::vector<uint8_t> old_record(m_size);
  std::memcpy(old_record.data(), View(e, 0, m_size), m_size);
  std::vector<Order*> moved;
  moved.reserve(m_orders.size());
  // The new stored form, made last of what may run out of memory: from here on it holds
  // the duplicates of the buffer's references.
  std::unique_ptr<uint8_t[]> blob;
  uint32_t size = 0;
  bool coded = false;
  const uint8_t* record = nullptr;
  if (m_large)
    PrepareStore(blob, size, coded);
  else
    record = OwnedCopyOfBuffer();

  // Take the entry out of every order whose key fields changed, while it still holds its
  // old contents (so sorted orders find it by binary search).
  bool stays_changed = false;
  for (auto& o : m_orders) {
    if (o->fields.empty()) continue;
    bool changed = CompareRecords(old_record.data(), m_buffer, *o) != 0;
    if (!changed) continue;
    if (o.get() == m_current && !key) {
      Unsort(*o);  // the entry keeps its position in the current order
      stays_changed = true;
      continue;
    }
    EraseAt(*o, IndexOf(*o, e));
    moved.push_back(o.get());
  }
  // The current order under a key: the entry moves to the key's insertion point.
  bool move_current = key && std::find(moved.begin(), moved.end(), m_current) == moved.end();
  size_t current_at = 0;
  if (move_current) {
    current_at = IndexOf(*m_current, e);
    EraseAt(*m_current, current_at);
  }

  // Store the new contents; the strings the old ones referred to are freed.
  if (!m_refs.empty()) ReleaseReferences(m_refs, old_record.data());
  if (!m_large) {
    std::memcpy(reinterpret_cast<uint8_t*>(e), record, m_size);
  } else {
    LargeEntry* large = Large(e);
    m_storage -= large->stored;
    delete[] large->data;
    large->data = blob.release();
    large->stored = size;
    large->coded = coded;
    m_storage += large->stored;
  }

  if (stays_changed) {
    // Its key changed in place: the slot's code follows.
    size_t i = m_current_index >= 0 && size_t(m_current_index) < m_current->seq.size() &&
                       m_current->seq[size_t(m_current_index)].e == e
                   ? size_t(m_current_index)
                   : IndexOfEntry(*m_current, e);
    if (i < m_current->seq.size()) m_current->seq[i] = MakeSlot(*m_current, e);
  }
  for (Order* o : moved) {
    if (o == m_current) continue;
    const Slot slot = MakeSlot(*o, e);
    InsertAt(*o, InsertionPoint(*o, slot), slot);
  }
  if (key && (move_current || std::find(moved.begin(), moved.end(), m_current) != moved.end())) {
    Order& cur = *m_current;
    const Order& by = *key_order;
    const bool same = &by == &cur;
    EntryCompare cmp{this, &by, same};
    const Slot slot = MakeSlot(cur, e);
    size_t at = UpperBound(cur.seq.data(), 0, cur.seq.size(), same ? slot : Slot{e, 0}, cmp);
    InsertAt(cur, at, slot);
    if (key_order != m_current) Unsort(cur);
    m_current_index = int64_t(at);
  }
  ++m_changes;
  return Status();
}

Status QueueImpl::Delete() {
  if (!m_current_entry) return ErrorCode::kEntryNotFound;
  Entry* e = m_current_entry;
  for (auto& o : m_orders) {
    size_t i = IndexOf(*o, e);
    if (i < o->seq.size()) EraseAt(*o, i);
  }
  FreeEntry(e);
  m_current_entry = nullptr;
  m_current_index = -1;
  ++m_changes;
  return Status();
}

void QueueImpl::DropOrder(Order* order) {
  auto it = std::find_if(m_orders.begin(), m_orders.end(),
                         [&](const std::unique_ptr<Order>& o) { return o.get() == order; });
  if (it != m_orders.end()) m_orders.erase(it);
}

Status QueueImpl::Sort(const QueueKey& key) {
  if (key.count() == 0) return Status();
  // The sorting below needs its scratch array: taken first, so that running out of memory
  // changes nothing, and given back at the end (it is half the entries' count of slots).
  const Order* existing = FindOrder(key);
  if (!existing || !existing->sorted || (!m_current->fields.empty() && !m_current->sorted))
    ReserveSortScratch(m_current->seq.size());
  Order* o = NameKey(key);
  if (!o) o = MakePendingOrder(Maker::kSort);
  EnsureSorted(*o);
  Order* previous = m_current;
  if (o != previous) {
    m_current = o;
    if (previous->key.count() == 0)
      DropOrder(previous);
    else
      EnsureSorted(*previous);
  }
  m_current_index = -1;
  ++m_changes;
  std::vector<Slot>().swap(m_sort_scratch);
  return Status();
}

void QueueImpl::Free() {
  std::unique_ptr<Order> arrival = MakeOrder(QueueKey{});
  arrival->seq.reserve(1);
  FreeAllEntries();
  m_orders.clear();
  m_orders.push_back(std::move(arrival));
  m_current = m_orders.front().get();
  m_pending.reset();
  m_current_entry = nullptr;
  m_current_index = -1;
  ++m_changes;
}

int32_t QueueImpl::Pointer() {
  if (!m_current_entry) return 0;
  if (m_current_index < 0) m_current_index = int64_t(IndexOf(*m_current, m_current_entry));
  return int32_t(m_current_index + 1);
}

Status QueueImpl::Position(int32_t& position) {
  Order& cur = *m_current;
  EntryCompare cmp{this, &cur};
  const Slot probe = MakeSlot(cur, m_probe);
  if (cur.sorted) {
    size_t i = LowerBound(cur.seq.data(), 0, cur.seq.size(), probe, cmp);
    position = int32_t(i + 1);
    if (i < cur.seq.size() && cmp(cur.seq[i], probe) == 0) return Status();
    return ErrorCode::kEntryNotFound;
  }
  // Not sorted by its key (or an arrival order): scan for the first equal entry; without
  // one the buffer would be appended.
  for (size_t i = 0; i < cur.seq.size(); ++i) {
    if (cmp(cur.seq[i], probe) == 0) {
      position = int32_t(i + 1);
      return Status();
    }
  }
  position = int32_t(cur.seq.size() + 1);
  return ErrorCode::kEntryNotFound;
}

}  // namespace tsl::core::queue_internal
