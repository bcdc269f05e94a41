// The image type registry and name resolution (portable): which decoder handles a name
// or a block of bytes, and where the bytes of a named image are found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/images/decoders.h"
#include "runtime/images/image.h"

namespace tsl::images {

class AnimationTimer;
class GifImage;

// What a by-name creator is asked for.
struct LoadRequest {
  const ImageContext* context = nullptr;
  ModuleId module = kFilesFirst;  // kFilesFirst: files only; kResourcesFirst: the program's
  std::string_view name;
  void* owner = nullptr;              // handed through to the creators
  std::uint16_t flags = 0;
};

using ByNameCreator = Image* (*)(const LoadRequest& request);

struct ImageType {
  const char* extension;  // with its dot, compared without regard to case
  ByNameCreator creator;  // or null
  FromDataDecoder decoder;  // or null
};

// The creators and decoders only the platform can provide (icons, the system image list,
// metafiles); null where the build has none.
struct PlatformImageTypes {
  ByNameCreator icon = nullptr;
  ByNameCreator system_image = nullptr;
  ByNameCreator enhanced_metafile = nullptr;
  ByNameCreator metafile = nullptr;
  FromDataDecoder emf = nullptr;
  FromDataDecoder wmf = nullptr;
  // Makes the timer of animated images (see gif_image.h).
  std::unique_ptr<AnimationTimer> (*animation_timer)(GifImage& image) = nullptr;
};
const PlatformImageTypes& GetPlatformImageTypes();  // defined by the host or Win32 side

// Builds the registry on first call; concurrent first calls wait for each other.
void EnsureImageRegistry();
// The registered types in lookup order (the last registered first).
const std::vector<ImageType>& ImageTypes();

// The extension key that selects the types for a name (after the "~" rule): ".ICO" for
// coded icon references and "!ICON:" names, ".I$$" for image-list references and
// "!IMAGE:" names, else the text from the last "." (at most 5 characters, cut at a "["
// or blank in the fifth place), or "" without a ".". Sets *empty for the empty icon.
std::string ExtensionKey(std::string_view name, bool* empty = nullptr);

// The resource name of an image name: without a leading "~", "." replaced by "_", upper case.
std::string ResourceName(std::string_view name);

// Resolves a name to an image (one reference) or null. module is kFilesFirst, kResourcesFirst
// or a module; flags are the initial image_flags.
Image* LoadImageByName(const ImageContext* context, ModuleId module, std::string_view name,
                       void* owner, std::uint16_t flags);

// Decodes a block of bytes with the first from-data decoder that accepts it.
Image* LoadImageFromData(const ImageContext* context, const std::uint8_t* bytes, std::size_t size,
                         void* owner, std::uint16_t flags);

// The image_flags an image control loads its picture with, from its print mode (0 takes
// the runtime-wide default print mode). The control's rule starts from 0x300, takes
// 0x100 instead when bit 0x2 is set and clears 0x100 when bit 0x1 is set. To the loaders
// 0x0200 means size only, which by default would leave every decoded picture the control
// shows empty (its JPEGs would draw nothing); the control always wants the pixels, so
// only kDoNotKeepData is passed on.
std::uint16_t ImageControlLoaderFlags(std::uint16_t print_mode, std::uint16_t default_print_mode);

// The loader shared by the file-based by-name creators: the module's IMAGE resource (unless
// files only), then the file.
Image* LoadBytes(const LoadRequest& request, FromDataDecoder decoder);

}  // namespace tsl::images
