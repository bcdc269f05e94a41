// Image services of the Win32 side beyond drawing: the drawing descriptor, adaptation to
// a device's colours and palette, the clipboard, masks of played pictures and the
// printer's name record.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/images/image.h"

namespace tsl::images::win32 {

// Operation 9: the kind of the picture and a handle of it. Bitmap pictures are made into
// a device bitmap for the device context (the caller deletes it: `owned`); icons,
// metafiles and enhanced metafiles give the image's own handle; entries of the system
// image list give a copy as an icon (owned). False when the image has no picture.
bool FillDrawingDescriptor(HDC dc, Image& image, DrawingDescriptor& descriptor);
// Deletes what an owned descriptor holds.
void ReleaseDrawingDescriptor(DrawingDescriptor& descriptor);

// Operation 10: a 1-bit picture takes the device context's text and background colours.
void AdaptToDeviceColours(HDC dc, Image& image);
// Operation 11: adapts the picture to a logical palette's entries.
void AdaptToPalette(Image& image, HPALETTE palette);

// The clipboard target over the open system clipboard. Metafile images put their own
// formats through it.
class SystemClipboard final : public ClipboardTarget {
 public:
  bool PutDib(const std::uint8_t* packed, std::size_t size) override;
  // Take ownership of the handle on success.
  bool PutEnhancedMetafile(HENHMETAFILE metafile);
  // As a metafile picture with mapping mode 8 (anisotropic) and zero extents.
  bool PutMetafilePicture(HMETAFILE metafile);
};
// Operation 19: empties the clipboard (opened for `owner`) and copies the image to it.
bool CopyImageToClipboard(HWND owner, Image& image);

// A monochrome mask of a picture that draws only part of its rectangle (metafiles): the
// picture is played once on black and once on white and the results combined by
// exclusive or, so the mask is white (1) where nothing was drawn and black where the
// picture drew. Null when the image has no size. The caller deletes the bitmap.
HBITMAP MakeMaskByPlaying(HDC dc, Image& image);
// A monochrome device bitmap of a 1-bit mask (bit 1 white), stretched to width x height
// when the mask has another size. Null when it cannot be made; the caller deletes it.
HBITMAP MakeMaskBitmap(HDC dc, const PixelBuffer& mask, int width, int height);

// Before an image is drawn on a printer its name is passed to it (escape 15,
// pass-through, with no output); an image without a name sends nothing. Answers the
// escape's result, 0 when nothing was sent.
int PassNameToPrinter(HDC dc, const Image& image);
// The device context is a printer's.
bool IsPrinterDc(HDC dc);

// Makes the logical palette that an enhanced metafile's image realises before it plays:
// answers as CreatePalette does. It is asked only for palettes of 1 to 256 entries; a
// metafile that lists more draws without one. Tests replace it to see which palettes are
// asked for; null restores CreatePalette. Returns the one installed before.
using PaletteMaker = HPALETTE (*)(const LOGPALETTE* palette);
PaletteMaker SetMetafilePaletteMaker(PaletteMaker make);

}  // namespace tsl::images::win32
