// Where a window opens and how big it is: the client size from the description, the frame
// around it, the position relative to the native parent, clamping to the work area and
// centring. Portable: the frame's extents are measured by the caller and passed as data.
#pragma once

#include "runtime/core/geometry.h"
#include "runtime/window/window_units.h"

#include <cstdint>

namespace tsl::window {

using core::Rect;

// Pixels the non-client parts add to a client area of the computed style: borders on each
// side, the caption and a menu line (whatever the system measures for that style).
struct FrameExtents {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PlacementInput {
  std::int32_t x, y, width, height;  // window units; kNotGiven when not given
  UnitScale scale;
  FrameExtents frame;
  std::int32_t status_height = 0;  // the status bar's height, 0 without one
  bool mdi_child = false;
  bool center = false;       // CENTER, for a window without a native window yet
  Rect parent_origin;        // the native parent's window rectangle (MDI child: zero)
  Rect work_area;            // the monitor's work area (MDI child: the MDI client's area)
  Rect reference;            // what CENTER centres on
};

// The values for the native creation: pixels, or kUseDefault where the system chooses.
inline constexpr std::int32_t kUseDefault = static_cast<std::int32_t>(0x80000000u);
struct Placement {
  std::int32_t x = kUseDefault, y = kUseDefault, width = kUseDefault, height = kUseDefault;
  bool operator==(const Placement&) const = default;
};

Placement ComputePlacement(const PlacementInput& in);

}  // namespace tsl::window
