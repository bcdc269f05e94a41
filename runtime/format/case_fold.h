// Case folding of single characters for case-blind matching and comparison. Portable.
#pragma once

namespace tsl::format {

// The upper-case form of a character, by the runtime's case table.
// TODO: read the locale's case table once it is available; until then ASCII letters fold.
inline unsigned char FoldCase(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace tsl::format
