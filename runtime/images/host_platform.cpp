// The host build's platform side of the image layer (portable): files only, no
// resources, and no icon, image-list or metafile services.
#include "runtime/images/image_registry.h"
#include "runtime/images/image_source.h"

namespace tsl::images {
namespace {

class HostImageSource final : public ImageSource {
 public:
  ModuleId ProgramModule() const override { return kNoModule; }
  bool FindImageResource(ModuleId, const std::string&, ImageBytes&) override { return false; }
  bool ReadFile(const std::string& name, ImageBytes& out, std::uint32_t& file_time) override {
    return ReadWholeFile(name, out, &file_time);
  }
};

}  // namespace

ImageSource& DefaultImageSource() {
  static HostImageSource source;
  return source;
}

const PlatformImageTypes& GetPlatformImageTypes() {
  static const PlatformImageTypes none{};
  return none;
}

}  // namespace tsl::images
