// Process start-up of the data-formatting layer: the locale settings read and handed to
// the core, and the random-number generator seeded from the clock. Portable.
#pragma once

#include "runtime/core/module_table.h"

namespace tsl::format {

// InitLocale (the regional settings and the ".ENV" file next to the executable, installed
// as the core's Compare, Upper and Lower tables, queue collation and message overrides),
// then the random generator seeded from the local date and time. Runs once per process;
// later calls, from any thread, return at once. Must run before anything compares or
// sorts text, or a queue sorted earlier would be out of order once the settings apply.
void StartFormatting();

// The initialisation record a module's table carries so that its process-initialisation
// pass runs StartFormatting. It has the highest priority: the pass visits it before every
// other record, so their procedures already compare and format by the settings.
inline constexpr core::InitRecord kFormatStartRecord = {
    core::kHighestPriority, &StartFormatting, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace tsl::format
