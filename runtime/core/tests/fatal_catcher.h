// Test helper: turns fatal runtime failures into a C++ exception carrying the code, so
// that a test can expect one.
#pragma once

#include "runtime/core/fatal.h"
#include "runtime/core/scoped_hook.h"

#include <cstdint>

namespace tsl::core::testing {

struct FatalThrown {
  std::uint32_t code;
};

inline void ThrowFatal(std::uint32_t code) { throw FatalThrown{code}; }

// Installs the throwing handler for its lifetime.
class FatalCatcher : public ScopedHook<&SetFatalHandler> {
 public:
  FatalCatcher() : ScopedHook(&ThrowFatal) {}
};

// The code of the fatal failure `statement` raises, or 0xFFFFFFFF when none.
#define TSL_FATAL_CODE(statement)                            \
  ([&]() -> std::uint32_t {                                  \
    try {                                                    \
      statement;                                             \
    } catch (const ::tsl::core::testing::FatalThrown& f) {   \
      return f.code;                                         \
    }                                                        \
    return 0xFFFFFFFFu;                                      \
  }())

}  // namespace tsl::core::testing
