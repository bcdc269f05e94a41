// JPEG decoding through libjpeg (portable). The decoder itself is DecodeJpeg in decoders.h.
#pragma once

namespace tsl::images {

// Where the decoder's warning and error texts go ("WARNING(n): text", "ERROR(n): text").
// None by default: the program shows none of them. Process-wide; set it before decoding.
using JpegMessageSink = void (*)(const char* message);
void SetJpegMessageSink(JpegMessageSink sink);

}  // namespace tsl::images
