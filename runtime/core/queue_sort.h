// The queue's sort and search over a sequence of entries: insertion sort for short ranges,
// a halving merge above that, and first-equal binary search. Portable, header-only.
//
// The merge is not a textbook stable merge: where a run is taken from one half, entries of
// that half that are equal to the held entry of the other half go first. Callers (the
// window resizer among them) depend on the resulting order of equal keys, so it must not be
// replaced by std::stable_sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsl::core {

inline constexpr size_t kInsertionSortLimit = 9;

// Index of the first element of seq[lo, hi) that sorts after x (cmp(element, x) > 0), or hi.
template <typename T, typename Cmp>
size_t UpperBound(const T* seq, size_t lo, size_t hi, const T& x, Cmp& cmp) {
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (cmp(seq[mid], x) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Index of the first element of seq[lo, hi) that does not sort before x (on equality the
// search continues to the left), or hi.
template <typename T, typename Cmp>
size_t LowerBound(const T* seq, size_t lo, size_t hi, const T& x, Cmp& cmp) {
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (cmp(seq[mid], x) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Sorts seq[s..e] (inclusive) with cmp(a, b) -> negative, 0, positive. `scratch` must hold
// at least (e - s + 2) / 2 elements; it is only written.
template <typename T, typename Cmp>
void SortRange(T* seq, size_t s, size_t e, Cmp& cmp, T* scratch) {
  if (e <= s) return;
  if (e - s + 1 <= kInsertionSortLimit) {
    // Each entry goes after the last earlier entry that sorts before or equal to it.
    for (size_t i = s + 1; i <= e; ++i) {
      T x = seq[i];
      size_t at = UpperBound(seq, s, i, x, cmp);
      for (size_t j = i; j > at; --j) seq[j] = seq[j - 1];
      seq[at] = x;
    }
    return;
  }
  const size_t m = s + (e - s) / 2;  // (s + e) / 2 without overflow
  SortRange(seq, s, m, cmp, scratch);
  SortRange(seq, m + 1, e, cmp, scratch);

  // Entries of the left half up to the first one that sorts after the right half's first
  // entry are already in place.
  const size_t p = UpperBound(seq, s, m + 1, seq[m + 1], cmp);
  if (p == m + 1) return;
  const size_t left_count = m + 1 - p;
  for (size_t i = 0; i < left_count; ++i) scratch[i] = seq[p + i];

  size_t li = 0;      // next left entry (in scratch); scratch[li] is the held L
  size_t r = m + 1;   // next right entry
  size_t out = p;     // never overtakes r, so the right half can be read in place
  for (;;) {
    // Output R, then every further right entry that sorts before or equal to L.
    const T& held_left = scratch[li];
    seq[out++] = seq[r++];
    while (r <= e && cmp(seq[r], held_left) <= 0) seq[out++] = seq[r++];
    if (r > e) {
      while (li < left_count) seq[out++] = scratch[li++];
      return;
    }
    // The next right entry sorts after L: output L, then every further left entry that
    // sorts before or equal to that right entry.
    const T held_right = seq[r];
    seq[out++] = scratch[li++];
    while (li < left_count && cmp(scratch[li], held_right) <= 0) seq[out++] = scratch[li++];
    if (li == left_count) return;  // the remaining right entries are in place
  }
}

template <typename T, typename Cmp>
void SortSequence(std::vector<T>& seq, Cmp& cmp, std::vector<T>& scratch) {
  if (seq.size() < 2) return;
  if (scratch.size() < seq.size() / 2 + 1) scratch.resize(seq.size() / 2 + 1);
  SortRange(seq.data(), 0, seq.size() - 1, cmp, scratch.data());
}

}  // namespace tsl::core
