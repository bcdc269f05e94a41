// Scroll positions of a window's client area. Portable.
#include "runtime/window/window_scroll.h"

#include <algorithm>
#include <cstdint>

namespace tsl::window {

int MaxScrollPosition(const ScrollAxis& axis) { return std::max(0, axis.extent - axis.view); }

int ClampScrollPosition(const ScrollAxis& axis, int position) {
  return std::clamp(position, 0, MaxScrollPosition(axis));
}

int NextScrollPosition(const ScrollAxis& axis, ScrollRequest request, int thumb) {
  const std::int64_t line = std::max(1, axis.line);
  const std::int64_t page = std::max<std::int64_t>(line, axis.view);
  std::int64_t next = axis.position;
  switch (request) {
    case ScrollRequest::kLineUp: next -= line; break;
    case ScrollRequest::kLineDown: next += line; break;
    case ScrollRequest::kPageUp: next -= page; break;
    case ScrollRequest::kPageDown: next += page; break;
    case ScrollRequest::kThumbPosition:
    case ScrollRequest::kThumbTrack: next = thumb; break;
    case ScrollRequest::kTop: next = 0; break;
    case ScrollRequest::kBottom: next = MaxScrollPosition(axis); break;
    case ScrollRequest::kEndScroll:
    default: break;
  }
  // Computed in 64 bits: a position near the limits plus a page must not wrap.
  next = std::clamp<std::int64_t>(next, 0, MaxScrollPosition(axis));
  return static_cast<int>(next);
}

}  // namespace tsl::window
