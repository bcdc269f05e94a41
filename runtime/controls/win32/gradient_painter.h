// The engine's gradient painter: fills a rectangle from one colour to another, across
// (direction 1) or down (direction 2); any other direction, or no end colour, paints the
// start colour alone. Shared by the toolbar and the controls that fill with gradients.
// Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>

namespace tsl::controls::win32 {

inline constexpr std::uint8_t kGradientAcross = 1;  // left to right
inline constexpr std::uint8_t kGradientDown = 2;    // top to bottom

// Colours are 0x00BBGGRR; -1 means none.
void PaintGradient(HDC dc, const RECT& r, std::int32_t from, std::int32_t to,
                   std::uint8_t direction);

}  // namespace tsl::controls::win32
