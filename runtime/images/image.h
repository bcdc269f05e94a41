// The common image object (portable): a reference-counted picture with the operations
// every decoder's result shares. Drawing goes through the DrawSurface seam so that the
// picture logic stays portable; the Win32 side draws with GDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tsl::images {

class PixelBuffer;

// A module whose resources may hold images. kFilesFirst and kResourcesFirst are the two
// lookup orders a caller can ask for instead of a module; kNoModule means none.
using ModuleHandle = std::intptr_t;
inline constexpr ModuleHandle kNoModule = 0;
inline constexpr ModuleHandle kFilesFirst = -1;
inline constexpr ModuleHandle kResourcesFirst = -2;

// image_flags.
enum ImageFlag : std::uint16_t {
  kDoNotKeepData = 0x0100,
  kEmptyImage = 0x0200,     // draws nothing; decoders stop after the size
  kDataIsResource = 0x0400,
  kLookedUpAsFile = 0x0800,
  kSmallIconSize = 0x1000,
  kDefaultIconSize = 0x2000,
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// What the window or control that shows an image tells the loaders. A null context
// stands for the defaults below.
class ImageContext {
 public:
  virtual ~ImageContext() = default;
  // The module of the window's procedure (kNoModule: the program's own).
  virtual ModuleHandle Module() const { return kNoModule; }
  // Colour depth of the display the picture is shown on.
  virtual int DisplayColourBits() const { return 32; }
  // Pictures are to be still (no animation, no transparency), for example for printing.
  virtual bool WantsStill() const { return false; }
  // The device's dots per inch when sizes are to be scaled from 75 dpi (printing).
  virtual bool ScaleToDevice(int& dpi_x, int& dpi_y) const { return false; }
  // The icon size the control prefers, when it has one.
  virtual bool PreferredIconSize(int& width, int& height) const { return false; }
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

class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Reference counting: an image starts with one reference and destroys itself when the
  // last is released. Counts are not atomic: an image belongs to the thread of the window
  // that shows it.
  void AddReference() { ++m_references; }
  void Release() {
    if (--m_references == 0) delete this;
  }
  int references() const { return m_references; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  std::uint16_t image_flags() const { return m_image_flags; }
  bool is_empty() const { return (m_image_flags & kEmptyImage) != 0; }
  ModuleHandle module() const { return m_module; }
  const ImageBytes& data() const { return m_data; }
  std::size_t data_size() const { return m_data_size; }
  std::uint32_t file_time() const { return m_file_time; }
  const std::string& name() const { return m_name; }

  void set_image_flags(std::uint16_t flags) { m_image_flags = flags; }
  void set_module(ModuleHandle module) { m_module = module; }
  void set_data(ImageBytes bytes) { m_data = std::move(bytes); }
  void set_source(std::string name, std::size_t data_size, std::uint32_t file_time) {
    m_name = std::move(name);
    m_data_size = data_size;
    m_file_time = file_time;
  }

  // --- operations ---
  virtual int Query() const { return 0; }                  // 2
  virtual const char* Extension() const { return ""; }     // 6
  virtual void Attach(ImageClient* client, const Rect* rect, bool erase) {}  // 7
  virtual void Detach(ImageClient* client) {}              // 8
  virtual DrawKind Kind() const { return DrawKind::kNone; }  // 9
  // 12: answers the rotated image (this one is released) or null when nothing changes.
  virtual Image* Rotate(int angle) { return nullptr; }
  virtual int Rotation() const { return 0; }               // 13
  virtual void Animate(bool on) {}                          // 14
  virtual void SetHeight(int h) { m_height = h; }          // 15
  virtual void SetWidth(int w) { m_width = w; }            // 16
  virtual void Resize(int width, int height) {}            // 17
  virtual bool CanResize() const { return false; }         // 18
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
  ModuleHandle m_module = kNoModule;
  ImageBytes m_data;
  std::size_t m_data_size = 0;
  std::uint32_t m_file_time = 0;
  std::uint16_t m_image_flags = 0;
  std::string m_name;
};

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
