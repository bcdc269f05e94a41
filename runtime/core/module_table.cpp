// Passes over module initialisation tables, thread-block sizes and the slot bitmap.
#include "runtime/core/module_table.h"

namespace tsl::core {
namespace {

// Records whose priority is outside the range are skipped by both passes.
bool InRange(std::int32_t p) { return p >= kLowestPriority && p <= kHighestPriority; }

void Call(ModuleProcedure p) {
  if (p) p();
}

}  // namespace

// Levels run from highest to lowest. Each round picks the largest in-range priority below the last
// level. `next` starts at 0, so the pass ends when none is left above 0. Within a level, records
// run in table order, each with its columns in the fixed order shown. Priorities 5, 3, 5 run both
// 5s in table order, then the 3.
void RunInitialisingPass(const InitRecord* begin, const InitRecord* end, unsigned columns) {
  // The next level is looked up after each level has run, so the table is read as it
  // stands; procedures never change it.
  int level = kHighestPriority + 1;
  for (;;) {
    int next = 0;
    for (const InitRecord* r = begin; r != end; ++r)
      if (InRange(r->priority) && r->priority < level && r->priority > next) next = r->priority;
    if (next == 0) return;
    level = next;
    for (const InitRecord* r = begin; r != end; ++r) {
      if (r->priority != level) continue;
      if (columns & kLoadTimeInit) Call(r->load_time_init);
      if (columns & kThreadPreInit) Call(r->thread_pre_init);
      if (columns & kProcessInit) Call(r->process_init);
      if (columns & kThreadInit) Call(r->thread_init);
    }
  }
}

// This mirrors the initialising pass: levels run in ascending order and records in reverse table
// order, with thread termination before process termination for each record.
void RunTerminatingPass(const InitRecord* begin, const InitRecord* end, unsigned columns) {
  int level = kLowestPriority - 1;
  for (;;) {
    int next = kHighestPriority + 1;
    for (const InitRecord* r = begin; r != end; ++r)
      if (InRange(r->priority) && r->priority > level && r->priority < next) next = r->priority;
    if (next > kHighestPriority) return;
    level = next;
    for (const InitRecord* r = end; r != begin;) {
      --r;
      if (r->priority != level) continue;
      if (columns & kThreadTerm) Call(r->thread_term);
      if (columns & kProcessTerm) Call(r->process_term);
    }
  }
}

// Zero when either bound is missing or the bounds are reversed.
std::size_t ThreadBlockSize(const ModuleDescriptor& d) {
  if (!d.tls_begin || !d.tls_end) return 0;
  auto b = reinterpret_cast<const char*>(d.tls_begin);
  auto e = static_cast<const char*>(d.tls_end);
  return e > b ? static_cast<std::size_t>(e - b) : 0;
}

std::size_t ThreadBlockInitSize(const ModuleDescriptor& d) {
  if (!d.tls_begin || !d.tls_init_end) return 0;
  auto b = reinterpret_cast<const char*>(d.tls_begin);
  auto e = static_cast<const char*>(d.tls_init_end);
  std::size_t n = e > b ? static_cast<std::size_t>(e - b) : 0;
  std::size_t whole = ThreadBlockSize(d);
  // Clamped so the initialised part never exceeds the whole block.
  return n < whole ? n : whole;
}

// The block must hold at least a TlsHeader, plus initialised bytes past the header or a
// zero-filled tail.
bool ComputeHasThreadData(const ModuleDescriptor& d) {
  if (ThreadBlockSize(d) < sizeof(TlsHeader)) return false;
  return ThreadBlockInitSize(d) > sizeof(TlsHeader) || d.tls_zero_begin != d.tls_end;
}

bool TemplateHolds(const ModuleDescriptor& d, const void* address) {
  auto b = reinterpret_cast<const char*>(d.tls_begin);
  auto a = static_cast<const char*>(address);
  // A half-open range: the block's end address is not inside it.
  return b && a >= b && a < b + ThreadBlockSize(d);
}

void SlotBitmap::FreeAll() {
  // A set bit marks a free slot.
  for (auto& w : m_words) w = 0xFFFF'FFFFu;
}

int SlotBitmap::Take() {
  for (int i = 0; i < kSlotCount / 32; ++i) {
    std::uint32_t w = m_words[i];
    if (w == 0) continue;
    // The lowest set bit is the lowest free slot, and w & (w - 1) clears it. For the word 0b1100
    // in word i, slot i * 32 + 2 is taken. The result is -1 when every word is zero.
    int bit = __builtin_ctz(w);
    m_words[i] = w & (w - 1);
    return i * 32 + bit;
  }
  return -1;
}

void SlotBitmap::Release(int slot) {
  // Out-of-range slots are ignored.
  if (slot >= 0 && slot < kSlotCount) m_words[slot / 32] |= 1u << (slot % 32);
}

bool SlotBitmap::IsFree(int slot) const {
  return slot >= 0 && slot < kSlotCount && (m_words[slot / 32] >> (slot % 32)) & 1u;
}

}  // namespace tsl::core
