// The engine's gradient painter. Win32.
#include "runtime/controls/win32/gradient_painter.h"

namespace tsl::controls::win32 {
namespace {

// Widens each 8-bit channel of a 0x00BBGGRR colour to the 16-bit scale that TRIVERTEX uses by
// moving it into the high byte, so a red of 0xFF becomes 0xFF00; alpha stays 0.
TRIVERTEX Vertex(LONG x, LONG y, std::int32_t colour) {
  TRIVERTEX v{};
  v.x = x;
  v.y = y;
  v.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
  v.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
  v.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
  return v;
}

}  // namespace

void PaintGradient(HDC dc, const RECT& r, std::int32_t from, std::int32_t to,
                   std::uint8_t direction) {
  // Without a start colour nothing is painted, not even a background.
  if (from == -1) return;
  const bool across = direction == kGradientAcross, down = direction == kGradientDown;
  if (to == -1 || (!across && !down)) {
    // A solid fill with the start colour; only its low 24 bits reach the brush.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(from) & 0xFFFFFF);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    return;
  }
  TRIVERTEX v[2] = {Vertex(r.left, r.top, from), Vertex(r.right, r.bottom, to)};
  GRADIENT_RECT g{0, 1};
  GradientFill(dc, v, 2, &g, 1, across ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

}  // namespace tsl::controls::win32
