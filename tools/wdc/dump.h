// Dumps of compiled window descriptions: a readable summary, JSON (optionally with every
// record and its decoded fields) and the source form. Portable; `tessel window` prints them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tsl::wdc {

// One DABDUMP resource and the name it is stored under.
struct DumpInput {
  std::string resource;
  std::vector<std::uint8_t> bytes;
};

// The resources of a file: a compiled description (named after its module string) or
// every DABDUMP resource of a PE executable.
bool LoadDumpInputs(std::span<const std::uint8_t> file, std::vector<DumpInput>& out,
                    std::string& error);

enum class DumpMode { kText, kJson, kSource };

// JSON: an array with one object per window (resource, module, label, caption, width,
// height, timer, controls; with `tree` also every record and its decoded fields).
// Text: one block per window; with `tree` every record. Source: the source format of a
// single resource, which compiles to the same bytes (several resources are refused: the
// compiler takes one module per file, see DumpSources).
bool Dump(const std::vector<DumpInput>& inputs, DumpMode mode, bool tree, std::string& out,
          std::string& error);

// The source of each resource and the file name it is written under: the resource name
// without "_RSC", in lower case, with ".wd" ("NBUTIL_RSC" -> "nbutil.wd"). Names that are
// not plain file names are made so, and repeated names are numbered.
struct SourceFile {
  std::string file_name;
  std::string text;
};
bool DumpSources(const std::vector<DumpInput>& inputs, std::vector<SourceFile>& out,
                 std::string& error);

}  // namespace tsl::wdc
