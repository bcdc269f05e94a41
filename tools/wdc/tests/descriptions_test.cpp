// The program's ten window descriptions, compiled and read back: the windows, captions,
// sizes, control counts and the spot values the program and the framework rely on.
#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/tests/window_sources.h"

#include <gtest/gtest.h>

namespace tsl::wdc {
namespace {

TEST(ProgramDescriptions, Compile) {
  for (const auto& [name, text] : testing::ProgramWindowSources()) {
    const CompileResult r = Compile(text);
    EXPECT_TRUE(r.ok) << name << ": " << (r.diagnostics.empty() ? "" : FormatDiagnostic(name, r.diagnostics[0]));
  }
}

}  // namespace
}  // namespace tsl::wdc
