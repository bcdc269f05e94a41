// The window description compiler: source text in, the bytes of one DABDUMP resource out.
// Portable; used by the wdc build tool and by tests.
//
// The input is untrusted text: sizes, nesting and counts are limited, every problem is a
// diagnostic with its line and column, and no resource is produced when there is one.
// The output depends only on the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::wdc {

inline constexpr int kMaxDiagnostics = 50;
inline constexpr std::size_t kMaxRecords = 100000;
inline constexpr std::size_t kMaxListValues = 10000;

struct Diagnostic {
  int line = 0;
  int column = 0;
  std::string message;
};

// The use variables a window binds, in the order its controls take them.
struct WindowUses {
  std::string label;
  std::vector<std::string> use_names;
};

struct CompileResult {
  bool ok = false;
  std::string module;
  std::vector<std::uint8_t> resource;  // module name, NUL, record area
  std::vector<Diagnostic> diagnostics;
  std::vector<WindowUses> uses;  // one per window, in declaration order
};

CompileResult Compile(std::string_view source);

// "file:line:col: error: message"
std::string FormatDiagnostic(std::string_view file, const Diagnostic& d);

// A C++ header with each window's use-variable count and names, so that a procedure's
// address list can be checked with static_assert.
std::string UsesHeader(const CompileResult& result, std::string_view source_name);

}  // namespace tsl::wdc
