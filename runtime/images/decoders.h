// The from-data decoders of the raster formats (portable). Each takes the bytes and
// answers a new image (one reference) or null when it does not accept them. None of them
// throws; memory exhaustion posts "Insufficient Memory" and answers null.
#pragma once

#include <cstdint>

#include "runtime/images/image.h"

namespace tsl::images {

struct DecodeRequest {
  const ImageContext* context = nullptr;
  std::uint16_t flags = 0;  // image_flags the image starts with (kEmptyImage: size only)
};

using FromDataDecoder = Image* (*)(const ImageBytes& bytes, const DecodeRequest& request);

Image* DecodeBmp(const ImageBytes& bytes, const DecodeRequest& request);
Image* DecodePcx(const ImageBytes& bytes, const DecodeRequest& request);
Image* DecodeJpeg(const ImageBytes& bytes, const DecodeRequest& request);
Image* DecodePng(const ImageBytes& bytes, const DecodeRequest& request);
Image* DecodeGif(const ImageBytes& bytes, const DecodeRequest& request);

// Converts the size of a new raster image from 75 dots per inch to the device's when the
// context asks for it (pictures drawn on a printer).
void ApplyDeviceScaling(Image& image, const ImageContext* context);

}  // namespace tsl::images
