// The image type registry, name rules and loaders (portable).
#include "runtime/images/image_registry.h"

#include <cctype>
#include <iterator>
#include <memory>
#include <new>

#include "runtime/images/image_error.h"
#include "runtime/images/image_source.h"
#include "runtime/core/ascii_case.h"

namespace tsl::images {
namespace {

// Names that start with either prefix, compared without regard to case, pick their key in
// ExtensionKey even when a dot follows later in the name.
constexpr std::string_view kIconPrefix = "!ICON:";
constexpr std::string_view kImageListPrefix = "!IMAGE:";
// The length counts the dot, so ".JPEG" and ".JFIF" fit whole while longer extensions are cut to
// five characters.
constexpr std::size_t kMaxExtensionLength = 5;

// Each file-based creator hands its decoder to LoadBytes, which tries the module's IMAGE resource
// before the file.
Image* CreateBmp(const LoadRequest& r) { return LoadBytes(r, DecodeBmp); }
Image* CreateGif(const LoadRequest& r) { return LoadBytes(r, DecodeGif); }
Image* CreatePcx(const LoadRequest& r) { return LoadBytes(r, DecodePcx); }
Image* CreateJpeg(const LoadRequest& r) { return LoadBytes(r, DecodeJpeg); }
Image* CreatePng(const LoadRequest& r) { return LoadBytes(r, DecodePng); }

// The platform entries may hold null creators or decoders; the lookups skip a null slot, so an
// extension such as ".EXE" stays listed but loads nothing on a build without icons.
std::vector<ImageType> BuildRegistry() {
  const PlatformImageTypes& p = GetPlatformImageTypes();
  // In order of registration; every entry goes to the head of the list.
  const ImageType registered[] = {
      {".BMP", CreateBmp, DecodeBmp},
      {".GIF", CreateGif, DecodeGif},
      {".PCX", CreatePcx, DecodePcx},
      {".JPG", CreateJpeg, DecodeJpeg},
      {".JPEG", CreateJpeg, nullptr},
      {".JPE", CreateJpeg, nullptr},
      {".JFIF", CreateJpeg, nullptr},
      {".PNG", CreatePng, DecodePng},
      {".EXE", p.icon, nullptr},
      {".DLL", p.icon, nullptr},
      {".ICO", p.icon, nullptr},
      {".CUR", p.icon, nullptr},
      {".ANI", p.icon, nullptr},
      {".I$$", p.system_image, nullptr},
      {".EMF", p.enhanced_metafile, p.emf},
      {".WMF", p.metafile, p.wmf},
      {".TMP", p.metafile, nullptr},
  };
  // Built from reverse iterators, so ".TMP" is looked up first and ".BMP" last; LoadImageFromData
  // therefore tries the WMF and EMF decoders, then PNG, JPEG, PCX, GIF and BMP.
  return std::vector<ImageType>(std::rbegin(registered), std::rend(registered));
}

// The request is taken by value, so each attempt sets its own module without changing the caller's
// request.
Image* TryCreator(ByNameCreator creator, LoadRequest request, ModuleId module) {
  request.module = module;
  return creator(request);
}

}  // namespace

// Calling ImageTypes is enough: its function-local static is built on the first call.
void EnsureImageRegistry() { ImageTypes(); }

const std::vector<ImageType>& ImageTypes() {
  // Built by the first caller; a concurrent first caller waits inside the static's
  // initialisation, which takes no window messages: building calls no window code.
  static const std::vector<ImageType> types = BuildRegistry();
  return types;
}

// A first byte of 255 marks a coded reference: kinds 0 to 2 are icons whose number is bytes 2 and
// 3, low byte first. For example FF 01 00 00 gives ".ICO" with *empty set, as does a name shorter
// than 4 bytes. Kinds 3 and 4 give ".I$$", and other kinds fall through to the text rules.
std::string ExtensionKey(std::string_view name, bool* empty) {
  if (empty) *empty = false;
  if (name.size() >= 2 && static_cast<unsigned char>(name[0]) == 255) {
    const unsigned kind = static_cast<unsigned char>(name[1]);
    if (kind < 3) {
      unsigned number = name.size() >= 4 ? static_cast<unsigned char>(name[2]) |
                                                (static_cast<unsigned char>(name[3]) << 8)
                                          : 0;
      if (number == 0 && empty) *empty = true;
      return ".ICO";
    }
    if (kind == 3 || kind == 4) return ".I$$";
  }
  if (core::StartsWithNoCase(name, kIconPrefix)) {
    if (core::EqualNoCase(name.substr(kIconPrefix.size()), "NONE") && empty) *empty = true;
    return ".ICO";
  }
  if (core::StartsWithNoCase(name, kImageListPrefix)) return ".I$$";
  // The last dot wins, so "pic.v1.bmp" gives ".bmp"; the key keeps the name's case because the
  // registry compares without regard to case.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  // For example "a.BMP[2]" first gives ".BMP[", which is cut to ".BMP".
  std::string key(name.substr(dot, kMaxExtensionLength));
  if (key.size() == kMaxExtensionLength && (key[4] == '[' || key[4] == ' ')) key.resize(4);
  return key;
}

// For example "~logo.png" becomes "LOGO_PNG".
std::string ResourceName(std::string_view name) {
  if (!name.empty() && name[0] == '~') name.remove_prefix(1);
  std::string out(name);
  for (char& c : out) c = c == '.' ? '_' : core::AsciiUpper(c);
  return out;
}

Image* LoadImageByName(const ImageContext* context, ModuleId module, std::string_view name,
                       void* owner, std::uint16_t flags) {
  if (name.empty() || name[0] == '\0') return nullptr;
  if (name[0] == '~') {
    name.remove_prefix(1);
    // The "~" only redirects a files-first request to resources; an explicit module is kept.
    if (module == kFilesFirst) module = kResourcesFirst;
    if (name.empty()) return nullptr;
  }
  bool empty = false;
  std::string key = ExtensionKey(name, &empty);
  if (key.empty()) return nullptr;
  if (empty) flags |= kEmptyImage;
  LoadRequest request{context, module, name, owner, flags};
  const ModuleId program = CurrentImageSource().ProgramModule();
  // Each entry with a creator and a matching key gets a turn, and the first image returned ends
  // the search.
  for (const ImageType& type : ImageTypes()) {
    if (!type.creator || !core::EqualNoCase(type.extension, key)) continue;
    Image* image = nullptr;
    ModuleId m = module;
    // Files-first still falls back to resources: the file attempt carries kLookedUpAsFile, then m
    // switches so the resource branch below runs when no file image came back.
    if (m == kFilesFirst) {
      LoadRequest files = request;
      files.flags |= kLookedUpAsFile;
      image = TryCreator(type.creator, files, kFilesFirst);
      m = kResourcesFirst;
    }
    if (!image && m == kResourcesFirst) {
      ModuleId own = context ? context->Module() : kNoModule;
      // The context's own module is searched before the program's, but skipped when it is the
      // program, since kResourcesFirst already resolves to ProgramModule in LoadBytes.
      if (own != kNoModule && own != program) image = TryCreator(type.creator, request, own);
      if (!image) image = TryCreator(type.creator, request, kResourcesFirst);
    } else if (!image && m != kFilesFirst) {
      image = TryCreator(type.creator, request, m);
    }
    if (image) return image;
  }
  return nullptr;
}

Image* LoadImageFromData(const ImageContext* context, const std::uint8_t* bytes, std::size_t size,
                         void* owner, std::uint16_t flags) {
  // Every decoder then sees the same borrowed bytes, and the first one that returns an image wins.
  if (!bytes || size == 0) return nullptr;
  ImageBytes borrowed{bytes, size, nullptr};
  DecodeRequest request{context, flags};
  core::Status failed;  // the first decoder that ran out of memory
  for (const ImageType& type : ImageTypes()) {
    if (!type.decoder) continue;
    const Decoded decoded = type.decoder(borrowed, request);
    // Only the first error is kept, and it is posted only if no later decoder succeeds.
    if (!decoded.ok() && failed.ok()) failed = decoded.error();
    Image* image = decoded.ok() ? *decoded : nullptr;
    if (!image) continue;
    // The bytes are copied unless the caller asked not to keep them and the image does not draw
    // from them.
    if (image->DrawsFromData() || !(flags & kDoNotKeepData)) {
      // The caller's bytes are only lent: the image keeps a private copy.
      try {
        auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes, bytes + size);
        image->set_data(ImageBytes{copy->data(), copy->size(), copy});
      } catch (const std::bad_alloc&) {
        // The image is released before posting, so its one reference does not remain when null is
        // returned.
        image->Release();
        PostImageError(ImageError::kInsufficientMemory);
        return nullptr;
      }
    }
    // An empty name records that the image came from data rather than a file.
    image->set_source("", size, 0);
    return image;
  }
  if (!failed.ok()) PostImageError(failed.error());
  return nullptr;
}

// For example a mode of 0 with a default of 0 yields kDoNotKeepData, since bit 0x2 is clear and
// kEmptyImage is masked off; mode 1 or 3 yields 0, and mode 2 yields kDoNotKeepData.
std::uint16_t ImageControlLoaderFlags(std::uint16_t print_mode, std::uint16_t default_print_mode) {
  const std::uint16_t mode = print_mode ? print_mode : default_print_mode;
  std::uint16_t flags = kDoNotKeepData | kEmptyImage;
  if (mode & 0x2) flags = kDoNotKeepData;
  if (mode & 0x1) flags &= static_cast<std::uint16_t>(~kDoNotKeepData);
  return static_cast<std::uint16_t>(flags & ~kEmptyImage);
}

Image* LoadBytes(const LoadRequest& request, FromDataDecoder decoder) {
  ImageSource& source = CurrentImageSource();
  DecodeRequest decode{request.context, request.flags};
  Image* image = nullptr;
  std::size_t size = 0;
  std::uint32_t file_time = 0;
  core::Status failed;  // the first decoding that ran out of memory
  // The decoders post nothing: a failure is posted here, once, and only when neither the
  // resource nor the file gives an image.
  auto run = [&](const ImageBytes& bytes) -> Image* {
    const Decoded decoded = decoder(bytes, decode);
    if (!decoded.ok()) {
      if (failed.ok()) failed = decoded.error();
      return nullptr;
    }
    return *decoded;
  };
  // A files-only request skips the resource lookup altogether.
  if (request.module != kFilesFirst) {
    ModuleId module = request.module == kResourcesFirst ? source.ProgramModule() : request.module;
    ImageBytes resource;
    if (source.FindImageResource(module, ResourceName(request.name), resource)) {
      image = run(resource);
      if (image) {
        size = resource.size;
        image->set_module(module);
        // The resource bytes are attached when the decoder kept data or the caller did not ask to
        // drop it; kDataIsResource marks that they belong to the module.
        if (!image->data().empty() || !(request.flags & kDoNotKeepData)) {
          image->set_data(resource);
          image->set_image_flags(image->image_flags() | kDataIsResource);
        }
      }
    }
  }
  if (!image) {
    ImageBytes file;
    std::string name(request.name);
    // The file is read only when no resource image was made; for a resource image file_time stays
    // 0.
    if (source.ReadFile(name, file, file_time)) {
      image = run(file);
      if (image) {
        size = file.size;
        // With kDoNotKeepData and no data kept by the decoder, the data is cleared so no file
        // bytes stay with the image.
        if (!image->data().empty() || !(request.flags & kDoNotKeepData)) image->set_data(file);
        else image->set_data({});
      }
    }
  }
  if (image) image->set_source(std::string(request.name), size, file_time);
  else if (!failed.ok()) PostImageError(failed.error());
  return image;
}

}  // namespace tsl::images
