// A small reader of the resource directory of a PE file (32- or 64-bit), enough to extract
// the resources of one named type. Portable; every offset is bounds-checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::wdc {

struct PeResource {
  std::string name;  // the resource's name (upper case as stored), or "#id"
  std::vector<std::uint8_t> bytes;
};

// Whether the bytes start like a PE executable ("MZ").
bool LooksLikePe(std::span<const std::uint8_t> file);

// The resources of the named type (compared without regard to case), first language of
// each. False with a reason when the file is not a well-formed PE image.
bool ReadPeResources(std::span<const std::uint8_t> file, std::string_view type,
                     std::vector<PeResource>& out, std::string& error);

}  // namespace tsl::wdc
