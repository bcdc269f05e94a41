// wdc: compiles one window description source into the bytes of its DABDUMP resource.
// Host build tool.
//   wdc SOURCE -o OUTPUT [--uses HEADER]
#include "tools/wdc/compiler.h"
#include "tools/wdc/source_lexer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const char* path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr, "usage: wdc SOURCE -o OUTPUT [--uses HEADER]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* source = nullptr;
  const char* output = nullptr;
  const char* uses = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      output = argv[++i];
    } else if (!std::strcmp(argv[i], "--uses") && i + 1 < argc) {
      uses = argv[++i];
    } else if (!source && argv[i][0] != '-') {
      source = argv[i];
    } else {
      return Usage();
    }
  }
  if (!source || !output) return Usage();
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", source);
    return 1;
  }
  std::string text;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > tsl::wdc::kMaxSourceBytes + 1) break;
  }
  const tsl::wdc::CompileResult result = tsl::wdc::Compile(text);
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
  return 0;
}
