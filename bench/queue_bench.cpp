// Queue throughput: 1,000,000 records of 64 bytes added, sorted by a two-field key (a LONG
// and an 8-character STRING) and looked up 1,000,000 times by key, against the same work
// on a std::vector with std::stable_sort and std::lower_bound. The combined benchmark
// reports both times and their ratio from one run; the single ones report the heap bytes
// each side holds once everything is added and sorted.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/core/queue.h"
#include "runtime/core/layout_builder.h"

namespace {

using namespace tsl;

constexpr int kRecords = 1000000;
constexpr uint32_t kRecordSize = 64;

struct Record {
  uint8_t bytes[kRecordSize];
};

// Keys drawn with duplicates so equal keys occur, the text part varying.
std::vector<Record> MakeRecords() {
  std::mt19937 rng(42);
  std::vector<Record> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    Record& r = records[size_t(i)];
    std::memset(r.bytes, ' ', kRecordSize);
    int32_t a = int32_t(rng() % 200000);
    std::memcpy(r.bytes, &a, 4);
    for (int k = 0; k < 8; ++k) r.bytes[4 + k] = uint8_t('a' + rng() % 26);
    std::memcpy(r.bytes + 12, &i, 4);
  }
  return records;
}

const std::vector<Record>& Records() {
  static const std::vector<Record> records = MakeRecords();
  return records;
}

std::vector<uint8_t> Layout() {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kLong, "A")
      .Add(core::TypeCode::kString, "B", core::FieldShape().Size(8))
      .Add(core::TypeCode::kLong, "SEQ")
      .Add(core::TypeCode::kString, "REST", core::FieldShape().Size(48));
  return b.Build();
}

int CompareKey(const Record& x, const Record& y) {
  int32_t a, b;
  std::memcpy(&a, x.bytes, 4);
  std::memcpy(&b, y.bytes, 4);
  if (a != b) return a < b ? -1 : 1;
  return std::memcmp(x.bytes + 4, y.bytes + 4, 8);
}

// Bytes the heap has handed out and not taken back (glibc): small blocks and the large
// ones it maps separately.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The plain version: returns a checksum of what the lookups found; *held is the heap the
// sorted vector holds (its stable_sort's buffer is given back by then).
int64_t VectorWork(size_t* held = nullptr) {
  const std::vector<Record>& in = Records();
  const size_t before = HeapInUse();
  std::vector<Record> v;
  for (const Record& r : in) v.push_back(r);
  std::stable_sort(v.begin(), v.end(), [](const Record& x, const Record& y) { return CompareKey(x, y) < 0; });
  if (held) *held = HeapInUse() - before;
  int64_t sum = 0;
  for (int i = 0; i < kRecords; ++i) {
    const Record& probe = in[size_t(int64_t(i) * 7919 % kRecords)];
    auto it = std::lower_bound(v.begin(), v.end(), probe,
                               [](const Record& x, const Record& y) { return CompareKey(x, y) < 0; });
    int32_t seq;
    std::memcpy(&seq, it->bytes + 12, 4);
    sum += seq;
  }
  return sum;
}

// *storage is what the queue counts for its entries, *held the heap the queue holds in all
// (entries, orders, header) after the sort.
int64_t QueueWork(size_t* storage = nullptr, size_t* held = nullptr) {
  const std::vector<Record>& in = Records();
  static const std::vector<uint8_t> layout = Layout();
  const size_t before = HeapInUse();
  core::Queue* q = core::QueueNew(layout.data());
  uint8_t* buffer = core::QueueBuffer(q);
  for (const Record& r : in) {
    std::memcpy(buffer, r.bytes, kRecordSize);
    core::QueueAdd(q);
  }
  core::QueueSort(q, {1, 2});
  if (held) *held = HeapInUse() - before;
  int64_t sum = 0;
  for (int i = 0; i < kRecords; ++i) {
    std::memcpy(buffer, in[size_t(int64_t(i) * 7919 % kRecords)].bytes, kRecordSize);
    core::QueueGetByKey(q, {1, 2});
    int32_t seq;
    std::memcpy(&seq, buffer + 12, 4);
    sum += seq;
  }
  if (storage) *storage = core::QueueStorageBytes(q);
  core::QueueDispose(q);
  return sum;
}

void BM_VectorAddSortLookup(benchmark::State& state) {
  Records();
  size_t held = 0;
  for (auto _ : state) benchmark::DoNotOptimize(VectorWork(&held));
  state.counters["heap_bytes"] = double(held);
}
BENCHMARK(BM_VectorAddSortLookup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QueueAddSortLookup(benchmark::State& state) {
  Records();
  size_t storage = 0, held = 0;
  for (auto _ : state) benchmark::DoNotOptimize(QueueWork(&storage, &held));
  state.counters["entry_bytes"] = double(storage);
  state.counters["heap_bytes"] = double(held);
}
BENCHMARK(BM_QueueAddSortLookup)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in one run, alternating, with the ratio queue / vector.
void BM_QueueToVectorRatio(benchmark::State& state) {
  Records();
  using Clock = std::chrono::steady_clock;
  double queue_s = 0, vector_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int64_t a = VectorWork();
    auto t1 = Clock::now();
    int64_t b = QueueWork();
    auto t2 = Clock::now();
    if (a != b) state.SkipWithError("the queue found other records than the vector");
    vector_s += std::chrono::duration<double>(t1 - t0).count();
    queue_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["vector_s"] = vector_s / double(state.iterations());
  state.counters["queue_s"] = queue_s / double(state.iterations());
  state.counters["ratio"] = queue_s / vector_s;
}
BENCHMARK(BM_QueueToVectorRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
