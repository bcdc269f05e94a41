// The SYSTEM object: every SYSTEM name reads back what was set, the wires to the file layer
// and the calendar, hooks, SystemPropHook without re-entry, DeferMove per thread.
#include "runtime/window/system_object.h"

#include "runtime/core/string_stack.h"
#include "runtime/files/driver_services.h"
#include "runtime/files/driver_settings.h"
#include "runtime/format/calendar.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_names.h"

#include <gtest/gtest.h>

#include <thread>

namespace tsl::window {
namespace {

std::string Get(std::string_view property, int index = 0) {
  PropertyLink* links[] = {&SystemObject()};
  GetThroughChain(links, DecodeProperty(property, index));
  return core::PopString();
}
bool Set(std::string_view property, std::string_view value, int index = 0) {
  PropertyLink* links[] = {&SystemObject()};
  return SetThroughChain(links, DecodeProperty(property, index), value);
}

class SystemObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetSystemObject();
    files::SetSettingsIniFile("");
    files::SetSettingsRegistryPath("");
    files::SetReadSettings(false);
    files::SetDataPath("");
    SetAppResourceInstance(core::kNoModule);
    format::SetTimeZeroIsLongOne(false);
  }
};

TEST_F(SystemObjectTest, SettingsSourceReachesTheFileLayer) {
  EXPECT_TRUE(Set("29528", "1"));
  EXPECT_TRUE(files::ReadSettingsOn());
  EXPECT_EQ(Get("29528"), "1");
  Set("29528", "");
  EXPECT_FALSE(files::ReadSettingsOn());
  EXPECT_EQ(Get("29528"), "");
  Set("29526", "C:\\cfg\\drivers.ini");
  EXPECT_EQ(files::SettingsIniFile(), "C:\\cfg\\drivers.ini");
  EXPECT_EQ(Get("29526"), "C:\\cfg\\drivers.ini");
  Set("29527", "HKEY_CURRENT_USER\\Software\\X");
  EXPECT_EQ(files::SettingsRegistryPath(), "HKEY_CURRENT_USER\\Software\\X");
}

TEST_F(SystemObjectTest, DataPath) {
  EXPECT_EQ(Get("DataPath"), ".\\");
  Set("PROP:DataPath", "C:\\data");
  EXPECT_EQ(files::DataPath(), "C:\\data\\");
  EXPECT_EQ(Get("DataPath"), "C:\\data\\");
  Set("DataPath", "D:\\x\\");
  EXPECT_EQ(files::DataPath(), "D:\\x\\");
  // Empty clears it rather than naming the root.
  Set("DataPath", "");
  EXPECT_EQ(files::DataPath(), "");
  EXPECT_EQ(Get("DataPath"), ".\\");
}

TEST_F(SystemObjectTest, EverySystemNameReadsBackWhatWasSet) {
  int checked = 0;
  for (const PropertyName& p : PropertyNames()) {
    if (!(p.type & prop_type::kSystem) || (p.type & prop_type::kIndexed)) continue;
    if (p.name == "SystemPropHook") continue;  // called on every get: its own test below
    const bool flag = (p.type & prop_type::kKindMask) == prop_type::kAttribute;
    const bool number = (p.type & prop_type::kKindMask) == prop_type::kNumber;
    const std::string value = flag ? "1" : number ? "4096" : "some text";
    EXPECT_TRUE(Set(p.name, value)) << p.name;
    EXPECT_EQ(Get(p.name), value) << p.name;
    ++checked;
  }
  EXPECT_EQ(checked, 30);  // the non-indexed SYSTEM names but SystemPropHook
  // Numbers and flags read back in their canonical form.
  Set("TipDelay", " 75 ");
  EXPECT_EQ(Get("TipDelay"), "75");
  Set("Threading", "0");
  EXPECT_EQ(Get("Threading"), "");
}

TEST_F(SystemObjectTest, DefaultsWiresAndCodesSystemDoesNotKnow) {
  EXPECT_EQ(Get("TipDelay"), "50");
  EXPECT_EQ(Get("TipDisplay"), "500");
  EXPECT_EQ(Get("Threading"), "1");
  Set("AppInstance", "8192");
  EXPECT_EQ(AppResourceInstance(), core::ModuleId{8192});
  Set("TimeZeroIsLongOne", "1");
  EXPECT_TRUE(format::TimeZeroIsLongOne());
  EXPECT_EQ(Get("TimeZeroIsLongOne"), "1");
  // The tool-tip font group is the font codes plus 16.
  Set("31776", "Tahoma");
  Set("31777", "9");
  EXPECT_EQ(Get("31776"), "Tahoma");
  EXPECT_EQ(SystemNumber(31777), 9);
  // As fonts: nothing until a name or size is set; unset colour and style read as none
  // and normal weight.
  EXPECT_EQ(SystemGroupFont(SystemFontGroup::kStatus), std::nullopt);
  const auto tips = SystemGroupFont(SystemFontGroup::kTips);
  ASSERT_TRUE(tips.has_value());
  EXPECT_EQ(*tips, (FontDescription{"Tahoma", 9, 1, -1, 400, 0}));
  Set("31781", "11");
  Set("31782", "255");
  Set("31783", "700");
  EXPECT_EQ(SystemGroupFont(SystemFontGroup::kStatus), (FontDescription{"", 11, 1, 255, 700, 0}));
  // Not SYSTEM properties: nothing.
  EXPECT_FALSE(Set("Text", "x"));
  EXPECT_EQ(Get("Text"), "");
  EXPECT_EQ(Get("At", 1), "");
}

int g_prop_hook_calls = 0;
int AnswerTipDelay(std::int32_t code) {
  ++g_prop_hook_calls;
  if (code != static_cast<std::int32_t>(PropCode::kTipDelay)) return 0;
  // A SYSTEM get inside the hook reaches SYSTEM itself, not the hook again.
  const std::string inner = Get("TipDisplay");
  core::PushTextCopy("hooked " + inner);
  return 1;
}
void HaltHere(std::int32_t) {}

TEST_F(SystemObjectTest, HooksAreAddressesWithTypedAccessors) {
  Set("SystemPropHook", std::to_string(reinterpret_cast<std::uintptr_t>(&AnswerTipDelay)));
  EXPECT_EQ(SystemPropHook(), &AnswerTipDelay);
  g_prop_hook_calls = 0;
  EXPECT_EQ(Get("TipDelay"), "hooked 500");
  EXPECT_EQ(g_prop_hook_calls, 1);
  EXPECT_EQ(Get("TipDisplay"), "500");  // the hook declined
  Set("SystemPropHook", "0");
  EXPECT_EQ(SystemPropHook(), nullptr);

  Set("LibHook", std::to_string(reinterpret_cast<std::uintptr_t>(&HaltHere)), 5);
  EXPECT_EQ(HaltHookRoutine(), &HaltHere);
  EXPECT_EQ(Get("HaltHook"), std::to_string(reinterpret_cast<std::uintptr_t>(&HaltHere)));
  EXPECT_EQ(LowResourcesHook(), nullptr);
}

int g_applied = 0;
void CountApply() { ++g_applied; }

TEST_F(SystemObjectTest, DeferMoveBelongsToTheThreadThatSetIt) {
  const ApplyDeferredMovesFn before = SetApplyDeferredMoves(CountApply);
  g_applied = 0;
  Set("DeferMove", "3");
  EXPECT_EQ(Get("DeferMove"), "3");
  EXPECT_TRUE(ThreadDeferMove().Collecting());
  std::string other;
  std::thread([&] { other = std::to_string(ThreadDeferMove().Setting()); }).join();
  EXPECT_EQ(other, "0");
  EXPECT_FALSE(ThreadDeferMove().Add());
  EXPECT_FALSE(ThreadDeferMove().Add());
  EXPECT_TRUE(ThreadDeferMove().Add());  // the third move fills the batch
  ThreadDeferMove().Applied();
  EXPECT_FALSE(ThreadDeferMove().Collecting());
  // A new setting applies what is held first.
  Set("DeferMove", "-1");
  ThreadDeferMove().Add();
  Set("DeferMove", "0");
  EXPECT_EQ(g_applied, 1);
  EXPECT_EQ(ThreadDeferMove().Held(), 0);
  SetApplyDeferredMoves(before);
}

TEST_F(SystemObjectTest, VersionsReadTheirRecordsAndIgnoreSets) {
  core::VersionRecord program;
  program.major = 9, program.minor = 6, program.build = 4321, program.rtl = 800;
  SetProgramVersion(program);
  OperatingSystemVersion os;
  os.major = 5, os.minor = 1, os.build = 2600, os.platform = 2, os.service_pack = "Service Pack 3";
  SetOperatingSystemVersion(os);

  struct Case {
    const char* property;
    int index;
    const char* value;
  } const cases[] = {
      {"LibVersion", 0, "10000"}, {"LibVersion", 1, "10"}, {"LibVersion", 2, "0"},
      {"LibVersion", 3, "12567"}, {"LibVersion", 4, "900"}, {"LibVersion", 5, ""},
      {"ExeVersion", 0, "9600"},  {"ExeVersion", 1, "9"},  {"ExeVersion", 2, "6"},
      {"ExeVersion", 3, "4321"},  {"ExeVersion", 4, "800"},
      {"WindowsVersion", 0, "5.1.2600"}, {"WindowsVersion", 1, "5"},
      {"WindowsVersion", 2, "1"}, {"WindowsVersion", 3, "2600"}, {"WindowsVersion", 4, "2"},
      {"WindowsVersion", 5, "Service Pack 3"}, {"WindowsVersion", 6, ""},
      {"31941", 2, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.index));
    EXPECT_EQ(Get(c.property, c.index), c.value);
  }

  // The versions of the runtime and the program are read-only; the system's text may be
  // replaced by the program like any SYSTEM text, its parts still read the system.
  Set("ExeVersion", "1");
  Set("LibVersion", "1", 2);
  EXPECT_EQ(Get("ExeVersion"), "9600");
  EXPECT_EQ(Get("LibVersion", 2), "0");
  Set("WindowsVersion", "x");
  EXPECT_EQ(Get("WindowsVersion"), "x");
  EXPECT_EQ(Get("WindowsVersion", 1), "5");
  ResetSystemObject();
  SetOperatingSystemVersion(os);
  EXPECT_EQ(Get("WindowsVersion"), "5.1.2600");

  // Before the native layer reports one, the operating system's version answers nothing.
  SetOperatingSystemVersion(std::nullopt);
  EXPECT_EQ(Get("WindowsVersion"), "");
  EXPECT_EQ(Get("WindowsVersion", 1), "");
}

}  // namespace
}  // namespace tsl::window
