// Version records and the compatibility rules between a module and its process.
#include "runtime/core/version_check.h"

#include <cstdio>

namespace tsl::core {
namespace {

// The runtime's own version: BuiltInVersion splits 10000 into major 10 (10000 / 1000) and minor 0
// ((10000 / 100) % 10), and takes the build and RTL number as they stand.
constexpr std::uint16_t kVersion = 10000;
constexpr std::uint16_t kBuild = 12567;
constexpr std::uint16_t kRtl = 900;

// RTL 8 is the old spelling of generation 8.
int RtlGeneration(int rtl) { return rtl == 8 ? 800 : rtl; }

// Major and minor as one number for messages, printed as its thousands and a three-digit
// remainder: major 10 with minor 2 gives 10200, shown as "10.200".
int Combined(const VersionRecord& v) { return v.major * 1000 + v.minor * 100; }

}  // namespace

VersionRecord BuiltInVersion() {
  VersionRecord v;
  v.minor = static_cast<std::uint8_t>((kVersion / 100) % 10);
  v.major = static_cast<std::uint8_t>(kVersion / 1000);
  v.build = kBuild;
  v.rtl = kRtl;
  return v;
}

VersionRecord MakeVersionRecord(const ModuleDescriptor& d) {
  VersionRecord v;
  v.minor = static_cast<std::uint8_t>((d.version / 100) % 10);
  v.major = static_cast<std::uint8_t>(d.version / 1000);
  v.build = d.build;
  v.build_kind = d.build_kind;
  // A descriptor without the expected RTL signature gets RTL 0, which CheckVersion treats as a
  // module with no RTL number.
  v.rtl = d.rtl_signature == kRtlSignature ? d.rtl_number : 0;
  return v;
}

// The checks run in a fixed order and the first that fails decides. RTL numbers are compared first
// by generation (hundreds): a module with RTL 8 counts as 800, so against a process with RTL 900,
// 8 < 9 gives kRtlOlder.
VersionResult CheckVersion(const VersionRecord& m, const VersionRecord& p) {
  if (m.major == 0) return VersionResult::kTooOld;
  if (m.build_kind == 1 && p.build_kind != 1) return VersionResult::kBetaModule;
  int r = RtlGeneration(m.rtl);
  if (r / 100 < p.rtl / 100) return VersionResult::kRtlOlder;
  if (r / 100 > p.rtl / 100) return VersionResult::kRtlNewerGen;
  // Within one generation the raw numbers are compared, so a module with RTL 8 in a process with
  // RTL 800 passes (8 is not above 800).
  if (m.rtl > p.rtl) return VersionResult::kNeedsNewer;
  // A module reaches this point with r 0 only when the process RTL is below 100, since a higher
  // process generation has already returned kRtlOlder; major and minor then decide.
  if (r == 0) {
    if (m.major != p.major) return VersionResult::kOtherMajor;
    if (m.minor > p.minor) return VersionResult::kNeedsNewer;
  }
  return VersionResult::kCompatible;
}

std::string VersionMessage(VersionResult result, const VersionRecord& m,
                           const VersionRecord& p, std::string_view module_name,
                           bool is_program) {
  std::string name(module_name);
  // An empty module name falls back to a generic subject, so the message still reads as a
  // sentence.
  if (name.empty()) name = is_program ? "This program" : "A component DLL";
  const char* kind = is_program ? "program" : "DLL";
  const char* n = name.c_str();
  int mv = Combined(m), pv = Combined(p);
  // snprintf cuts any text longer than the buffer instead of writing past it.
  char buf[1024];
  switch (result) {
    case VersionResult::kCompatible:
      return {};
    case VersionResult::kTooOld:
      std::snprintf(buf, sizeof buf,
                    "%s was built using Tessel 6.0 or below\r\n"
                    "Please, obtain a newer version of this %s",
                    n, kind);
      break;
    case VersionResult::kBetaModule:
      std::snprintf(buf, sizeof buf,
                    "%s was built using the beta version of Tessel %d.%03d.%d\r\n"
                    "Please, obtain a newer version of this %s",
                    n, mv / 1000, mv % 1000, m.build, kind);
      break;
    case VersionResult::kRtlOlder:
      std::snprintf(buf, sizeof buf,
                    "%s or one of its component DLLs was linked to a Tessel RTL version "
                    "older than %d.%03d (RTL%d)\r\n"
                    "All binaries must use the same RTL version, please obtain a newer "
                    "version of this %s",
                    n, pv / 1000, pv % 1000, p.rtl, kind);
      break;
    case VersionResult::kRtlNewerGen:
      // The required generation is the one the comparison used, so RTL 8 reads "RTL8xx".
      std::snprintf(buf, sizeof buf,
                    "%s can work incorrectly with Tessel version %d.%03d (RTL%d)\r\n"
                    "The RTL%dxx is required",
                    n, pv / 1000, pv % 1000, p.rtl, RtlGeneration(m.rtl) / 100);
      break;
    case VersionResult::kOtherMajor:
      std::snprintf(buf, sizeof buf,
                    "%s requires Tessel version %d.%03d\r\nCurrent version is %d.%03d.%d", n,
                    mv / 1000, mv % 1000, pv / 1000, pv % 1000, p.build);
      break;
    case VersionResult::kNeedsNewer:
      // A module with an RTL number is told which RTL it needs; a module without one is told the
      // version and build it needs.
      if (m.rtl != 0)
        std::snprintf(buf, sizeof buf,
                      "%s can work incorrectly with Tessel version %d.%03d (RTL%d)\r\n"
                      "The RTL%d or newer is required",
                      n, pv / 1000, pv % 1000, p.rtl, m.rtl);
      else
        std::snprintf(buf, sizeof buf,
                      "%s requires Tessel version %d.%03d.%d or later\r\n"
                      "Current version is %d.%03d.%d",
                      n, mv / 1000, mv % 1000, m.build, pv / 1000, pv % 1000, p.build);
      break;
  }
  return buf;
}

}  // namespace tsl::core
