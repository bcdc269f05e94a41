// The process's modules as the source of window descriptions, under the real resource
// API: this test program carries the program's ten descriptions as DABDUMP resources.
#include "runtime/window/description_lookup.h"

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/window_errors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/win32/windows_api.h"

namespace tsl::window {
namespace {

// Reports go to the thread's error record only: the report dialog is not wanted here.
void QuietReport(const char*, const char*) {}

class Win32Lookup : public ::testing::Test {
 protected:
  void SetUp() override { ClearLastWindowError(); }
  void TearDown() override { ReleaseWindowDescription(); }
  // The platform's own source: the process's modules.
  core::ScopedHook<&SetResourceSource> m_platform_source{nullptr};
  core::ScopedHook<&core::SetRuntimeReport> m_quiet_reports{QuietReport};
};

TEST_F(Win32Lookup, FindsDescriptionsInTheExecutable) {
  const std::uint32_t w = LoadWindowDescription("Glyphshow$Glyphshow002", "P1$WINDOW");
  ASSERT_NE(w, 0u);
  const Description* d = CurrentDescription();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Module(), "Glyphshow$Glyphshow002");
  EXPECT_EQ(d->Long(w + kWindowWidth), 364);
  EXPECT_EQ(d->String(d->ULong(w + kWindowTitle)), "Entry & Text Control");
  EXPECT_EQ(DescriptionModule(), reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr)));
  ReleaseWindowDescription();
  // A module without '$' and a window behind others in its chain.
  const std::uint32_t p97 = LoadWindowDescription("NBUTIL", "P97$SCREEN");
  ASSERT_NE(p97, 0u);
  EXPECT_EQ(CurrentDescription()->Long(p97 + kWindowWidth), 128);
}

TEST_F(Win32Lookup, ResourceNamesMatchWithoutRegardToCase) {
  ResourceSource& source = PlatformResourceSource();
  const ModuleId exe = reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr));
  const auto bytes = source.FindDescriptionResource(exe, "glyphshow001_rsc");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data())), "Glyphshow$Glyphshow001");
  EXPECT_FALSE(source.FindDescriptionResource(exe, "NOSUCH_RSC"));
}

TEST_F(Win32Lookup, ModuleListHoldsTheExecutableAndTheSystemModules) {
  const std::vector<ModuleId> modules = PlatformResourceSource().LoadedModules();
  const ModuleId exe = reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr));
  EXPECT_NE(std::find(modules.begin(), modules.end(), exe), modules.end());
  EXPECT_GE(modules.size(), 2u);
}

TEST_F(Win32Lookup, MissingWindowIsWslDial) {
  EXPECT_EQ(LoadWindowDescription("Glyphshow$Glyphshow002", "P9$NONE"), 0u);
  EXPECT_EQ(LastWindowError().number, 502);
  EXPECT_EQ(LastWindowError().detail, "WSLDIAL");
  EXPECT_EQ(LoadWindowDescription("Glyphshow$Absent", "P1$WINDOW"), 0u);
  EXPECT_FALSE(HoldsDescriptionLock());
}

}  // namespace
}  // namespace tsl::window
