// Random sequences of queue operations against a plain reference model: orders as
// vectors of record ids, searched linearly or with the standard algorithms, sorted by a
// merge written from its steps. Every answer and error code must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/layout_builder.h"

namespace tsl::core {
namespace {

// LONG A, BYTE B, LONG ID (the model's identities are separate), STRING(8) T, and in
// half the runs a text filler that makes the record large enough to be stored compressed.
struct MRec {
  int32_t a = 0;
  uint8_t b = 0;
  int32_t id = 0;
  // The text defaults to eight blanks, so a record built with only A and B filled in still carries
  // blank-padded text.
  char t[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};
// Seventeen packed bytes. sizeof(MRec) is larger because of alignment, so records are laid out
// byte by byte through Bytes.
constexpr uint32_t kFieldBytes = 4 + 1 + 4 + 8;
constexpr uint32_t kFillSize = 140;

// The collation texts compare by: character codes, or (in half the runs) a case-blind one
// under which different bytes weigh the same.
struct Collation {
  // The table is indexed by the unsigned byte. The case-blind table maps a-z onto A-Z, so "ab" and
  // "AB" weigh the same.
  uint8_t weight[256];
  explicit Collation(bool case_blind) {
    for (int c = 0; c < 256; ++c)
      weight[c] = uint8_t(case_blind && c >= 'a' && c <= 'z' ? c - 32 : c);
  }
};

using Key = std::vector<int32_t>;

// A key of field numbers, with negatives meaning descending order. An empty key means the order
// keeps insertion sequence. When sorted is false, seq may be out of key order until EnsureSorted
// runs.
struct MOrder {
  Key key;
  bool sorted = false;
  // Record ids in this order's sequence.
  std::vector<int> seq;
};

class Model {
 public:
  std::map<int, MRec> recs;
  // Touch moves an order to the front. MakePending, once 16 orders exist, takes the last order
  // that is not current.
  std::vector<std::unique_ptr<MOrder>> orders;  // most recently used first
  MOrder* cur = nullptr;
  int reused = 0;  // orders given a new key because all 16 were taken
  // A key that was named but matched no order, waiting for MakePending to give it one.
  std::optional<Key> pending;
  int cur_entry = 0;  // 0: none
  MRec buf;
  const uint8_t* weight;

  explicit Model(const uint8_t* weights) : weight(weights) { Reset(); }
  void Reset() {
    recs.clear();
    orders.clear();
    orders.push_back(std::make_unique<MOrder>());
    cur = orders[0].get();
    pending.reset();
    cur_entry = 0;
  }

  // Id 0 stands for the buffer, so Cmp(id, 0, key) compares a stored record with the buffer.
  const MRec& Rec(int id) const { return id == 0 ? buf : recs.at(id); }
  static int Field(const MRec& r, int f) { return f == 1 ? r.a : f == 2 ? r.b : r.id; }
  // The first key field that differs decides the result, and a negative field flips it. For
  // example, with key {-1}, A values of 3 and 5 give -1, flipped to 1, so 3 sorts after 5. Field 4
  // is the text, compared weight by weight over all eight bytes.
  int Cmp(int x, int y, const Key& key) const {
    const MRec &rx = Rec(x), &ry = Rec(y);
    for (int32_t f : key) {
      int r;
      if (std::abs(f) == 4) {
        r = 0;
        for (int i = 0; i < 8 && r == 0; ++i) {
          int wa = weight[uint8_t(rx.t[i])], wb = weight[uint8_t(ry.t[i])];
          r = wa < wb ? -1 : wa > wb;
        }
      } else {
        int a = Field(rx, std::abs(f)), b = Field(ry, std::abs(f));
        r = a < b ? -1 : a > b;
      }
      if (r) return f < 0 ? -r : r;
    }
    // Only an empty key falls through to compare whole records.
    if (!key.empty()) return 0;
    // Whole records byte by byte: the model's bytes are the same as the queue's.
    uint8_t bx[kFieldBytes], by[kFieldBytes];
    Bytes(rx, bx);
    Bytes(ry, by);
    int r = std::memcmp(bx, by, kFieldBytes);
    return r < 0 ? -1 : r > 0;
  }
  // These offsets (0, 4, 5, 9) are the queue record's own offsets. set_buffer also uses this
  // function to fill the queue buffer.
  static void Bytes(const MRec& r, uint8_t* out) {
    std::memcpy(out, &r.a, 4);
    out[4] = r.b;
    std::memcpy(out + 5, &r.id, 4);
    std::memcpy(out + 9, r.t, 8);
  }

  // Up to nine entries are insertion-sorted, each placed after the last entry not greater than it,
  // so equal keys keep their sequence. Longer input is split so that the left half gets (n-1)/2+1
  // entries; ten entries give m=4, so five go left and five go right.
  std::vector<int> Sorted(std::vector<int> v, const Key& key) const {
    if (v.size() <= 9) {
      std::vector<int> out;
      for (int x : v) {
        size_t at = std::upper_bound(out.begin(), out.end(), x,
                                     [&](int val, int e) { return Cmp(e, val, key) > 0; }) -
                    out.begin();
        out.insert(out.begin() + long(at), x);
      }
      return out;
    }
    size_t m = (v.size() - 1) / 2;
    std::vector<int> left = Sorted({v.begin(), v.begin() + long(m) + 1}, key);
    std::vector<int> right = Sorted({v.begin() + long(m) + 1, v.end()}, key);
    std::vector<int> out;
    size_t l = 0, r = 0;
    while (l < left.size() && Cmp(left[l], right[0], key) <= 0) out.push_back(left[l++]);
    if (l == left.size()) {
      out.insert(out.end(), right.begin(), right.end());
      return out;
    }
    // The halves alternate. A right entry, known to be smaller, is emitted, followed by right
    // entries not greater than the held left entry, so ties with the held entry go before it. Then
    // the left side does the same against the held right entry. This is not a plain stable merge,
    // so GetByKey's first-equal entry depends on mirroring it exactly.
    for (;;) {
      out.push_back(right[r++]);
      while (r < right.size() && Cmp(right[r], left[l], key) <= 0) out.push_back(right[r++]);
      if (r == right.size()) {
        out.insert(out.end(), left.begin() + long(l), left.end());
        return out;
      }
      out.push_back(left[l++]);
      while (l < left.size() && Cmp(left[l], right[r], key) <= 0) out.push_back(left[l++]);
      if (l == left.size()) {
        out.insert(out.end(), right.begin() + long(r), right.end());
        return out;
      }
    }
  }

  // Unkeyed orders are never sorted and never marked sorted.
  void Sort(MOrder& o) {
    if (o.key.empty()) return;
    o.seq = Sorted(o.seq, o.key);
    o.sorted = true;
  }
  void EnsureSorted(MOrder& o) {
    if (!o.sorted && !o.key.empty()) Sort(o);
  }
  // An unkeyed order is never found by key.
  MOrder* Find(const Key& key) {
    for (auto& o : orders)
      if (!o->key.empty() && o->key == key) return o.get();
    return nullptr;
  }
  void Touch(MOrder* o) {
    for (size_t i = 0; i < orders.size(); ++i)
      if (orders[i].get() == o) {
        auto keep = std::move(orders[i]);
        orders.erase(orders.begin() + long(i));
        orders.insert(orders.begin(), std::move(keep));
        return;
      }
  }
  // A missing key is left pending and null is returned, so every caller follows with MakePending.
  MOrder* Name(const Key& key) {
    MOrder* o = Find(key);
    if (o)
      Touch(o);
    else
      pending = key;
    return o;
  }
  enum Maker { kAdd, kSort, kOther };
  // A sort onto an unkeyed current order, or an add to an empty current order, takes the current
  // order itself. Otherwise a new order is made as a copy of the current sequence while fewer than
  // 16 exist. With 16, the least recently used order other than the current one is re-keyed and
  // counted in reused.
  MOrder* MakePending(Maker maker) {
    if (!pending) return nullptr;
    MOrder* chosen = nullptr;
    if ((maker == kSort && cur->key.empty()) || (maker == kAdd && cur->seq.empty())) {
      chosen = cur;
    } else if (orders.size() < 16) {
      orders.push_back(std::make_unique<MOrder>());
      chosen = orders.back().get();
      chosen->seq = cur->seq;
    } else {
      for (auto it = orders.rbegin(); it != orders.rend(); ++it)
        if (it->get() != cur) {
          chosen = it->get();
          break;
        }
      ++reused;
    }
    chosen->key = *pending;
    chosen->sorted = false;
    pending.reset();
    Sort(*chosen);
    Touch(chosen);
    return chosen;
  }
  // Returns the index after the last entry that is not greater than id, so a new entry goes after
  // its equals.
  size_t UpperBy(const std::vector<int>& seq, int id, const Key& key) const {
    return std::upper_bound(seq.begin(), seq.end(), id,
                            [&](int val, int e) { return Cmp(e, val, key) > 0; }) - seq.begin();
  }
  // An unkeyed order appends. A keyed one is sorted first so that the binary search is valid.
  size_t InsertionPoint(MOrder& o, int id) {
    if (o.key.empty()) return o.seq.size();
    EnsureSorted(o);
    return UpperBy(o.seq, id, o.key);
  }
  // Linear search. It returns the size if the id is absent.
  static size_t Index(const MOrder& o, int id) {
    return std::find(o.seq.begin(), o.seq.end(), id) - o.seq.begin();
  }

  // A plain add appends to the current order. An add by key places the entry at that key's upper
  // bound within the current order, and marks the current order unsorted if the current order has
  // a different key. Every other order receives the id at its own insertion point, including a
  // copy just made by MakePending.
  int Add(const Key* key, int id) {
    MOrder* ko = key ? Name(*key) : nullptr;
    MOrder* made = MakePending(kAdd);
    if (key && !ko) ko = made;
    recs[id] = buf;
    for (auto& o : orders)
      if (o.get() != cur) o->seq.insert(o->seq.begin() + long(InsertionPoint(*o, id)), id);
    size_t at;
    if (!key) {
      at = cur->seq.size();
      // Appending after a greater last entry breaks the current order's sort.
      if (cur->sorted && !cur->seq.empty() && Cmp(cur->seq.back(), id, cur->key) > 0) cur->sorted = false;
    } else {
      if (ko == cur) EnsureSorted(*cur);
      at = UpperBy(cur->seq, id, ko->key);
      if (ko != cur) cur->sorted = false;
    }
    cur->seq.insert(cur->seq.begin() + long(at), id);
    cur_entry = id;
    // An add by key has already touched its order through Name or MakePending.
    if (!key) Touch(cur);
    return 0;
  }
  // The order is touched even when the get fails. Position 0 clears the current entry. An
  // out-of-range position keeps both the current entry and the buffer. Positions are 1-based.
  int Get(int32_t pos) {
    Touch(cur);
    if (pos == 0) {
      cur_entry = 0;
      return 30;
    }
    if (pos < 0 || size_t(pos) > cur->seq.size()) return 30;
    cur_entry = cur->seq[size_t(pos - 1)];
    buf = recs[cur_entry];
    return 0;
  }
  int GetByKey(const Key& key) {
    // An empty key fails without touching the current entry.
    if (key.empty()) return 30;
    MOrder* o = Name(key);
    if (!o) {
      // With nothing to sort, no order is made and the current entry is cleared.
      if (cur->seq.empty()) {
        cur_entry = 0;
        return 30;
      }
      o = MakePending(kOther);
    }
    EnsureSorted(*o);
    // A miss clears the current entry but leaves the buffer as it was.
    for (int id : o->seq)  // the first equal entry, by a linear scan of the sorted order
      if (Cmp(id, 0, o->key) == 0) {
        cur_entry = id;
        buf = recs[id];
        return 0;
      }
    cur_entry = 0;
    return 30;
  }
  // Without a current entry the put fails with 30. For each keyed order, the stored entry is
  // compared with the buffer. Where they differ, the entry is taken out, recs is updated, and the
  // entry is reinserted at the order's insertion point using the new value. A plain put leaves the
  // entry in place in the current order and only marks it unsorted. A put by key moves the entry
  // in the current order to the upper bound of the named key.
  int Put(const Key* key) {
    if (!cur_entry) return 30;
    MOrder* ko = nullptr;
    if (key) {
      ko = Name(*key);
      MOrder* made = MakePending(kOther);
      if (!ko) ko = made;
    } else {
      Touch(cur);
    }
    const int id = cur_entry;
    std::vector<MOrder*> moved;
    for (auto& o : orders) {
      // Unkeyed orders follow sequence, so new values never move an entry in them.
      if (o->key.empty()) continue;
      bool changed = Cmp(id, 0, o->key) != 0;  // the entry against the buffer
      if (!changed) continue;
      if (o.get() == cur && !key) {
        o->sorted = false;
        continue;
      }
      o->seq.erase(o->seq.begin() + long(Index(*o, id)));
      moved.push_back(o.get());
    }
    bool cur_moved = std::find(moved.begin(), moved.end(), cur) != moved.end();
    if (key && !cur_moved) cur->seq.erase(cur->seq.begin() + long(Index(*cur, id)));
    recs[id] = buf;
    for (MOrder* o : moved)
      if (o != cur) o->seq.insert(o->seq.begin() + long(InsertionPoint(*o, id)), id);
    if (key) {
      cur->seq.insert(cur->seq.begin() + long(UpperBy(cur->seq, id, ko->key)), id);
      if (ko != cur) cur->sorted = false;
    }
    return 0;
  }
  int Delete() {
    if (!cur_entry) return 30;
    // The entry is removed from every order, and the cleared current entry makes a following put
    // or delete fail with 30.
    for (auto& o : orders) o->seq.erase(o->seq.begin() + long(Index(*o, cur_entry)));
    recs.erase(cur_entry);
    cur_entry = 0;
    return 0;
  }
  // An empty key is a no-op that returns 0. When the current order changes, a previous unkeyed
  // order is dropped and a previous keyed one is sorted.
  int SortBy(const Key& key) {
    if (key.empty()) return 0;
    MOrder* o = Name(key);
    if (!o) o = MakePending(kSort);
    EnsureSorted(*o);
    MOrder* prev = cur;
    if (o != prev) {
      cur = o;
      if (prev->key.empty()) {
        for (size_t i = 0; i < orders.size(); ++i)
          if (orders[i].get() == prev) orders.erase(orders.begin() + long(i));
      } else {
        EnsureSorted(*prev);
      }
    }
    return 0;
  }
  // 1-based position of the current entry in the current order, or 0 if there is none.
  int32_t Pointer() const {
    return cur_entry ? int32_t(Index(*cur, cur_entry) + 1) : 0;
  }
  // A sorted current order uses a binary search for the first entry equal to the buffer. An
  // unsorted one is scanned linearly. On a miss the sorted case reports the buffer's insertion
  // point, the unsorted case reports size+1, and both return 30.
  int Position(int32_t& pos) {
    if (cur->sorted) {
      size_t i = std::lower_bound(cur->seq.begin(), cur->seq.end(), 0,
                                  [&](int e, int val) { return Cmp(e, val, cur->key) < 0; }) -
                 cur->seq.begin();
      pos = int32_t(i + 1);
      return i < cur->seq.size() && Cmp(cur->seq[i], 0, cur->key) == 0 ? 0 : 30;
    }
    for (size_t i = 0; i < cur->seq.size(); ++i)
      if (Cmp(cur->seq[i], 0, cur->key) == 0) {
        pos = int32_t(i + 1);
        return 0;
      }
    pos = int32_t(cur->seq.size() + 1);
    return 30;
  }
};

class QueueModelTest : public ::testing::TestWithParam<int> {};

// Seeds vary the record size (odd: large records, stored compressed) and the collation
// (seeds 3, 4, 7, 8: case-blind).
TEST_P(QueueModelTest, RandomOperationsAgreeWithTheModel) {
  const bool large = GetParam() % 2 == 1;
  // Seeds 3, 4, 7 and 8 give 1 here. For example, (3-1)/2%2 = 1 while (5-1)/2%2 = 0.
  const bool case_blind = (GetParam() - 1) / 2 % 2 == 1;
  static const Collation kByCode(false), kCaseBlind(true);
  const Collation& collation = case_blind ? kCaseBlind : kByCode;
  const TextLocale& standard = DefaultTextLocale();
  // Only the collation weights are replaced, so the queue compares texts with the same table the
  // model uses.
  const TextLocale locale{standard.upper, standard.lower, collation.weight, nullptr};
  ScopedHook<&SetTextLocale> tables(&locale);

  LayoutBuilder b;
  b.Add(TypeCode::kLong, "A")
      .Add(TypeCode::kByte, "B")
      .Add(TypeCode::kLong, "ID")
      .Add(TypeCode::kString, "T", FieldShape().Size(8));
  // The model never sees the filler. set_buffer blanks it on every write.
  if (large) b.Add(TypeCode::kString, "FILL", FieldShape().Size(kFillSize));
  std::vector<uint8_t> layout = b.Build();
  const uint32_t record_size = kFieldBytes + (large ? kFillSize : 0);
  Queue* q = QueueNew(layout.data());
  // A buffer size of exactly 17 or 157 bytes confirms that the fields are packed at the offsets
  // Bytes uses.
  ASSERT_EQ(QueueBufferSize(q), record_size);
  Model m(collation.weight);
  std::mt19937 rng{static_cast<uint32_t>(GetParam())};
  // Keys {2} (one byte), {1}, {-1}, {3} and {4, 1, 3, -2} (17 bytes) may gain lookup
  // indexes under the collation by character code. More keys than the 16 orders a queue
  // remembers, so the least recently used order is given a new key again and again.
  const Key keys[] = {{1},    {-1},   {2},     {1, 2},  {2, -1},     {3},           {-3, 1},
                      {4},    {-4, 1}, {1, 4}, {2, -4, 3}, {4, 1, 3, -2}, {-2},       {3, 1},
                      {-1, 2}, {2, 3}, {4, -1}, {-3},   {1, -3, 2}, {-4, -2}};
  // Texts that differ only in case, or only after the first bytes.
  static const char* const kTexts[] = {"ab      ", "AB      ", "abcdeaxx", "abcdebxx", "ABCDEAXX", "b       "};
  // n is always at least 3 here, so the modulo never divides by zero.
  auto pick = [&](unsigned n) { return unsigned(rng() % n); };
  auto set_buffer = [&](MRec r) {
    m.buf = r;
    uint8_t* p = QueueBuffer(q);
    Model::Bytes(r, p);
    std::memset(p + kFieldBytes, ' ', record_size - kFieldBytes);
  };
  auto read_buffer = [&] {
    MRec r;
    const uint8_t* p = QueueBuffer(q);
    std::memcpy(&r.a, p, 4);
    r.b = p[4];
    std::memcpy(&r.id, p + 5, 4);
    std::memcpy(r.t, p + 9, 8);
    return r;
  };
  // Ids start at 1 because 0 means the buffer or no entry.
  int next_id = 1;
  int indexed = 0;  // the most orders seen with a lookup index at once
  for (int step = 0; step < 3000; ++step) {
    const unsigned op = pick(100);
    int want = 0;
    std::string what;
    // A takes 5 values and B takes 4, so ties are frequent and the tie rules of sort, insert and
    // search are exercised.
    MRec r{int32_t(pick(5)), uint8_t(pick(4)), 0};
    std::memcpy(r.t, kTexts[pick(6)], 8);
    const Key& key = keys[pick(std::size(keys))];
    // Keys have at most four fields, so the fifth slot is always the terminating zero.
    int32_t list[5] = {0, 0, 0, 0, 0};  // a key as a zero-ended list
    for (size_t i = 0; i < key.size(); ++i) list[i] = key[i];
    const QueueKey qkey(list);
    if (op < 25) {
      what = "add";
      r.id = next_id;
      set_buffer(r);
      want = m.Add(nullptr, next_id++);
      QueueAdd(q);
    } else if (op < 35) {
      what = "add by key";
      r.id = next_id;
      set_buffer(r);
      want = m.Add(&key, next_id++);
      QueueAddByKey(q, qkey);
    } else if (op < 50) {
      what = "get";
      // Positions run from -1 to size+1, covering the negative, zero and past-the-end failures.
      int32_t pos = int32_t(pick(unsigned(m.cur->seq.size()) + 3)) - 1;
      want = m.Get(pos);
      QueueGet(q, pos);
    } else if (op < 62) {
      what = "get by key";
      // The id may name a deleted record or none at all, giving misses on keys that include ID.
      r.id = int32_t(pick(unsigned(next_id)));  // keys with the ID find (or miss) single entries
      set_buffer(r);
      want = m.GetByKey(key);
      QueueGetByKey(q, qkey);
    } else if (op < 72) {
      what = "put";
      MRec now = r;
      // The buffer keeps the model's current id, so the put rewrites values but never the
      // identity.
      now.id = m.buf.id;
      set_buffer(now);
      want = m.Put(nullptr);
      QueuePut(q);
    } else if (op < 77) {
      what = "put by key";
      MRec now = r;
      now.id = m.buf.id;
      set_buffer(now);
      want = m.Put(&key);
      QueuePutByKey(q, qkey);
    } else if (op < 84) {
      what = "delete";
      want = m.Delete();
      QueueDelete(q);
    } else if (op < 93) {
      what = "sort";
      want = m.SortBy(key);
      QueueSort(q, qkey);
    } else if (op < 97) {
      what = "position";
      set_buffer(r);
      int32_t pos = 0;
      want = m.Position(pos);
      EXPECT_EQ(QueuePosition(q), pos) << step;
    } else if (op < 98) {
      // Rare, so that queues grow long enough for lookup indexes.
      if (pick(5) != 0) continue;
      what = "free";
      m.Reset();
      QueueFree(q);
    } else {
      what = "read all";
      // Walking every position checks the whole current order's sequence against the model.
      for (int32_t i = 1; i <= int32_t(m.cur->seq.size()); ++i) {
        m.Get(i);
        QueueGet(q, i);
        ASSERT_EQ(read_buffer().id, m.buf.id) << step << " at " << i;
      }
      continue;
    }
    ASSERT_EQ(GetErrorCode(), want) << step << " " << what;
    ASSERT_EQ(QueueRecords(q), int32_t(m.cur->seq.size())) << step << " " << what;
    ASSERT_EQ(QueuePointer(q), m.Pointer()) << step << " " << what;
    MRec got = read_buffer();
    ASSERT_EQ(got.id, m.buf.id) << step << " " << what;
    ASSERT_EQ(got.a, m.buf.a) << step << " " << what;
    ASSERT_EQ(std::string(got.t, 8), std::string(m.buf.t, 8)) << step << " " << what;
    // Records the largest number of orders that held lookup indexes at the same time.
    indexed = std::max(indexed, QueueIndexedOrders(q));
  }
  // The runs were long enough for lookup indexes (under the case-blind collation only the
  // integer keys have them; a text key's index there would find "AB" no more for "ab").
  EXPECT_GT(indexed, 0);
  // Proves that least-recently-used replacement of orders happened.
  EXPECT_GT(m.reused, 0);
  QueueDispose(q);
}

// Eight seeds cover each combination of record size and collation twice.
INSTANTIATE_TEST_SUITE_P(Seeds, QueueModelTest, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace tsl::core
