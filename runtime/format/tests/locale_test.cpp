// Locale data: start-up from settings, the ".ENV" file, case table and collation.
#include "runtime/format/locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/format/env_file.h"
#include "runtime/format/locale_source.h"

namespace tsl::format {
namespace {

TEST(LocaleTest, Placeholder) { EXPECT_EQ(Locale().am[0], 'A'); }

}  // namespace
}  // namespace tsl::format
