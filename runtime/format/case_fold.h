// Case folding of single characters for case-blind matching and comparison. Portable.
#pragma once

#include "runtime/format/locale.h"

namespace tsl::format {

// The upper-case form of a character, by the runtime's case table.
inline unsigned char FoldCase(unsigned char c) { return ToUpper(c); }

}  // namespace tsl::format
