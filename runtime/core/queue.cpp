// Queues: entries, sort orders with their keys, and the queue operations. Portable.
#include "runtime/core/queue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue_sort.h"
#include "runtime/core/queue_storage.h"
#include "runtime/core/real_equality.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/record_walk.h"

namespace tsl::core {

QueueKey::QueueKey(const int32_t* fields) {
  if (!fields) return;
  for (int i = 0; fields[i] != 0 && m_count < kMaxQueueKeyFields; ++i) Append(fields[i]);
}

QueueKey::QueueKey(std::initializer_list<int32_t> fields) {
  for (int32_t f : fields) {
    if (f == 0 || m_count == kMaxQueueKeyFields) break;
    Append(f);
  }
}

void QueueKey::Append(int32_t field) { m_fields[m_count++] = field; }

bool QueueKey::operator==(const QueueKey& other) const {
  return m_count == other.m_count && std::equal(m_fields, m_fields + m_count, other.m_fields);
}

namespace {

enum class Status { kOk = 0, kNoQueue = 7, kNoMemory = 8, kNotFound = 30, kBadField = 75 };

// One stored record, known by an opaque handle: for records below the compression
// threshold the handle is the address of the record itself (a block of the queue's pool,
// nothing else in it); for larger ones it is the address of a LargeEntry.
struct Entry;

// A large record: in a block of its own, coded or not.
struct LargeEntry {
  uint8_t* data;
  uint32_t stored;  // bytes at data
  bool coded;
};

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

struct KeyField;
using FieldCompare = int (*)(const uint8_t* a, const uint8_t* b, const KeyField& f);

struct KeyField {
  uint32_t offset;
  uint32_t size;
  uint32_t elements;
  int32_t places;
  uint8_t type;
  bool descending;
  FieldCompare compare;  // one element
};

int CompareByte(const uint8_t* a, const uint8_t* b, const KeyField&) { return Sign(*a, *b); }
int CompareShort(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(Load<int16_t>(a), Load<int16_t>(b));
}
int CompareUshort(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(Load<uint16_t>(a), Load<uint16_t>(b));
}
int CompareLong(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(Load<int32_t>(a), Load<int32_t>(b));
}
// ULONG values of 2^31 and above are large numbers, not negative ones.
int CompareUlong(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(Load<uint32_t>(a), Load<uint32_t>(b));
}
int CompareSreal(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return CompareReals(double(Load<float>(a)), double(Load<float>(b)));
}
int CompareReal(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return CompareReals(Load<double>(a), Load<double>(b));
}
int CompareBytes(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  int r = std::memcmp(a, b, f.size);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
// Texts by the locale's collation, as their value objects compare them, read within their
// fields.
int Clamp(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }
int CompareFixedText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  // The same bytes weigh the same under any collation.
  if (std::memcmp(a, b, f.size) == 0 && !CurrentTextLocale().compare) return 0;
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a), f.size,
                                   reinterpret_cast<const char*>(b), f.size));
}
size_t ZeroTextLength(const uint8_t* p, uint32_t size) {
  const void* zero = std::memchr(p, 0, size);
  return zero ? size_t(static_cast<const uint8_t*>(zero) - p) : size;
}
int CompareZeroText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a), ZeroTextLength(a, f.size),
                                   reinterpret_cast<const char*>(b), ZeroTextLength(b, f.size)));
}
int CompareCountedText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  if (f.size == 0) return 0;
  const size_t la = std::min<size_t>(a[0], f.size - 1), lb = std::min<size_t>(b[0], f.size - 1);
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a + 1), la,
                                   reinterpret_cast<const char*>(b + 1), lb));
}
// Decimals and the rest compare through their value objects.
int CompareValues(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  return CompareStoredValues(f.type, f.size, uint8_t(f.places), a, b);
}

bool IsReferenceType(uint8_t type) {
  return type == uint8_t(TypeCode::kOleString) || type == uint8_t(TypeCode::kOleVariant);
}

FieldCompare CompareFor(uint8_t type) {
  switch (TypeCode(type)) {
    case TypeCode::kByte: return CompareByte;
    case TypeCode::kShort: return CompareShort;
    case TypeCode::kUshort: return CompareUshort;
    case TypeCode::kDate:
    case TypeCode::kTime:
    case TypeCode::kLong: return CompareLong;
    case TypeCode::kUlong: return CompareUlong;
    case TypeCode::kSreal: return CompareSreal;
    case TypeCode::kReal: return CompareReal;
    case TypeCode::kString:
    case TypeCode::kGroup:
    case TypeCode::kAny:
    case TypeCode::kSized: return CompareFixedText;
    case TypeCode::kCstring: return CompareZeroText;
    case TypeCode::kPstring: return CompareCountedText;
    default: return IsValueType(type) ? CompareValues : CompareBytes;
  }
}

// An entry in an order, with the leading part of its key packed into a number whose order
// is the key's order: comparing two codes decides most comparisons in sorts and searches
// without touching the entries' records, which lie scattered in memory.
struct Slot {
  Entry* e;
  uint64_t code;
};

// One key field's share of a code: an integer field's whole value, or the collation
// weights of a text field's first bytes. Codes that differ order their entries exactly as
// the key does; equal codes leave the decision to the records.
struct CodePart {
  enum class Form : uint8_t { kByte, kShort, kUshort, kLong, kUlong, kText };
  uint32_t offset;
  uint8_t width;  // bits
  uint8_t shift;  // of the part within the code
  Form form;
  bool descending;
};

struct Order {
  QueueKey key;
  std::vector<KeyField> fields;
  uint32_t extent = 0;  // bytes of a record the key reads
  bool sorted = false;  // sorted by its key; an order without key fields never is
  std::vector<CodePart> code_parts;      // none: the codes are all 0
  const uint8_t* weights = nullptr;      // the collation the text parts were packed with
  // The leading key fields the code holds whole: two entries with equal codes are equal in
  // these fields (for a text field, while the collation is still `weights`).
  size_t coded_fields = 0;
  bool coded_text = false;  // one of them is a text field
  std::vector<Slot> seq;
  uint32_t uses = 0;        // searches and insertions by the key
  bool indexable = false;   // the key may have a lookup index (see LookupIndex)
  std::unique_ptr<class LookupIndex> index;
};

// A lookup index of a sorted order: from a key value to the first entry of the order with
// that value, so that a lookup needs no binary search. Only for keys whose equality is
// byte equality (integers, and texts under a collation that gives every character its own
// weight); a one-byte key uses a direct table, any other key a hash table with linear
// probing. The order stays the authority: the index is dropped whenever the order stops
// counting as sorted, and when memory for it runs out.
class LookupIndex {
 public:
  struct Slot {
    Entry* e;
    uint32_t hash;
  };
  explicit LookupIndex(bool direct) : m_direct(direct) {
    m_slots.assign(direct ? 256 : 64, Slot{nullptr, 0});
  }

  // The slot for `hash` holding an entry for which same(entry) holds, or the empty slot
  // where such an entry would go.
  template <typename Same>
  size_t Locate(uint32_t hash, Same same) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = m_direct ? hash : Spread(hash) & mask;
    while (m_slots[i].e && !(m_slots[i].hash == hash && same(m_slots[i].e))) i = (i + 1) & mask;
    return i;
  }
  Entry* At(size_t i) const { return m_slots[i].e; }
  // Stores an entry in the slot Locate gave (replacing one with the same key). May throw
  // std::bad_alloc; the index is then no longer valid.
  void Set(size_t i, uint32_t hash, Entry* e) {
    if (!m_slots[i].e) {
      if (!m_direct && 2 * (m_count + 1) > m_slots.size()) {
        Grow();
        i = Locate(hash, [](Entry*) { return false; });
      }
      ++m_count;
    }
    m_slots[i] = Slot{e, hash};
  }
  // Empties a slot Locate gave, closing the gap so that later probes still find theirs.
  void Remove(size_t i) {
    if (!m_slots[i].e) return;
    --m_count;
    m_slots[i] = Slot{nullptr, 0};
    if (m_direct) return;
    const size_t mask = m_slots.size() - 1;
    size_t hole = i;
    for (size_t j = (i + 1) & mask; m_slots[j].e; j = (j + 1) & mask) {
      const size_t home = Spread(m_slots[j].hash) & mask;
      // Move the entry back into the hole unless its home lies cyclically in (hole, j].
      const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      m_slots[hole] = m_slots[j];
      m_slots[j] = Slot{nullptr, 0};
      hole = j;
    }
  }

 private:
  static size_t Spread(uint32_t h) { return size_t(h * 0x9E3779B1u) ^ (h >> 16); }
  void Grow() {
    std::vector<Slot> old(m_slots.size() * 2, Slot{nullptr, 0});
    old.swap(m_slots);  // m_slots is now the larger table
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
      if (!s.e) continue;
      size_t i = Spread(s.hash) & mask;
      while (m_slots[i].e) i = (i + 1) & mask;
      m_slots[i] = s;
    }
  }

  bool m_direct;
  size_t m_count = 0;
  std::vector<Slot> m_slots;
};

// The index is worth its upkeep for orders used this often in queues this long.
constexpr uint32_t kIndexUses = 64;
constexpr size_t kIndexEntries = 32;

uint64_t FieldCode(const Order& order, const uint8_t* record) {
  uint64_t code = 0;
  for (const CodePart& part : order.code_parts) {
    const uint8_t* p = record + part.offset;
    uint64_t v = 0;
    switch (part.form) {
      case CodePart::Form::kByte: v = *p; break;
      case CodePart::Form::kShort: v = uint64_t(int64_t(Load<int16_t>(p)) + 0x8000); break;
      case CodePart::Form::kUshort: v = Load<uint16_t>(p); break;
      case CodePart::Form::kLong: v = uint64_t(int64_t(Load<int32_t>(p)) + 0x80000000ll); break;
      case CodePart::Form::kUlong: v = Load<uint32_t>(p); break;
      case CodePart::Form::kText:
        for (int i = 0; i < part.width / 8; ++i) v = (v << 8) | order.weights[p[i]];
        break;
    }
    if (part.descending) v = ~v & (~uint64_t(0) >> (64 - part.width));
    code |= v << part.shift;
  }
  return code;
}

// Packs as much of the key as fits in 64 bits: integer fields whole, then at most the first
// bytes of one fixed-length text field when texts compare by plain collation weights (a
// locale comparison function gives no such prefix order).
void PlanCode(Order& order) {
  int used = 0;
  for (const KeyField& f : order.fields) {
    if (f.elements != 1) return;
    CodePart part{f.offset, 0, 0, CodePart::Form::kByte, f.descending};
    bool whole = true;
    switch (TypeCode(f.type)) {
      case TypeCode::kByte: part.width = 8; break;
      case TypeCode::kShort: part.form = CodePart::Form::kShort; part.width = 16; break;
      case TypeCode::kUshort: part.form = CodePart::Form::kUshort; part.width = 16; break;
      case TypeCode::kDate:
      case TypeCode::kTime:
      case TypeCode::kLong: part.form = CodePart::Form::kLong; part.width = 32; break;
      case TypeCode::kUlong: part.form = CodePart::Form::kUlong; part.width = 32; break;
      case TypeCode::kString:
      case TypeCode::kGroup:
      case TypeCode::kAny:
      case TypeCode::kSized: {
        const TextLocale& locale = CurrentTextLocale();
        if (locale.compare) return;
        order.weights = locale.collation ? locale.collation : DefaultTextLocale().collation;
        const uint32_t bytes = std::min<uint32_t>(f.size, uint32_t(64 - used) / 8);
        if (bytes == 0) return;
        part.form = CodePart::Form::kText;
        part.width = uint8_t(bytes * 8);
        whole = bytes == f.size;
        break;
      }
      default: return;
    }
    if (used + part.width > 64) return;
    used += part.width;
    part.shift = uint8_t(64 - used);
    order.code_parts.push_back(part);
    if (!whole) return;
    ++order.coded_fields;
    if (part.form == CodePart::Form::kText) order.coded_text = true;
  }
}

// Blocks of one size for the entries of small records, carved from chunks that grow as
// the queue does: one allocation per chunk instead of one per entry, and freeing the whole
// queue frees a handful of chunks. Freed blocks are reused first.
class BlockPool {
 public:
  explicit BlockPool(size_t block) : m_block((std::max(block, sizeof(void*)) + 7) & ~size_t(7)) {}
  // Throws std::bad_alloc with nothing changed when no memory is left.
  void* Take() {
    if (m_free) {
      void* b = m_free;
      m_free = *static_cast<void**>(b);
      return b;
    }
    if (m_used == m_capacity) {
      const size_t count = m_chunks.empty() ? 16 : std::min<size_t>(m_capacity * 2, kMaxChunkBlocks);
      m_chunks.reserve(m_chunks.size() + 1);
      m_chunks.emplace_back(new uint8_t[count * m_block]);
      m_capacity = count;
      m_used = 0;
    }
    return m_chunks.back().get() + m_block * m_used++;
  }
  size_t block_size() const { return m_block; }
  void Give(void* b) {
    *static_cast<void**>(b) = m_free;
    m_free = b;
  }
  void Reset() {
    m_chunks.clear();
    m_free = nullptr;
    m_used = m_capacity = 0;
  }

 private:
  static constexpr size_t kMaxChunkBlocks = 8192;
  size_t m_block;
  std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
  void* m_free = nullptr;
  size_t m_used = 0, m_capacity = 0;  // of the last chunk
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

uint32_t InitialChanges() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  uint64_t hundredths = uint64_t(duration_cast<milliseconds>(now).count() / 10) % 8640000u;
  return uint32_t(hundredths * 25781083u);
}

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
  return Status::kOk;
}

Status QueueImpl::Get(int32_t position) {
  Touch(m_current);
  if (position == 0) {
    m_current_entry = nullptr;
    m_current_index = -1;
    return Status::kNotFound;
  }
  if (position < 0 || size_t(position) > m_current->seq.size()) return Status::kNotFound;
  Entry* e = m_current->seq[size_t(position - 1)].e;
  CopyOut(e);
  m_current_entry = e;
  m_current_index = position - 1;
  return Status::kOk;
}

Status QueueImpl::GetByKey(const QueueKey& key) {
  if (key.count() == 0) return Status::kNotFound;
  Order* o = NameKey(key);
  if (!o) {
    if (m_current->seq.empty()) {
      m_current_entry = nullptr;
      m_current_index = -1;
      return Status::kNotFound;  // the key stays pending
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
    return e ? Status::kOk : Status::kNotFound;
  }
  EntryCompare cmp{this, o};
  const Slot probe = MakeSlot(*o, m_probe);
  size_t i = LowerBound(o->seq.data(), 0, o->seq.size(), probe, cmp);
  if (i == o->seq.size() || cmp(o->seq[i], probe) != 0) {
    m_current_entry = nullptr;
    m_current_index = -1;
    return Status::kNotFound;
  }
  CopyOut(o->seq[i].e);
  m_current_entry = o->seq[i].e;
  m_current_index = o == m_current ? int64_t(i) : -1;
  return Status::kOk;
}

Status QueueImpl::Put(const QueueKey* key) {
  if (!m_current_entry) return Status::kNotFound;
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
  return Status::kOk;
}

Status QueueImpl::Delete() {
  if (!m_current_entry) return Status::kNotFound;
  Entry* e = m_current_entry;
  for (auto& o : m_orders) {
    size_t i = IndexOf(*o, e);
    if (i < o->seq.size()) EraseAt(*o, i);
  }
  FreeEntry(e);
  m_current_entry = nullptr;
  m_current_index = -1;
  ++m_changes;
  return Status::kOk;
}

void QueueImpl::DropOrder(Order* order) {
  auto it = std::find_if(m_orders.begin(), m_orders.end(),
                         [&](const std::unique_ptr<Order>& o) { return o.get() == order; });
  if (it != m_orders.end()) m_orders.erase(it);
}

Status QueueImpl::Sort(const QueueKey& key) {
  if (key.count() == 0) return Status::kOk;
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
  return Status::kOk;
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
    if (i < cur.seq.size() && cmp(cur.seq[i], probe) == 0) return Status::kOk;
    return Status::kNotFound;
  }
  // Not sorted by its key (or an arrival order): scan for the first equal entry; without
  // one the buffer would be appended.
  for (size_t i = 0; i < cur.seq.size(); ++i) {
    if (cmp(cur.seq[i], probe) == 0) {
      position = int32_t(i + 1);
      return Status::kOk;
    }
  }
  position = int32_t(cur.seq.size() + 1);
  return Status::kNotFound;
}

}  // namespace

struct Queue {
  std::shared_ptr<const DecodedLayout> layout;
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t buffer_size = 0;
  // The OLE strings and variants a record owns (the buffer its own, each entry its own).
  std::vector<RecordReference> references;
  std::unique_ptr<QueueImpl> impl;
};

namespace {

void Post(Status status) {
  if (status != Status::kOk) PostError(int(status));
}

// Makes the implementation on first need. False (and error 8) when memory runs out.
QueueImpl* Impl(Queue* q) {
  if (!q->impl)
    q->impl = std::make_unique<QueueImpl>(q->layout, q->buffer.get(), q->buffer_size, q->references);
  return q->impl.get();
}

// Runs one operation: clears the error, checks the queue and the key, maps memory
// exhaustion to error 8.
template <typename Fn>
void Run(Queue* q, const QueueKey* key, Fn fn) {
  ClearError();
  if (!q) return Post(Status::kNoQueue);
  try {
    if (key) {
      // Check against the layout before anything is made.
      const int32_t n = q->layout->EntryCount();
      for (int i = 0; i < key->count(); ++i)
        if (std::abs(int64_t(key->field(i))) > n) return Post(Status::kBadField);
    }
    Post(fn(*Impl(q)));
  } catch (const std::bad_alloc&) {
    Post(Status::kNoMemory);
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
    q->buffer.reset(new uint8_t[q->buffer_size ? q->buffer_size : 1]());
    q->layout = std::move(decoded);
    q->references = OwnedReferences(*q->layout);
    ClearRecord(*q->layout, q->buffer.get(), 0);
    return q.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The buffer holds its own strings, like any variable: they go with it.
void QueueDispose(Queue* queue) {
  if (!queue) return;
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
    PostError(int(Status::kNoMemory));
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
  ClearError();
  try {
    Impl(queue)->Free();
  } catch (const std::bad_alloc&) {
    PostError(int(Status::kNoMemory));
  }
}

int32_t QueueRecords(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(Status::kNoQueue);
    return 0;
  }
  return queue->impl ? queue->impl->Records() : 0;
}

int32_t QueuePointer(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(Status::kNoQueue);
    return 0;
  }
  return queue->impl ? queue->impl->Pointer() : 0;
}

int32_t QueuePosition(Queue* queue) {
  int32_t position = 0;
  Run(queue, nullptr, [&](QueueImpl& q) { return q.Position(position); });
  return position;
}

uint32_t QueueChanges(Queue* queue) {
  ClearError();
  if (!queue) {
    Post(Status::kNoQueue);
    return 0;
  }
  try {
    return Impl(queue)->Changes();
  } catch (const std::bad_alloc&) {
    Post(Status::kNoMemory);
    return 0;
  }
}

size_t QueueStorageBytes(const Queue* queue) {
  return queue && queue->impl ? queue->impl->StorageBytes() : 0;
}

int QueueIndexedOrders(const Queue* queue) {
  return queue && queue->impl ? queue->impl->IndexedOrders() : 0;
}

}  // namespace tsl::core
