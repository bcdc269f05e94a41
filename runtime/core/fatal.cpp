// Fatal runtime failures: the replaceable handler. Portable.
#include "runtime/core/fatal.h"

#include "runtime/core/platform.h"

#include <atomic>
#include <cstdlib>

namespace tsl::core {
namespace {

// Null means no handler is installed, so FatalFailure falls back to the platform's default.
std::atomic<FatalHandler> g_handler{nullptr};

}  // namespace

FatalHandler SetFatalHandler(FatalHandler handler) {
  return g_handler.exchange(handler);
}

void FatalFailure(FatalCode code) {
  FatalHandler handler = g_handler.load();
  const auto word = static_cast<std::uint32_t>(code);
  if (handler) {
    handler(word);
  } else {
    platform::RaiseFatal(word);
  }
  // Reached only when the handler or the platform default returns, which keeps the [[noreturn]]
  // promise.
  std::abort();
}

}  // namespace tsl::core
