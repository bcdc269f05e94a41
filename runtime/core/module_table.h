// Module descriptors, their initialisation tables and the order of the initialisation
// and termination passes; the slot bitmap that numbers registered modules. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::core {

struct ModuleDescriptor;

// Procedures of the module initialisation table take nothing and return nothing.
using ModuleProcedure = void (*)();

// One record of a module's initialisation table. Procedures may be null.
struct InitRecord {
  std::int32_t priority;  // passes visit 1..255; records outside that range never run
  ModuleProcedure process_init;
  ModuleProcedure process_term;
  ModuleProcedure thread_init;
  ModuleProcedure thread_term;
  ModuleProcedure load_time_init;
  ModuleProcedure thread_pre_init;
};

// Which columns of the table a pass runs.
enum Column : unsigned {
  kProcessInit = 1u << 0,
  kProcessTerm = 1u << 1,
  kThreadInit = 1u << 2,
  kThreadTerm = 1u << 3,
  kLoadTimeInit = 1u << 4,
  kThreadPreInit = 1u << 5,
};

inline constexpr int kHighestPriority = 255;
inline constexpr int kLowestPriority = 1;

// Visits levels from 255 down to 1, at each level the records of that priority in table
// order, running the selected procedures of a record in the order load-time,
// pre-initialisation, process initialisation, thread initialisation.
void RunInitialisingPass(const InitRecord* begin, const InitRecord* end, unsigned columns);

// Visits the same levels upwards, at each level the records from the end of the table
// towards its start, thread termination before process termination within a record.
void RunTerminatingPass(const InitRecord* begin, const InitRecord* end, unsigned columns);

// The first words of every module's thread-local template (and of each thread's copy).
// `slot` is kUnregisteredSlot (or any value of 256 or more) while the module is not
// registered.
struct TlsHeader {
  std::int32_t slot;
  ModuleDescriptor* module;
};

inline constexpr std::int32_t kUnregisteredSlot = -1;
inline constexpr int kSlotCount = 256;

inline bool SlotIsRegistered(std::int32_t slot) {
  return static_cast<std::uint32_t>(slot) < static_cast<std::uint32_t>(kSlotCount);
}

// Marks a descriptor that carries a runtime-library number ("!TSL" in memory order).
inline constexpr std::uint32_t kRtlSignature = 0x4C53'5421u;

// One per module, static data of the module. The thread-local template is an ordinary
// static object that starts with a TlsHeader; its initialised part runs from tls_begin to
// tls_init_end, and tls_zero_begin..tls_end is the part each thread gets zeroed.
struct ModuleDescriptor {
  ModuleDescriptor* next_module;  // link in the process's module list (newest first)
  const InitRecord* init_table_begin;
  const InitRecord* init_table_end;
  void* instance;  // written by RuntimeInit
  TlsHeader* tls_begin;
  const void* tls_init_end;
  const void* tls_zero_begin;
  const void* tls_end;
  std::uint8_t is_program;       // 1 for the executable module
  std::uint8_t attach_flags;     // kAttachedWithInstance, kProcessTermDone
  std::uint8_t has_thread_data;  // computed at registration
  std::uint8_t build_kind;       // 1 beta, 0 release
  std::uint16_t version;         // major * 1000 + minor * 100
  std::uint16_t build;
  std::uint16_t rtl_number;       // meaningful only with the signature
  std::uint32_t rtl_signature;    // kRtlSignature when rtl_number is given
};

inline constexpr std::uint8_t kAttachedWithInstance = 1;
inline constexpr std::uint8_t kProcessTermDone = 128;

// Size of a thread's instance of the module's block (0 without a template).
std::size_t ThreadBlockSize(const ModuleDescriptor& d);
// Bytes of the template copied into each instance; the rest starts zeroed.
std::size_t ThreadBlockInitSize(const ModuleDescriptor& d);
// A module has per-thread data when its initialised part holds more than the header or
// it has a zeroed part.
bool ComputeHasThreadData(const ModuleDescriptor& d);
// True when `address` lies inside the module's template.
bool TemplateHolds(const ModuleDescriptor& d, const void* address);

// 256 bits, one per thread-local slot, 1 = free.
class SlotBitmap {
 public:
  void FreeAll();
  // Lowest free slot (scanning words in order, lowest bit first), now marked used;
  // -1 when none is free.
  int Take();
  void Release(int slot);
  bool IsFree(int slot) const;

 private:
  std::uint32_t m_words[kSlotCount / 32] = {};
};

}  // namespace tsl::core
