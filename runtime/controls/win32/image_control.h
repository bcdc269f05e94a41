// IMAGE: a picture from the image sources drawn inside the control's rectangle at its own
// size, centred or tiled, stretched by MaxWidth and MaxHeight, rotated, disabled drawn
// lightened; windowless through its parent unless it scrolls or is Active, then in a
// window of its own with scroll bars. Win32; window's thread only.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
}
namespace tsl::images {
class Image;
}

namespace tsl::controls::win32 {

using window::win32::ControlObject;

// Enters the kind's size hook, creation step, message handling and painter.
void StartImageKind();

enum class ImageProperty : int {
  kTiled,
  kCentred,
  kPrintMode,
  kXOrigin,       // window units
  kYOrigin,
  kHScrollPos,    // pixels
  kVScrollPos,
  kMaxWidth,      // window units
  kMaxHeight,
  kAngle,         // tenths of a degree
  kActive,
  kHScroll,
  kVScroll,
  kDisable,
  kTempImageResult,
};
bool ImageGet(const ControlObject& control, ImageProperty p, std::int32_t& value);
bool ImageSet(ControlObject& control, ImageProperty p, std::int32_t value);

// Hide: a hidden image draws nothing and its animation stops advancing; drawn again
// once shown, it plays on.
void SetImageHidden(ControlObject& control, bool hidden);

// Text: the image name; setting it loads the named image (an empty control when it
// cannot be loaded).
std::string ImageName(const ControlObject& control);
void LoadNamedImage(ControlObject& control, const std::string& name);
// ImageBlob: loads from a memory block handle. A block of size 0 or one that cannot be
// locked gives an empty control; the block is unlocked, copied before decoding and never
// freed here. Returns whether a picture was loaded.
bool LoadImageBlob(ControlObject& control, HGLOBAL block);
// The kept encoded bytes (ImageBlob read), empty when there are none.
std::string ImageEncodedBytes(const ControlObject& control);
// ImageBits: the picture as one text: the kept encoded bytes (up to 1 MB), else a bitmap's
// picture as a BMP file (up to 65520 bytes); empty when the image cannot give them or
// there is none.
std::string ImageBits(const ControlObject& control);
// The image object the control shows now (null: none); it stays the control's.
images::Image* ShownImage(const ControlObject& control);
// TempImage: writes the kept encoded bytes, else a BMP of the picture, to a new temporary
// file and answers its name (empty when nothing could be written); 31263 then reads 1.
std::string WriteTempImage(ControlObject& control);
// ClipBits: copies the picture to the clipboard; false without one.
bool CopyImageToClipboard(ControlObject& control);

// The Extend text.
std::string ImageExtend(const ControlObject& control);
void SetImageExtend(ControlObject& control, const std::string& text);

}  // namespace tsl::controls::win32
