// The default character tables and the installed locale. Portable.
#include "runtime/core/text_locale.h"

#include <array>
#include <atomic>

namespace tsl::core {
namespace {

// Built at compile time. Only ASCII letters change case, e.g. 'a' (97) maps to 65 and 'Z' (90) to
// 122. Bytes 128 to 255 map to themselves, and collation weight equals the character code.
struct DefaultTables {
  std::array<std::uint8_t, 256> upper, lower, collation;
  constexpr DefaultTables() : upper(), lower(), collation() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
      lower[c] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      collation[c] = static_cast<std::uint8_t>(c);
    }
  }
};

constexpr DefaultTables kDefaultTables;
// compare is null, so comparisons under the default go through the collation weights.
const TextLocale kDefault{kDefaultTables.upper.data(), kDefaultTables.lower.data(),
                          kDefaultTables.collation.data(), nullptr};
// Starts at the default and is never set to null, because SetTextLocale maps null to kDefault.
// CurrentTextLocale can therefore dereference it without a check.
std::atomic<const TextLocale*> g_locale{&kDefault};

}  // namespace

const TextLocale* SetTextLocale(const TextLocale* locale) {
  return g_locale.exchange(locale ? locale : &kDefault);
}
const TextLocale& CurrentTextLocale() { return *g_locale.load(std::memory_order_acquire); }
const TextLocale& DefaultTextLocale() { return kDefault; }

int CompareTextByLocale(const char* a, std::size_t a_length, const char* b,
                        std::size_t b_length) {
  const TextLocale& locale = CurrentTextLocale();
  if (locale.compare) return locale.compare(a, a_length, b, b_length);
  // A locale without a collation table falls back to ordering by character code.
  const std::uint8_t* weight = locale.collation ? locale.collation : kDefaultTables.collation.data();
  // Runs to the longer length, with the missing bytes counted as blanks. "ab" against "ab " gives
  // 0. "ab" against "ab\t" compares 32 with 9 under the default and returns 1. Two empty texts
  // give 0.
  const std::size_t n = a_length > b_length ? a_length : b_length;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a_length ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char y = i < b_length ? static_cast<unsigned char>(b[i]) : ' ';
    if (weight[x] != weight[y]) return weight[x] < weight[y] ? -1 : 1;
  }
  return 0;
}

}  // namespace tsl::core
