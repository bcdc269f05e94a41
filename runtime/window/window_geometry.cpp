// Where a window opens and how big it is. Portable.
#include "runtime/window/window_geometry.h"

#include "runtime/window/description_layout.h"

#include <algorithm>

namespace tsl::window {
namespace {

// One axis: keeps a window inside [lo, hi) when it is larger than that span.
void ClampAxis(std::int32_t& pos, std::int32_t& size, std::int32_t lo, std::int32_t hi) {
  if (size == kUseDefault || hi <= lo) return;
  if (size > hi - lo) {
    size = hi - lo;
    pos = lo;
  }
}

}  // namespace

Placement ComputePlacement(const PlacementInput& in) {
  Placement p;
  if (in.width != kNotGiven)
    p.width = ToPixelsX(in.scale, in.width) + in.frame.left + in.frame.right;
  if (in.height != kNotGiven)
    p.height = ToPixelsY(in.scale, in.height) + in.frame.top + in.frame.bottom + in.status_height;
  if (in.x != kNotGiven) p.x = ToPixelsX(in.scale, in.x) + in.parent_origin.left;
  if (in.y != kNotGiven) p.y = ToPixelsY(in.scale, in.y) + in.parent_origin.top;

  ClampAxis(p.x, p.width, in.work_area.left, in.work_area.right);
  ClampAxis(p.y, p.height, in.work_area.top, in.work_area.bottom);

  if (in.center) {
    const Rect& r = in.reference;
    // A missing size is twice the distance from a left edge at a quarter of the reference
    // to its centre: half the reference, rounded the same way the centre is.
    const std::int32_t cx = (r.left + r.right) / 2;
    const std::int32_t cy = (r.top + r.bottom) / 2;
    if (p.width == kUseDefault) p.width = 2 * (cx - (r.left + r.Width() / 4));
    if (p.height == kUseDefault) p.height = 2 * (cy - (r.top + r.Height() / 4));
    const std::int32_t min_x = in.mdi_child ? 0 : in.work_area.left;
    const std::int32_t min_y = in.mdi_child ? 0 : in.work_area.top;
    if (in.x == kNotGiven) p.x = std::max(min_x, (r.left + r.right - p.width) / 2);
    if (in.y == kNotGiven) p.y = std::max(min_y, (r.top + r.bottom - p.height) / 2);
  }
  return p;
}

}  // namespace tsl::window
