// tessel window: dumps compiled window descriptions, from a compiled file or from every
// DABDUMP resource of an executable, read with the runtime's own reader. Portable.
#include "tools/tessel/command.h"

#include "tools/wdc/dump.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tsl::tessel {
namespace {

// --json may be combined with --tree, --tree may stand alone, and --out-dir goes only with
// --source.
constexpr const char kUsage[] =
    "window [--json [--tree] | --tree | --source [--out-dir DIR]] FILE...";

// Writes one source file per description into `dir` (created when missing) and lists them.
int WriteSources(const std::vector<wdc::DumpInput>& inputs, const std::string& dir) {
  // Every description is converted before any file is written, so a conversion error leaves
  // nothing on disk.
  std::vector<wdc::SourceFile> files;
  std::string error;
  if (!wdc::DumpSources(inputs, files, error)) {
    std::fprintf(stderr, "tessel window: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  // The error from creating the directory is dropped; a directory that cannot be made shows up as
  // a write failure on the first file.
  std::filesystem::create_directories(dir, ec);
  for (const wdc::SourceFile& f : files) {
    const std::filesystem::path path = std::filesystem::path(dir) / f.file_name;
    // Binary mode with trunc writes the text byte for byte and replaces any earlier file of that
    // name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
    // flush reports a failed open or a failed write. The loop stops at the first failure, and
    // files already written stay.
    if (!out.flush()) {
      std::fprintf(stderr, "tessel window: %s: cannot write the file\n", path.string().c_str());
      return 1;
    }
    // Each written path is listed on stdout.
    std::printf("%s\n", path.string().c_str());
  }
  return 0;
}

int RunWindow(int argc, char** argv) {
  wdc::DumpMode mode = wdc::DumpMode::kText;
  bool tree = false;
  const char* out_dir = nullptr;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::printf("usage: tessel %s\n"
                  "FILE is a compiled description (wdc output) or an executable whose\n"
                  "DABDUMP resources are read. Default: a summary of each window;\n"
                  "--json one object per window; --tree every record with its fields;\n"
                  "--source the description in the source format (compiles to the same bytes);\n"
                  "with --out-dir DIR one file per description (needed for several, as an\n"
                  "executable holds: the compiler takes one module per file).\n",
                  kUsage);
      return 0;
    }
    // A later mode flag replaces an earlier one: --json --source gives source.
    if (!std::strcmp(argv[i], "--json")) mode = wdc::DumpMode::kJson;
    else if (!std::strcmp(argv[i], "--source")) mode = wdc::DumpMode::kSource;
    else if (!std::strcmp(argv[i], "--tree")) tree = true;
    else if (!std::strcmp(argv[i], "--out-dir") && i + 1 < argc) out_dir = argv[++i];
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: tessel %s\n", kUsage);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  // Bad usage when no FILE is given, or when --out-dir comes without --source.
  if (files.empty() || (out_dir && mode != wdc::DumpMode::kSource)) {
    std::fprintf(stderr, "usage: tessel %s\n", kUsage);
    return 2;
  }
  std::vector<wdc::DumpInput> inputs;
  // Every file is loaded into one input list before any output, so one bad file stops the run with
  // 1 and prints nothing.
  for (const char* path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tessel window: %s: cannot read the file\n", path);
      return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string error;
    // LoadDumpInputs appends to inputs, so the descriptions of several files are dumped together.
    if (!wdc::LoadDumpInputs(bytes, inputs, error)) {
      std::fprintf(stderr, "tessel window: %s: %s\n", path, error.c_str());
      return 1;
    }
  }
  // With an output directory, the sources are written as files instead of printed.
  if (out_dir) return WriteSources(inputs, out_dir);
  std::string out, error;
  if (!wdc::Dump(inputs, mode, tree, out, error)) {
    std::fprintf(stderr, "tessel window: %s\n", error.c_str());
    return 1;
  }
  // fwrite prints the whole dump as it is.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

TESSEL_COMMAND("window", kUsage, "dump compiled window descriptions (text, JSON, source)",
               RunWindow);

}  // namespace tsl::tessel
