// Scrolling a window's client area: where a scroll request moves the view along one axis,
// given the extent of the window's controls and the size of the visible area. Portable.
#pragma once

namespace tsl::window {

// The requests a scroll bar makes; the numbers are the system's SB_ codes.
enum class ScrollRequest {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

// One axis of a scrolled window, in pixels.
struct ScrollAxis {
  int extent = 0;    // how far the content reaches (the controls' farthest edge)
  int view = 0;      // the visible part of the client area
  int position = 0;  // the first visible pixel of the content
  int line = 1;      // one line step (a character's width or height)
};

// The largest position that still fills the view: extent - view, never below 0.
int MaxScrollPosition(const ScrollAxis& axis);
// `position` kept within 0 .. MaxScrollPosition.
int ClampScrollPosition(const ScrollAxis& axis, int position);
// Where `request` moves the view: lines by `line` (at least 1), pages by `view` (at least
// one line), the thumb to `thumb`, top and bottom to the ends. Always within range;
// kEndScroll and unknown requests keep the position (clamped).
int NextScrollPosition(const ScrollAxis& axis, ScrollRequest request, int thumb);

}  // namespace tsl::window
