// JPEG decoding through libjpeg (portable). The decoder itself is DecodeJpeg in decoders.h.
#pragma once

namespace tsl::images {

// Where the decoder's warning and error texts go ("WARNING(n): text", "ERROR(n): text").
// None by default: the program shows none of them. Process-wide; set it before decoding.
// Returns the previous sink.
using JpegMessageSink = void (*)(const char* message);
JpegMessageSink SetJpegMessageSink(JpegMessageSink sink);

}  // namespace tsl::images
