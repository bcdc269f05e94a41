// The runtime's random-number generator: an additive lagged table of 55 entries, one per
// process, shared by RANDOM in programs and in expressions. Portable and thread-safe.
#pragma once

#include <cstdint>

namespace tsl::format {

// Seeds the process's generator (the start-up seeds it once from the local date and time).
void SeedRandom(std::uint32_t seed);

// One 15-bit value from the generator (seeding it with 1 first if it was never seeded).
std::uint32_t DrawRandom();

// RANDOM(low, high): a value between the bounds, both included. Equal bounds give low
// without drawing; bounds given the wrong way round are swapped.
std::int32_t Random(std::int32_t low, std::int32_t high);

// The generator's state, for tests: the table entry at index i (0 to 54).
std::uint32_t RandomTableEntry(int i);

// Seeds the generator with RandomSeedFor the local date and time (StartFormatting does
// this once per process).
void SeedRandomFromClock();

// The seed the start-up uses: seconds of the local date and time counted from the
// runtime's day epoch. Days are a date serial number.
std::uint32_t RandomSeedFor(std::int32_t day_serial, int hours, int minutes, int seconds);

}  // namespace tsl::format
