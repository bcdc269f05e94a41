// The common image object (portable): a reference-counted picture with the operations
// every decoder's result shares. Drawing goes through the DrawSurface seam so that the
// picture logic stays portable; the Win32 side draws with GDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/geometry.h"
#include "runtime/core/module_id.h"

namespace tsl::images {

class PixelBuffer;

// A module whose resources may hold images. kFilesFirst and kResourcesFirst are the two
// lookup orders a caller can ask for instead of a module; kNoModule means none.
using core::ModuleId;
using core::kNoModule;
inline constexpr ModuleId kFilesFirst = static_cast<ModuleId>(-1);
inline constexpr ModuleId kResourcesFirst = static_cast<ModuleId>(-2);

// image_flags.
enum ImageFlag : std::uint16_t {
  kDoNotKeepData = 0x0100,
  kEmptyImage = 0x0200,     // draws nothing; decoders stop after the size
  kDataIsResource = 0x0400,
  kLookedUpAsFile = 0x0800,
  kSmallIconSize = 0x1000,
  kDefaultIconSize = 0x2000,
};

using core::Rect;

// What the window or control that shows an image tells the loaders. A null context
// stands for the defaults below.
class ImageContext {
 public:
  virtual ~ImageContext() = default;
  // The module of the window's procedure (kNoModule: the program's own).
  virtual ModuleId Module() const { return kNoModule; }
  // Colour depth of the display the picture is shown on.
  virtual int DisplayColourBits() const { return 32; }
  // Pictures are to be still (no animation, no transparency), for example for printing.
  virtual bool WantsStill() const { return false; }
  // The device's dots per inch when sizes are to be scaled from 75 dpi (printing).
  virtual bool ScaleToDevice(int& dpi_x, int& dpi_y) const { return false; }
  // The icon size the control prefers, when it has one.
  virtual bool PreferredIconSize(int& width, int& height) const { return false; }
  // The palette of a palette-based display (0x00RRGGBB entries), or null when the
  // display shows true colour. Bitmaps loaded for such a context are adapted to it.
  virtual const std::vector<std::uint32_t>* Palette() const { return nullptr; }
};

// A control that shows an animated image; the image asks it to repaint.
class ImageClient {
 public:
  virtual ~ImageClient() = default;
  // Repaint the part of the control given by rect (the whole control when null).
  virtual void RepaintImage(const Rect* rect, bool erase) = 0;
};

// Where images are drawn. Bitmaps are passed as packed DIBs: `info` points at the 40-byte
// information header followed by its colour table, `bits` at the bottom-up rows.
class DrawSurface {
 public:
  virtual ~DrawSurface() = default;
  virtual void StretchDib(const std::uint8_t* info, const std::uint8_t* bits, const Rect& dst) = 0;
  // Draws only the pixels whose mask bit is 0; the mask is a 1-bit buffer of the same size.
  virtual void StretchDibMasked(const std::uint8_t* info, const std::uint8_t* bits,
                                const PixelBuffer& mask, const Rect& dst) = 0;
  // Blends premultiplied 32-bit BGRA pixels onto the surface with per-pixel alpha.
  virtual void AlphaBlend(const PixelBuffer& pixels, const Rect& dst) = 0;
};

// Receives what an image copies to the clipboard (operation 19). Platform image kinds
// (metafiles) reach their own clipboard formats through the platform's target class.
class ClipboardTarget {
 public:
  virtual ~ClipboardTarget() = default;
  // A packed device-independent bitmap: information header, colour table, rows.
  virtual bool PutDib(const std::uint8_t* packed, std::size_t size) = 0;
};

// The undecoded bytes an image keeps: a block of memory or a resource. `owner` keeps
// them alive; a resource's owner is the loader's token for it.
struct ImageBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::shared_ptr<const void> owner;
  bool empty() const { return data == nullptr; }
};

// Kinds of drawing descriptors (operation 9).
enum class DrawKind : int { kNone = 0, kBitmap = 1, kMetafile = 2, kIcon = 3, kEnhancedMetafile = 4 };

// What operation 9 answers: the kind of the picture and a platform handle of it (a
// bitmap, metafile, icon or enhanced metafile). `owned` says the caller must delete the
// handle (a bitmap or icon made for it); otherwise it stays the image's. Placeable
// metafiles also give their size in twips.
struct DrawingDescriptor {
  DrawKind kind = DrawKind::kNone;
  std::uintptr_t handle = 0;
  bool owned = false;
  int twips_width = 0;
  int twips_height = 0;
};

// The largest undecoded data operation 4 pushes, and the largest decoded picture a bitmap
// image pushes when it has no undecoded data.
inline constexpr std::size_t kMaxPushedBytes = 1048575;
inline constexpr std::size_t kMaxPushedPicture = 65520;

class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Reference counting: an image starts with one reference and destroys itself when the
  // last is released. Counts are not atomic: an image belongs to the thread of the window
  // that shows it.
  void Release() {
    if (--m_references == 0) delete this;
  }
  int references() const { return m_references; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  std::uint16_t image_flags() const { return m_image_flags; }
  bool is_empty() const { return (m_image_flags & kEmptyImage) != 0; }
  ModuleId module() const { return m_module; }
  const ImageBytes& data() const { return m_data; }
  std::size_t data_size() const { return m_data_size; }
  std::uint32_t file_time() const { return m_file_time; }
  const std::string& name() const { return m_name; }

  void set_image_flags(std::uint16_t flags) { m_image_flags = flags; }
  void set_module(ModuleId module) { m_module = module; }
  void set_data(ImageBytes bytes) { m_data = std::move(bytes); }
  // Replaces resource bytes by a private copy (flag 0x0400 cleared). Throws
  // std::bad_alloc when memory runs out.
  void MakeDataPrivate();
  void set_source(std::string name, std::size_t data_size, std::uint32_t file_time) {
    m_name = std::move(name);
    m_data_size = data_size;
    m_file_time = file_time;
  }

  // --- operations ---
  virtual int Query() const { return 0; }                  // 2
  // 4: pushes the undecoded bytes as one text on the string stack. Answers whether it
  // pushed: only kept bytes of at most kMaxPushedBytes are pushed.
  virtual bool PushBytes();
  // 5: pushes the address of the undecoded bytes on the decimal stack (0 without any).
  // Bytes that are a resource are first copied to a private block, which the image then
  // keeps, so the address stays valid and writable while the image lives. Answers
  // whether there were bytes.
  virtual bool PushBytesHandle();
  // 3, for pictures drawn through a transparency mask (GIF): a 1-bit mask of the picture
  // shown, at its own size, whose bit is 1 (white) where the picture is transparent and 0
  // where it draws. Null for every other kind, whose operation 3 is a device bitmap of
  // the picture (see the platform's drawing).
  virtual std::unique_ptr<PixelBuffer> MakeTransparencyMask();
  virtual const char* Extension() const { return ""; }     // 6
  virtual void Attach(ImageClient* client, const Rect* rect, bool erase) {}  // 7
  virtual void Detach(ImageClient* client) {}              // 8
  virtual DrawKind Kind() const { return DrawKind::kNone; }  // 9
  // 9: fills the descriptor with a handle the image holds itself; false when the
  // picture first has to be made for a device (bitmaps, see the platform's drawing).
  virtual bool Describe(DrawingDescriptor& descriptor) { return false; }
  // 10: a 1-bit picture takes these two colours (0x00BBGGRR, as the device context's
  // text and background colours): bit 0 the text colour, bit 1 the background.
  virtual void AdaptToColours(std::uint32_t text, std::uint32_t background) {}
  // 11: adapts the picture to a palette of 0x00RRGGBB entries.
  virtual void AdaptToPalette(const std::vector<std::uint32_t>& palette) {}
  // 12: answers the rotated image (this one is released) or null when nothing changes.
  virtual Image* Rotate(int angle) { return nullptr; }
  virtual int Rotation() const { return 0; }               // 13
  virtual void Animate(bool on) {}                          // 14
  virtual void SetHeight(int h) { m_height = h; }          // 15
  virtual void SetWidth(int w) { m_width = w; }            // 16
  virtual void Resize(int width, int height) {}            // 17
  virtual bool CanResize() const { return false; }         // 18
  virtual bool CopyToClipboard(ClipboardTarget& target) { return false; }  // 19
  virtual bool CoversRectangle() const { return !is_empty(); }  // 20
  virtual bool DrawsFromData() const { return false; }     // 21
  virtual void Draw(DrawSurface& surface, const Rect& dst) {}  // 22

 protected:
  virtual ~Image() = default;
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }

 private:
  int m_references = 1;
  int m_width = 0;
  int m_height = 0;
  ModuleId m_module = kNoModule;
  ImageBytes m_data;
  std::size_t m_data_size = 0;
  std::uint32_t m_file_time = 0;
  std::uint16_t m_image_flags = 0;
  std::string m_name;
};

// The record that passes an image's name to a printer before the image is drawn on it
// (device escape 15, pass-through): the name's length plus 29 bytes, 1319 and 13 as the
// first two 16-bit values, the name's 16-bit length at offset 24 and the name with a
// terminator from offset 28. Empty for an image without a name (nothing is sent).
std::vector<std::uint8_t> PrinterNameRecord(const std::string& name);
inline constexpr int kPassThroughEscape = 15;

// Holds one reference to an image; releases it when it goes.
class ImageRef {
 public:
  ImageRef() = default;
  explicit ImageRef(Image* image) : m_image(image) {}  // adopts the reference
  ImageRef(ImageRef&& other) noexcept : m_image(other.m_image) { other.m_image = nullptr; }
  ImageRef& operator=(ImageRef&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~ImageRef() { reset(); }
  Image* get() const { return m_image; }
  Image* operator->() const { return m_image; }
  Image& operator*() const { return *m_image; }
  explicit operator bool() const { return m_image != nullptr; }
  Image* release() {
    Image* i = m_image;
    m_image = nullptr;
    return i;
  }
  void reset(Image* image = nullptr) {
    if (m_image) m_image->Release();
    m_image = image;
  }

 private:
  Image* m_image = nullptr;
};

}  // namespace tsl::images
