// The host build's resource source: no modules and no resources, so every lookup there
// goes through a source a test installs.
#include "runtime/window/description_lookup.h"

namespace tsl::window {
namespace {

class EmptySource final : public ResourceSource {
 public:
  std::optional<ModuleId> ResourceInstance() override { return std::nullopt; }
  std::vector<ModuleId> LoadedModules() override { return {}; }
  std::optional<std::span<const std::uint8_t>> FindDescriptionResource(ModuleId,
                                                                       std::string_view) override {
    return std::nullopt;
  }
};

}  // namespace

ResourceSource& PlatformResourceSource() {
  static EmptySource source;
  return source;
}

}  // namespace tsl::window
