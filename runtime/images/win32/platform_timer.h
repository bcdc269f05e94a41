// The Win32 animation timer of GIF images (Win32).
#pragma once

#include <memory>

namespace tsl::images {
class AnimationTimer;
class GifImage;
}  // namespace tsl::images

namespace tsl::images::win32 {
std::unique_ptr<AnimationTimer> MakeWindowTimer(GifImage& image);
}  // namespace tsl::images::win32
