// Process start-up of the data-formatting layer (portable).
#include "runtime/format/startup.h"

#include <mutex>

#include "runtime/format/locale.h"
#include "runtime/format/random.h"

namespace tsl::format {

void StartFormatting() {
  // Several modules may carry the record; the first one to run it does the work.
  static std::once_flag once;
  std::call_once(once, [] {
    InitLocale();
    SeedRandomFromClock();
  });
}

}  // namespace tsl::format
