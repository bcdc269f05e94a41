// The runtime's random-number generator. Portable.
#include "runtime/format/random.h"

#include <mutex>

#include "runtime/format/calendar.h"

namespace tsl::format {
namespace {

constexpr int kTableSize = 55;

// A table of 55 numbers and two indices that step down through it; the mutex serializes every use.
struct Generator {
  std::mutex lock;
  std::uint32_t table[kTableSize] = {};
  int j = 0;
  int k = 0;
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

void SeedLocked(Generator& g, std::uint32_t x) {
  // Seeding restarts the indices 31 apart and refills the table from a linear congruential
  // sequence, keeping the upper 16 bits of each step.
  g.j = 54;
  g.k = 23;
  for (int i = 0; i < kTableSize; ++i) {
    x = x * 3141592621u + 17u;
    g.table[i] = x >> 16;
  }
}

std::uint32_t DrawLocked(Generator& g) {
  // Both indices are zero only in the zero-initialized state, so a draw before any seed seeds with
  // 1.
  if (g.j == 0 && g.k == 0) SeedLocked(g, 1);
  if (g.j == 0) {
    g.j = 54;
    g.k -= 1;
  } else {
    g.j -= 1;
    g.k = g.k == 0 ? 54 : g.k - 1;
  }
  // Each draw adds table[k] into table[j] and returns the low 15 bits, 0 to 32767.
  g.table[g.j] += g.table[g.k];
  return g.table[g.j] & 32767u;
}

}  // namespace

void SeedRandom(std::uint32_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  SeedLocked(g, seed);
}

std::uint32_t DrawRandom() {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  return DrawLocked(g);
}

std::int32_t Random(std::int32_t low, std::int32_t high) {
  if (low == high) return low;
  if (low > high) std::swap(low, high);
  std::uint32_t a, b, c;
  {
    Generator& g = TheGenerator();
    std::lock_guard<std::mutex> hold(g.lock);
    a = DrawLocked(g);
    b = DrawLocked(g);
    c = DrawLocked(g);
  }
  // Three 15-bit draws are packed into 32 bits; the shift by 30 keeps only the low two bits of a.
  std::uint32_t v = (a << 30) + (b << 15) + c;
  std::uint32_t size = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
  // size is 0 only for the full range INT32_MIN to INT32_MAX, where every 32-bit value is a valid
  // offset; unsigned arithmetic makes that wrap defined.
  std::uint32_t offset = size == 0 ? v : v % size;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
}

std::uint32_t RandomTableEntry(int i) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  return (i >= 0 && i < kTableSize) ? g.table[i] : 0;
}

// Seconds since day 0, wrapping modulo 2^32: day 1 at 01:00:00 gives 86400 + 3600 = 90000.
std::uint32_t RandomSeedFor(std::int32_t day_serial, int hours, int minutes, int seconds) {
  return static_cast<std::uint32_t>(day_serial) * 86400u + static_cast<std::uint32_t>(hours) * 3600u +
         static_cast<std::uint32_t>(minutes) * 60u + static_cast<std::uint32_t>(seconds);
}

void SeedRandomFromClock() {
  const std::int32_t today = Today();
  TimeOfDay now;
  TimeParts(Clock(), &now);  // zeros at midnight, when the clock reads 0
  SeedRandom(RandomSeedFor(today, now.hours, now.minutes, now.seconds));
}

}  // namespace tsl::format
