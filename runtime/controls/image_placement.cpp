// Image placement rules. Portable.
#include "runtime/controls/image_placement.h"

#include <algorithm>

namespace tsl::controls {
namespace {

// Tiles are never smaller than this, so a degenerate picture cannot ask for millions.
constexpr std::int32_t kMinTile = 1;
// Enough tiles to cover any client area a window can have at the smallest useful tile.
constexpr std::size_t kMaxTiles = 1u << 16;

}  // namespace

// Only the low two bits count, so 0x05 reads as centred and 0x03 falls through to the default as
// normal.
ImageMode ImageModeOf(std::uint8_t mode_byte) {
  switch (mode_byte & 0x3) {
    case 1:
      return ImageMode::kCentred;
    case 2:
      return ImageMode::kTiled;
    default:
      return ImageMode::kNormal;
  }
}

// Turning tiling off leaves any other mode alone: SetTiled(kCentred, false) stays kCentred, while
// SetTiled(kTiled, false) gives kNormal.
ImageMode SetTiled(ImageMode now, bool on) {
  if (on) return ImageMode::kTiled;
  return now == ImageMode::kTiled ? ImageMode::kNormal : now;
}

// Mirrors SetTiled: switching centring off changes only a centred mode, back to normal.
ImageMode SetCentred(ImageMode now, bool on) {
  if (on) return ImageMode::kCentred;
  return now == ImageMode::kCentred ? ImageMode::kNormal : now;
}

// Each axis is replaced on its own, with no aspect ratio kept: natural 40x30 with max_width 100
// and max_height 0 gives 100x30.
Size DrawnSize(Size natural, std::int32_t max_width, std::int32_t max_height) {
  Size s = natural;
  if (max_width > 0) s.width = max_width;
  if (max_height > 0) s.height = max_height;
  return s;
}

std::vector<core::Rect> PlaceImage(ImageMode mode, Size drawn, const core::Rect& client,
                                   std::int32_t origin_x, std::int32_t origin_y, bool scalable) {
  std::vector<core::Rect> out;
  // An empty picture or client gives no rectangles, which also keeps the tiling loops below from
  // stepping by zero.
  if (drawn.width <= 0 || drawn.height <= 0 || client.Width() <= 0 || client.Height() <= 0)
    return out;
  const std::int32_t left = client.left - origin_x, top = client.top - origin_y;
  switch (mode) {
    case ImageMode::kNormal:
      if (scalable)
        out.push_back(client);
      else
        out.push_back({left, top, left + drawn.width, top + drawn.height});
      break;
    case ImageMode::kCentred: {
      // Example: client left 10 and width 100, drawn width 40, origin 0 gives x = 10 + 30 = 40; a
      // picture wider than the client gets a negative offset.
      const std::int32_t x = client.left + (client.Width() - drawn.width) / 2 - origin_x;
      const std::int32_t y = client.top + (client.Height() - drawn.height) / 2 - origin_y;
      out.push_back({x, y, x + drawn.width, y + drawn.height});
      break;
    }
    case ImageMode::kTiled: {
      // Tiles start at the client's own top left and ignore the scroll origin.
      const std::int32_t w = std::max(drawn.width, kMinTile), h = std::max(drawn.height, kMinTile);
      for (std::int32_t y = client.top; y < client.bottom; y += h)
        for (std::int32_t x = client.left; x < client.right; x += w) {
          // Past kMaxTiles the tiles placed so far are returned, so the client may be only partly
          // covered.
          if (out.size() >= kMaxTiles) return out;
          out.push_back({x, y, x + w, y + h});
        }
      break;
    }
  }
  return out;
}

std::int32_t ScrollRange(std::int32_t picture, std::int32_t client) {
  // Picture 500 in a client of 300 gives 200.
  return picture > client ? picture - client : 0;
}

std::int32_t ClampScroll(std::int32_t requested, std::int32_t range) {
  // A negative range is taken as 0, which keeps std::clamp's low bound no higher than its high
  // one.
  return std::clamp(requested, 0, std::max(range, 0));
}

std::int32_t NormaliseAngle(std::int32_t tenths) {
  // C++ % keeps the dividend's sign, so -10 % 3600 is -10 and the result is 3590.
  const std::int32_t m = tenths % 3600;
  return m < 0 ? m + 3600 : m;
}

}  // namespace tsl::controls
