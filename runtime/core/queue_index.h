// The lookup index of a sorted queue order: from a key value straight to the first entry
// with that value. Portable; private to the queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsl::core::queue_internal {

// One stored record, known by an opaque handle: for records below the compression
// threshold the handle is the address of the record itself (a block of the queue's pool,
// nothing else in it); for larger ones it is the address of a LargeEntry.
struct Entry;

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

}  // namespace tsl::core::queue_internal
