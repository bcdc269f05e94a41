// Declaration texts, file blocks and the common instance (portable).
#include "runtime/files/file_block.h"

#include <cstring>

#include "runtime/files/trace_log.h"

namespace tsl::files {

std::string ExactText(DeclText t) {
  if (!t.text) return {};
  if (t.length == -1) return std::string(t.text);
  if (t.length == -2) {
    const uint8_t n = static_cast<uint8_t>(t.text[0]);
    return std::string(t.text + 1, n);
  }
  if (t.length < 0) return {};
  return std::string(t.text, static_cast<size_t>(t.length));
}

std::string PlainText(DeclText t) {
  std::string s = ExactText(t);
  if (t.length >= 0)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

FileBlock::FileBlock() = default;
FileBlock::~FileBlock() {
  // The block's array must not point at key blocks that go away with it.
  if (key_references) keys = key_references->declared;
}

DriverInstance::~DriverInstance() = default;

}  // namespace tsl::files
