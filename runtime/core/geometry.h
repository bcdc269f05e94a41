// Plain geometry shared by the layers that place and draw things (window placement, image
// drawing). Portable.
#pragma once

#include <cstdint>

namespace tsl::core {

// A rectangle in pixels: left and top inside, right and bottom just outside.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

}  // namespace tsl::core
