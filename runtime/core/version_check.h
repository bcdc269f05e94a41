// Version records of modules and the check that decides whether a module built with
// some runtime version may join a process. Portable: the caller shows the message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/module_table.h"

namespace tsl::core {

struct VersionRecord {
  std::uint8_t minor = 0;
  std::uint8_t major = 0;
  std::uint16_t build = 0;
  std::uint8_t build_kind = 0;  // 1 beta
  std::uint8_t reserved = 0;
  std::uint16_t rtl = 0;
};

// The version this runtime was built as; used for a process record created without a
// descriptor.
VersionRecord BuiltInVersion();

VersionRecord MakeVersionRecord(const ModuleDescriptor& d);

enum class VersionResult : int {
  kCompatible = 0,
  kTooOld = 1,          // built with 6.0 or below (major 0)
  kBetaModule = 2,      // a beta module in a release process
  kRtlOlder = 3,        // module's RTL generation older than the process's
  kRtlNewerGen = 4,     // module's RTL generation newer than the process's
  kOtherMajor = 5,      // no RTL number and another major version
  kNeedsNewer = 6,      // module needs a newer RTL or minor version
};

VersionResult CheckVersion(const VersionRecord& module, const VersionRecord& process);

inline constexpr const char* kVersionCaption = "Tessel 10.0";

// The text shown for a non-compatible result. `module_name` is the module's file name,
// empty when it is not known.
std::string VersionMessage(VersionResult result, const VersionRecord& module,
                           const VersionRecord& process, std::string_view module_name,
                           bool is_program);

}  // namespace tsl::core
