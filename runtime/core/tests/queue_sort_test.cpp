// The queue's sort: insertion sort below ten entries, the halving merge with its tie rule,
// and first-equal search, against a reference written from the merge's steps.
#include "runtime/core/queue_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tsl::core {
namespace {

struct Item {
  int key;
  char tag;
  int id = 0;
};

struct ByKey {
  int calls = 0;
  int operator()(const Item& a, const Item& b) {
    ++calls;
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
  }
};

std::string Tags(const std::vector<Item>& v) {
  std::string s;
  for (const Item& i : v) s += i.tag;
  return s;
}

std::vector<Item> Tagged(std::initializer_list<int> keys) {
  std::vector<Item> v;
  char tag = 'a';
  for (int k : keys) v.push_back({k, tag++});
  return v;
}

// The reference: the same steps, written over fresh vectors with linear scans.
int Cmp(const Item& a, const Item& b) { return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0); }

std::vector<Item> ReferenceSort(std::vector<Item> v) {
  if (v.size() <= 9) {
    std::vector<Item> out;
    for (const Item& x : v) {
      size_t at = out.size();
      while (at > 0 && Cmp(out[at - 1], x) > 0) --at;  // after the last entry <= x
      out.insert(out.begin() + long(at), x);
    }
    return out;
  }
  size_t m = (v.size() - 1) / 2;
  std::vector<Item> left = ReferenceSort({v.begin(), v.begin() + long(m) + 1});
  std::vector<Item> right = ReferenceSort({v.begin() + long(m) + 1, v.end()});
  std::vector<Item> out;
  size_t l = 0, r = 0;
  while (l < left.size() && Cmp(left[l], right[0]) <= 0) out.push_back(left[l++]);
  if (l == left.size()) {
    out.insert(out.end(), right.begin(), right.end());
    return out;
  }
  for (;;) {
    // Step 2: R, then right entries <= L.
    out.push_back(right[r++]);
    while (r < right.size() && Cmp(right[r], left[l]) <= 0) out.push_back(right[r++]);
    if (r == right.size()) {
      out.insert(out.end(), left.begin() + long(l), left.end());
      return out;
    }
    // Step 3: L, then left entries <= R.
    out.push_back(left[l++]);
    while (l < left.size() && Cmp(left[l], right[r]) <= 0) out.push_back(left[l++]);
    if (l == left.size()) {
      out.insert(out.end(), right.begin() + long(r), right.end());
      return out;
    }
  }
}

std::vector<Item> Sorted(std::vector<Item> v) {
  ByKey cmp;
  std::vector<Item> scratch;
  SortSequence(v, cmp, scratch);
  return v;
}

TEST(QueueSort, WorkedOrders) {
  struct Case {
    std::vector<Item> in;
    const char* out;
  } cases[] = {
      {Tagged({3, 1, 2}), "bca"},
      // Within nine entries equal keys keep their sequence.
      {Tagged({1, 2, 1}), "acb"},
      // The merge: a-d stay, f-i and then j (equal to the held e) go before e.
      {Tagged({1, 1, 1, 1, 2, 1, 1, 1, 1, 2}), "abcdfghije"},
      // A left entry equal to the held right entry goes before it.
      {Tagged({2, 2, 2, 2, 3, 1, 1, 1, 1, 3}), "fghiabcdej"},
      {Tagged({}), ""},
      {Tagged({5}), "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tags(Sorted(c.in)), c.out);
    EXPECT_EQ(Tags(ReferenceSort(c.in)), c.out);
  }
}

TEST(QueueSort, MatchesReferenceOnRandomInput) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    size_t n = rng() % 300;
    int range = 1 + int(rng() % 12);
    std::vector<Item> v;
    // Each item carries its position, so the whole permutation is checked.
    for (size_t i = 0; i < n; ++i) v.push_back({int(rng() % unsigned(range)), 'x', int(i)});
    std::vector<Item> got = Sorted(v), want = ReferenceSort(v);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(got[i].key, want[i].key) << round << " at " << i;
      ASSERT_EQ(got[i].id, want[i].id) << round << " at " << i;
    }
    for (size_t i = 1; i < n; ++i) ASSERT_LE(got[i - 1].key, got[i].key);
  }
}

TEST(QueueSort, FirstEqualAndInsertionPoint) {
  std::vector<Item> v = Tagged({1, 3, 3, 3, 7});
  ByKey cmp;
  struct Case {
    int key;
    size_t lower, upper;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {3, 1, 4}, {5, 4, 4}, {7, 4, 5}, {8, 5, 5}};
  for (const Case& c : cases) {
    Item x{c.key, '?'};
    EXPECT_EQ(LowerBound(v.data(), 0, v.size(), x, cmp), c.lower) << c.key;
    EXPECT_EQ(UpperBound(v.data(), 0, v.size(), x, cmp), c.upper) << c.key;
  }
}

}  // namespace
}  // namespace tsl::core
