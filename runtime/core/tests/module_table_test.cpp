// Order of the module passes, thread-block sizes and the slot bitmap.
#include "runtime/core/module_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::core {
namespace {

// Records each call as the module id followed by its column letter.
std::vector<std::string> g_log;

template <int Id, char Col>
void P() {
  g_log.push_back(std::to_string(Id) + Col);
}

// Columns: L load-time, E pre-init, I process init, T thread init, t thread term,
// p process term.
template <int Id>
InitRecord R(int priority) {
  // The record's fields run priority, I, p, T, t, L, E. The passes call them in their own order
  // regardless.
  return {priority, P<Id, 'I'>, P<Id, 'p'>, P<Id, 'T'>, P<Id, 't'>, P<Id, 'L'>, P<Id, 'E'>};
}

TEST(ModulePasses, InitialisingRunsHighPriorityFirstInTableOrder) {
  const InitRecord table[] = {R<1>(5), R<2>(255), R<3>(3), R<4>(5), R<5>(0), R<6>(256),
                              R<7>(1)};
  g_log.clear();
  // Priorities run from 255 down to 1. Equal priorities keep table order, so 1 runs before 4. Each
  // record runs its selected stages as L, E, I, T.
  RunInitialisingPass(std::begin(table), std::end(table),
                      kProcessInit | kThreadInit | kLoadTimeInit | kThreadPreInit);
  // Priority 0 and values above 255 never run.
  EXPECT_EQ(g_log, (std::vector<std::string>{"2L", "2E", "2I", "2T", "1L", "1E", "1I", "1T",
                                             "4L", "4E", "4I", "4T", "3L", "3E", "3I", "3T",
                                             "7L", "7E", "7I", "7T"}));
  g_log.clear();
  // With only the thread-init flag set, just the T stage of each record runs.
  RunInitialisingPass(std::begin(table), std::end(table), kThreadInit);
  EXPECT_EQ(g_log, (std::vector<std::string>{"2T", "1T", "4T", "3T", "7T"}));
}

TEST(ModulePasses, TerminatingRunsLowPriorityFirstFromTheTableEnd) {
  const InitRecord table[] = {R<1>(5), R<2>(255), R<3>(3), R<4>(5), R<5>(0), R<7>(1)};
  g_log.clear();
  RunTerminatingPass(std::begin(table), std::end(table), kThreadTerm | kProcessTerm);
  // Priorities run upward. Equal priorities go from the end of the table, so 4 runs before 1, and
  // each record runs t and then p.
  EXPECT_EQ(g_log, (std::vector<std::string>{"7t", "7p", "3t", "3p", "4t", "4p", "1t", "1p",
                                             "2t", "2p"}));
  g_log.clear();
  // An empty range runs nothing.
  RunTerminatingPass(std::begin(table), std::begin(table), kThreadTerm);
  EXPECT_TRUE(g_log.empty());
}

TEST(ModulePasses, NullProceduresAreSkipped) {
  const InitRecord table[] = {{7, nullptr, nullptr, P<9, 'T'>, nullptr, nullptr, nullptr}};
  g_log.clear();
  // ~0u selects every stage. Only the one non-null procedure runs.
  RunInitialisingPass(std::begin(table), std::end(table), ~0u);
  RunTerminatingPass(std::begin(table), std::end(table), ~0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"9T"}));
}

// Lays out a header, an initialised part and a zeroed part, standing for a module's thread-data
// template.
struct Block {
  TlsHeader header;
  int initialised[4];
  char zeroed[100];
};

TEST(ModuleTable, ThreadDataSizes) {
  static Block block{};
  ModuleDescriptor d{};
  EXPECT_EQ(ThreadBlockSize(d), 0u);
  EXPECT_FALSE(ComputeHasThreadData(d));
  d.tls_begin = &block.header;
  d.tls_init_end = block.zeroed;
  d.tls_zero_begin = block.zeroed;
  d.tls_end = &block + 1;
  // The size spans tls_begin to tls_end, and the initialised size runs up to tls_init_end, here
  // the offset of `zeroed`.
  EXPECT_EQ(ThreadBlockSize(d), sizeof(Block));
  EXPECT_EQ(ThreadBlockInitSize(d), offsetof(Block, zeroed));
  EXPECT_TRUE(ComputeHasThreadData(d));
  // Holds covers the range from begin up to, but not including, end.
  EXPECT_TRUE(TemplateHolds(d, &block.zeroed[99]));
  EXPECT_FALSE(TemplateHolds(d, &block + 1));

  // Only the header and no zeroed part: nothing per thread.
  d.tls_init_end = &block.initialised[0];
  d.tls_zero_begin = d.tls_end = &block.initialised[0];
  EXPECT_FALSE(ComputeHasThreadData(d));
  // Header plus one initialised byte is per-thread data.
  d.tls_init_end = reinterpret_cast<const char*>(&block.initialised[0]) + 1;
  d.tls_zero_begin = d.tls_end = d.tls_init_end;
  EXPECT_TRUE(ComputeHasThreadData(d));
}

TEST(SlotBitmap, TakesLowestFreeAndReusesReleasedSlots) {
  SlotBitmap b;
  EXPECT_EQ(b.Take(), -1) << "a bitmap starts with every slot in use until FreeAll";
  b.FreeAll();
  // Take hands out the lowest free slot, from 0 upward.
  for (int i = 0; i < kSlotCount; ++i) ASSERT_EQ(b.Take(), i);
  EXPECT_EQ(b.Take(), -1);
  b.Release(200);
  b.Release(33);
  EXPECT_TRUE(b.IsFree(33));
  // Released slots come back lowest first, whatever the order in which they were released.
  EXPECT_EQ(b.Take(), 33);
  EXPECT_EQ(b.Take(), 200);
  EXPECT_EQ(b.Take(), -1);
  b.Release(-1);
  b.Release(256);
  // Releasing -1 or 256 frees nothing: Take still finds no slot.
  EXPECT_EQ(b.Take(), -1);
}

}  // namespace
}  // namespace tsl::core
