// The ASCII text driver (portable): its descriptor, its instance and its DriverEntry.
// Records are lines of a text file; see ascii_file.h for the engine underneath.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/ascii_file.h"
#include "runtime/files/driver_descriptor.h"
#include "runtime/files/driver_frame.h"
#include "runtime/files/file_block.h"

namespace tsl::files {

// The ASCII driver's descriptor (the address SEND "REGISTER" answers).
const DriverDescriptor& AsciiDescriptor();

// One field of the record, as the driver reads it from the record layout.
struct AsciiField {
  uint8_t type = 0;
  int32_t offset = 0;
  int32_t size = 0;       // of one element
  uint32_t elements = 1;
  uint64_t total = 0;
  uint8_t level = 0;
  std::string label, name, picture;
  bool name_is_label = false;
  int32_t members = 0;    // of a GROUP
  int32_t over = 0;       // the number of the field it lies OVER, 0 when none
};

// Reads the field table from a record layout and checks it against what the driver
// supports. Answers 0, 75 (not a GROUP, gaps, OVER nothing) or 47 through DeclarationError.
int32_t ReadAsciiFields(const uint8_t* layout, std::vector<AsciiField>* fields);

class AsciiInstance final : public DriverInstance {
 public:
  explicit AsciiInstance(FileSystem& fs) : file(fs) {}
  AsciiFile file;
  std::vector<AsciiField> fields;
  std::vector<uint8_t> work_record;  // the record converted to OEM for writing
};

// The driver's single entry routine.
int32_t AsciiDriverEntry(Opcode op, FileBlock& block, CallArgs& args);

// The file system the ASCII driver uses (the system's by default); tests put a memory one.
// Null restores the default; returns the one installed before.
FileSystem* SetAsciiFileSystem(FileSystem* fs);

// Shows a warning from the driver (a message box on Windows, stderr on the host).
void ShowDriverWarning(const char* text, const char* caption);
using WarningHook = void (*)(const char* text, const char* caption);
// Sends the driver's warnings to `hook` instead (tests); null restores the default.
// Returns the hook installed before.
WarningHook SetDriverWarningHook(WarningHook hook);

}  // namespace tsl::files
