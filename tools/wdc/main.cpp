// wdc: compiles one window description source into the bytes of its DABDUMP resource.
// Host build tool.
//   wdc SOURCE -o OUTPUT [--uses HEADER] [--rc RCFILE]
//   wdc --check-exe EXE COMPILED...   every compiled description is embedded in EXE
#include "runtime/window/description.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/pe_resources.h"
#include "tools/wdc/source_lexer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Creates or truncates the file. The result is the stream's state after the write, so a failed
// open also returns false.
bool WriteFile(const char* path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Exit status 2 sets a usage error apart from the status 1 of a failed read, compile or write.
int Usage() {
  std::fprintf(stderr,
               "usage: wdc SOURCE -o OUTPUT [--uses HEADER] [--rc RCFILE]\n"
               "       wdc --check-exe EXE COMPILED...\n");
  return 2;
}

// Returns false only when the file cannot be opened. Reading stops once more than limit bytes are
// held, so out may exceed limit by up to one chunk.
bool ReadFile(const char* path, std::string& out, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    out.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (out.size() > limit) break;
  }
  return true;
}

// Compares the DABDUMP resources of an executable with compiled descriptions.
int CheckExe(int argc, char** argv) {
  std::string exe;
  // argv[2] is the executable, read with a 256 MiB ceiling.
  if (!ReadFile(argv[2], exe, 256u << 20)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", argv[2]);
    return 1;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(exe.data());
  std::vector<tsl::wdc::PeResource> resources;
  std::string error;
  if (!tsl::wdc::ReadPeResources({bytes, exe.size()}, "DABDUMP", resources, error)) {
    std::fprintf(stderr, "%s: error: %s\n", argv[2], error.c_str());
    return 1;
  }
  int failures = 0;
  for (int i = 3; i < argc; ++i) {
    std::string compiled;
    if (!ReadFile(argv[i], compiled, tsl::window::kMaxDescriptionBytes)) {
      std::fprintf(stderr, "%s: error: cannot read the file\n", argv[i]);
      return 1;
    }
    // A compiled description begins with its NUL-terminated module string, and the resource name
    // is derived from it.
    const std::string module(compiled.c_str());
    const std::string name = tsl::window::ResourceNameOfModule(module);
    bool found = false;
    for (const tsl::wdc::PeResource& r : resources) {
      if (r.name != name) continue;
      // A match needs the same length and identical bytes. A resource of that name with other
      // content fails, just as a missing one does.
      found = r.bytes.size() == compiled.size() &&
              std::equal(r.bytes.begin(), r.bytes.end(),
                         reinterpret_cast<const std::uint8_t*>(compiled.data()));
    }
    if (!found) {
      std::fprintf(stderr, "%s: error: %s is missing or differs from %s\n", argv[2],
                   name.c_str(), argv[i]);
      ++failures;
    }
  }
  // Every compiled file is compared before the exit status is chosen, so one run reports all
  // mismatches; a read failure stops the run at once.
  if (failures == 0) std::printf("%d window descriptions embedded unchanged\n", argc - 3);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* source = nullptr;
  const char* output = nullptr;
  const char* uses = nullptr;
  const char* rc = nullptr;
  // --check-exe needs at least the executable and is handled before the option loop.
  if (argc >= 3 && !std::strcmp(argv[1], "--check-exe")) return CheckExe(argc, argv);
  for (int i = 1; i < argc; ++i) {
    // Each option needs a following argument. Without one it starts with '-' and falls to the last
    // branch, which prints usage; a second source argument does the same.
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      output = argv[++i];
    } else if (!std::strcmp(argv[i], "--uses") && i + 1 < argc) {
      uses = argv[++i];
    } else if (!std::strcmp(argv[i], "--rc") && i + 1 < argc) {
      rc = argv[++i];
    } else if (!source && argv[i][0] != '-') {
      source = argv[i];
    } else {
      return Usage();
    }
  }
  if (!source || !output) return Usage();
  std::string text;
  // Reading up to one byte past kMaxSourceBytes means a longer file reaches Compile with more than
  // kMaxSourceBytes bytes.
  if (!ReadFile(source, text, tsl::wdc::kMaxSourceBytes + 1)) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", source);
    return 1;
  }
  const tsl::wdc::CompileResult result = tsl::wdc::Compile(text);
  // Diagnostics are printed whether or not compilation succeeded, and before any file is written.
  for (const tsl::wdc::Diagnostic& d : result.diagnostics)
    std::fprintf(stderr, "%s\n", tsl::wdc::FormatDiagnostic(source, d).c_str());
  if (!result.ok) return 1;
  if (!WriteFile(output, result.resource.data(), result.resource.size())) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", output);
    return 1;
  }
  if (uses) {
    const std::string header = tsl::wdc::UsesHeader(result, source);
    if (!WriteFile(uses, header.data(), header.size())) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", uses);
      return 1;
    }
  }
  if (rc) {
    // One resource line for windres: NAME DABDUMP "compiled file".
    std::string line = tsl::window::ResourceNameOfModule(result.module) + " DABDUMP \"";
    // Backslashes and quotes in the output path are escaped for the quoted string, so out\wd.bin
    // becomes "out\\wd.bin".
    for (const char* p = output; *p; ++p) {
      if (*p == '\\' || *p == '"') line.push_back('\\');
      line.push_back(*p);
    }
    line += "\"\n";
    if (!WriteFile(rc, line.data(), line.size())) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", rc);
      return 1;
    }
  }
  return 0;
}
