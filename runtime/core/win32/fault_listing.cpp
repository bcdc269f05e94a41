// Names and stack listings of processor faults, and the fault guard of the portable
// layers. Win32.
#include "runtime/core/win32/fault_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/core/fault_guard.h"

namespace tsl::core::win32 {
namespace {

struct NamedFault {
  DWORD code;
  const char* name;
};
constexpr NamedFault kFaultNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "Access Violation"},
    {EXCEPTION_IN_PAGE_ERROR, "Page Fault"},
    {0xC0000017, "No Memory"},  // STATUS_NO_MEMORY
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal Instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "Privileged Instruction"},
    {EXCEPTION_STACK_OVERFLOW, "Stack Overflow"},
};

// The section of a loaded module that holds `address`: its number from 1 and the
// address's offset from its start. A section's range runs to the larger of its size in
// memory and in the file, both ends included. False when the address lies in no module
// or in none of its sections.
bool FindSection(std::uintptr_t address, HMODULE* module, unsigned* number,
                 std::uintptr_t* offset) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(reinterpret_cast<void*>(address), &mbi, sizeof mbi) != sizeof mbi ||
      !mbi.AllocationBase || mbi.State != MEM_COMMIT || mbi.Type != MEM_IMAGE)
    return false;
  auto base = static_cast<const unsigned char*>(mbi.AllocationBase);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  *module = reinterpret_cast<HMODULE>(const_cast<unsigned char*>(base));
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + section->VirtualAddress;
    DWORD size = section->Misc.VirtualSize > section->SizeOfRawData ? section->Misc.VirtualSize
                                                                    : section->SizeOfRawData;
    if (address >= start && address <= start + size) {
      *number = i + 1;
      *offset = address - start;
      return true;
    }
  }
  return true;  // in the module, in no section
}

}  // namespace

const char* FaultName(DWORD exception_code) {
  for (const NamedFault& f : kFaultNames)
    if (f.code == exception_code) return f.name;
  return "General Protection Violation";
}

std::string StackListing(const GuardFailure& failure) {
  std::string listing;
  for (int i = 0; i < failure.step_count; ++i) {
    const FaultStep& step = failure.steps[i];
    HMODULE module = nullptr;
    unsigned number = 0;
    std::uintptr_t offset = 0;
    char name[260] = "";
    if (FindSection(step.address, &module, &number, &offset) && number) {
      DWORD n = GetModuleFileNameA(module, name, sizeof name - 1);
      name[n < sizeof name ? n : 0] = '\0';
    }
    char line[400];
    std::snprintf(line, sizeof line, "%08" PRIXPTR "  %08" PRIXPTR "  %04X:%08" PRIXPTR " %s\r\n",
                  step.address, step.frame_pointer, number, offset, name);
    listing += line;
  }
  return listing;
}

}  // namespace tsl::core::win32

namespace tsl::core {

bool RunFaultGuarded(void (*body)(void*), void* context, FaultDescription* fault) {
  win32::GuardFailure failure;
  if (win32::RunInGuardFrame(win32::kTakesFaults, body, context, &failure)) return true;
  if (fault) {
    fault->name = win32::FaultName(failure.exception_code);
    fault->listing = win32::StackListing(failure);
  }
  return false;
}

}  // namespace tsl::core
