// Module/process version compatibility: results and message texts.
#include "runtime/core/version_check.h"

#include <gtest/gtest.h>

namespace tsl::core {
namespace {

// Narrows each argument to its field's width: major, minor and kind to 8 bits, build and RTL to 16
// bits. The kind defaults to 0.
VersionRecord V(int major, int minor, int build, int rtl, int kind = 0) {
  VersionRecord v;
  v.major = static_cast<std::uint8_t>(major);
  v.minor = static_cast<std::uint8_t>(minor);
  v.build = static_cast<std::uint16_t>(build);
  v.rtl = static_cast<std::uint16_t>(rtl);
  v.build_kind = static_cast<std::uint8_t>(kind);
  return v;
}

// The expectations show the descriptor's version 10000 read as 10.0 and 9650 as 9.6, with build
// and kind copied unchanged.
TEST(VersionCheck, RecordFromDescriptor) {
  ModuleDescriptor d{};
  d.version = 10000;
  d.build = 12567;
  d.rtl_number = 900;
  d.build_kind = 1;
  VersionRecord v = MakeVersionRecord(d);
  EXPECT_EQ(v.major, 10);
  EXPECT_EQ(v.minor, 0);
  EXPECT_EQ(v.build, 12567);
  EXPECT_EQ(v.build_kind, 1);
  EXPECT_EQ(v.rtl, 0) << "without the signature the RTL number is not read";
  // The RTL number is taken only once rtl_signature equals kRtlSignature.
  d.rtl_signature = kRtlSignature;
  d.version = 9650;
  d.build_kind = 0;
  v = MakeVersionRecord(d);
  EXPECT_EQ(v.rtl, 900);
  EXPECT_EQ(v.major, 9);
  EXPECT_EQ(v.minor, 6);
  // A 9.6 module with RTL 900 is compatible with the built-in 10.0 RTL 900 process, so equal RTL
  // numbers accept a different major and minor.
  EXPECT_EQ(CheckVersion(MakeVersionRecord(d), BuiltInVersion()), VersionResult::kCompatible);
}

TEST(VersionCheck, ResultsAndTexts) {
  const VersionRecord process = BuiltInVersion();  // 10.0 build 12567 RTL 900
  // Lacking an RTL number, this process makes the checks fall back to the major and minor digits.
  const VersionRecord process_no_rtl = V(10, 0, 12567, 0);
  // m is the module and p the process. is_program picks the "program" or "DLL" wording. An empty
  // name gives "This program" or "A component DLL" instead of a file name. The cases show that RTL
  // 8 and RTL 800 pass as the same generation, while RTL 8 against RTL 700 asks for RTL8xx.
  struct Case {
    VersionRecord m, p;
    bool is_program;
    const char* name;
    VersionResult result;
    const char* text;
  } cases[] = {
      {V(10, 0, 12567, 900), process, true, "a.exe", VersionResult::kCompatible, ""},
      {V(10, 0, 1, 900, 1), V(10, 0, 1, 900, 1), false, "b.dll", VersionResult::kCompatible,
       ""},
      {V(10, 0, 1, 8), V(10, 0, 1, 800), false, "c.dll", VersionResult::kCompatible, ""},
      {V(0, 5, 1, 900), process, false, "old.dll", VersionResult::kTooOld,
       "old.dll was built using Tessel 6.0 or below\r\n"
       "Please, obtain a newer version of this DLL"},
      {V(10, 0, 12000, 900, 1), process, true, "", VersionResult::kBetaModule,
       "This program was built using the beta version of Tessel 10.000.12000\r\n"
       "Please, obtain a newer version of this program"},
      {V(10, 0, 1, 800), process, false, "", VersionResult::kRtlOlder,
       "A component DLL or one of its component DLLs was linked to a Tessel RTL version "
       "older than 10.000 (RTL900)\r\nAll binaries must use the same RTL version, please "
       "obtain a newer version of this DLL"},
      // RTL 8 counts as generation 8 in the comparison.
      {V(10, 0, 1, 8), process, false, "x.dll", VersionResult::kRtlOlder,
       "x.dll or one of its component DLLs was linked to a Tessel RTL version older than "
       "10.000 (RTL900)\r\nAll binaries must use the same RTL version, please obtain a "
       "newer version of this DLL"},
      {V(11, 0, 1, 1000), process, false, "n.dll", VersionResult::kRtlNewerGen,
       "n.dll can work incorrectly with Tessel version 10.000 (RTL900)\r\n"
       "The RTL10xx is required"},
      {V(10, 0, 1, 8), V(10, 0, 1, 700), false, "o.dll", VersionResult::kRtlNewerGen,
       "o.dll can work incorrectly with Tessel version 10.000 (RTL700)\r\n"
       "The RTL8xx is required"},
      {V(10, 0, 1, 905), process, false, "p.dll", VersionResult::kNeedsNewer,
       "p.dll can work incorrectly with Tessel version 10.000 (RTL900)\r\n"
       "The RTL905 or newer is required"},
      // Without RTL numbers the major and minor digits decide.
      {V(9, 5, 1, 0), process_no_rtl, true, "q.exe", VersionResult::kOtherMajor,
       "q.exe requires Tessel version 9.500\r\nCurrent version is 10.000.12567"},
      {V(10, 1, 123, 0), process_no_rtl, false, "r.dll", VersionResult::kNeedsNewer,
       "r.dll requires Tessel version 10.100.123 or later\r\nCurrent version is 10.000.12567"},
      {V(10, 0, 99, 0), V(10, 1, 5, 0), false, "s.dll", VersionResult::kCompatible, ""},
      // A module without an RTL number in an RTL 900 process: an older generation.
      {V(10, 0, 1, 0), process, false, "t.dll", VersionResult::kRtlOlder,
       "t.dll or one of its component DLLs was linked to a Tessel RTL version older than "
       "10.000 (RTL900)\r\nAll binaries must use the same RTL version, please obtain a "
       "newer version of this DLL"},
  };
  // The index goes into SCOPED_TRACE, so a failure names the case that broke.
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    VersionResult r = CheckVersion(c.m, c.p);
    // Compared as ints, so a mismatch prints readable numbers.
    EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.result));
    // The message is checked for every result, including kCompatible, whose expected text is
    // empty.
    EXPECT_EQ(VersionMessage(r, c.m, c.p, c.name, c.is_program), c.text);
  }
}

}  // namespace
}  // namespace tsl::core
