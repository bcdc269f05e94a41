// Where the image control puts its picture, without a window: the display modes (own
// size at the top left, centred, tiled), stretching by MaxWidth and MaxHeight, scroll
// ranges and positions, the mode properties and angles. Portable.
#pragma once

#include "runtime/core/geometry.h"

#include <cstdint>
#include <vector>

namespace tsl::controls {

enum class ImageMode : int { kNormal = 0, kCentred = 1, kTiled = 2 };

// The display mode byte's low two bits (3 is treated as normal).
ImageMode ImageModeOf(std::uint8_t mode_byte);

// The Tiled and Centered properties: on sets the mode, off clears it only when it was
// that mode.
ImageMode SetTiled(ImageMode now, bool on);
ImageMode SetCentred(ImageMode now, bool on);

struct Size {
  std::int32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The size the picture is drawn at: its natural size, with MaxWidth and MaxHeight
// (pixels; 0 or less ignored) replacing the axis they give.
Size DrawnSize(Size natural, std::int32_t max_width, std::int32_t max_height);

// The rectangles the picture is drawn into inside `client`, scrolled by `origin`: one at
// the top left (a scalable picture fills the client instead), one centred (the caller
// clips), or the tiles covering the client.
std::vector<core::Rect> PlaceImage(ImageMode mode, Size drawn, const core::Rect& client,
                                   std::int32_t origin_x, std::int32_t origin_y, bool scalable);

// A scroll bar's range: how far the picture reaches past the client, 0 when it fits.
std::int32_t ScrollRange(std::int32_t picture, std::int32_t client);
// A requested scroll position clamped to 0..range.
std::int32_t ClampScroll(std::int32_t requested, std::int32_t range);

// An angle in tenths of a degree taken into 0..3599, negatives included.
std::int32_t NormaliseAngle(std::int32_t tenths);

}  // namespace tsl::controls
