// The from-data decoders of the raster formats (portable). Each takes the bytes and
// answers a new image (one reference), null when it does not accept them, or
// kInsufficientMemory when memory runs out. None of them throws or posts: the loader that
// called it posts (LoadBytes, LoadImageFromData).
#pragma once

#include <cstdint>

#include "runtime/core/result.h"
#include "runtime/images/image.h"

namespace tsl::images {

struct DecodeRequest {
  const ImageContext* context = nullptr;
  std::uint16_t flags = 0;  // image_flags the image starts with (kEmptyImage: size only)
};

// A decoder's answer: a new image, null (not accepted), or an error number.
using Decoded = core::Result<Image*>;
using FromDataDecoder = Decoded (*)(const ImageBytes& bytes, const DecodeRequest& request);

Decoded DecodeBmp(const ImageBytes& bytes, const DecodeRequest& request);
Decoded DecodePcx(const ImageBytes& bytes, const DecodeRequest& request);
Decoded DecodeJpeg(const ImageBytes& bytes, const DecodeRequest& request);
Decoded DecodePng(const ImageBytes& bytes, const DecodeRequest& request);
Decoded DecodeGif(const ImageBytes& bytes, const DecodeRequest& request);

// Converts the size of a new raster image from 75 dots per inch to the device's when the
// context asks for it (pictures drawn on a printer).
void ApplyDeviceScaling(Image& image, const ImageContext* context);

}  // namespace tsl::images
