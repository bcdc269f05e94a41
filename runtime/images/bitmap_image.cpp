// The bitmap image class, the BMP decoder and rotation (portable).
#include "runtime/images/bitmap_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "runtime/core/decimal_stack.h"
#include "runtime/core/string_stack.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/image_error.h"

namespace tsl::images {
namespace {

// Reads pixel x of a row at a depth this file rotates (index or packed value).
std::uint32_t GetPixel(const std::uint8_t* row, int x, int bpp) {
  // Depth 1 reads from the most significant bit first, so x = 10 reads bit 5 of byte 1. Depth 24
  // packs the three stored bytes little-endian into one value. Any depth not listed is read as 32
  // bits.
  switch (bpp) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 8: return row[x];
    case 16: return LoadU16(row + 2 * x);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<std::uint32_t>(row[3 * x + 2]) << 16);
    default: return LoadU32(row + 4 * x);
  }
}

// Depth 1 only sets bits and never clears them, so the destination row must start zeroed, as
// BuildDib's rows do. For example, x = 10 ORs 0x20 into byte 1.
void PutPixel(std::uint8_t* row, int x, int bpp, std::uint32_t v) {
  switch (bpp) {
    case 1:
      if (v) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      break;
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 16: StoreU16(row + 2 * x, v); break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(v);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default: StoreU32(row + 4 * x, v); break;
  }
}

}  // namespace

// The C++ remainder keeps the sign of the dividend: -900 stays -900 and becomes 2700, while 7300
// gives 100.
int NormaliseAngle(int angle) {
  int d = angle % 3600;
  return d < 0 ? d + 3600 : d;
}

// The size is left alone when there is no context, when ScaleToDevice answers false, or when
// either resolution is not positive. Dividing by 75 / dpi scales by dpi / 75: at 300 dots per inch
// qx is 0.25, so a width of 100 becomes 400.
void ApplyDeviceScaling(Image& image, const ImageContext* context) {
  int dpi_x = 0, dpi_y = 0;
  if (!context || !context->ScaleToDevice(dpi_x, dpi_y) || dpi_x <= 0 || dpi_y <= 0) return;
  // The sizes are divided by the single-precision quotient 75 / dpi and cut to integers.
  float qx = 75.0f / static_cast<float>(dpi_x), qy = 75.0f / static_cast<float>(dpi_y);
  image.SetWidth(static_cast<int>(static_cast<float>(image.width()) / qx));
  image.SetHeight(static_cast<int>(static_cast<float>(image.height()) / qy));
}

BitmapImage::BitmapImage(std::vector<std::uint8_t> dib, const char* extension)
    : m_dib(std::move(dib)), m_extension(extension) {
  if (!m_dib.empty()) TakeSizeFromHeader();
}

// A non-empty m_dib always wins. Once a private copy or a converted bitmap exists, the kept bytes
// are no longer drawn or edited.
const std::uint8_t* BitmapImage::picture() const { return m_dib.empty() ? data().data : m_dib.data(); }
std::size_t BitmapImage::picture_size() const { return m_dib.empty() ? data().size : m_dib.size(); }

// The picture is parsed afresh on each call. A view points into whichever buffer is current, so it
// must be fetched again after m_dib changes.
std::optional<DibView> BitmapImage::View() const { return ParseBmp(picture(), picture_size()); }

void BitmapImage::TakeSizeFromHeader() {
  if (std::optional<DibView> v = View()) {
    SetSize(v->width, v->height);
    m_size_known = true;
  }
}

// Nothing changes for an empty image, an unparsable or non-run-length picture, or a stored image
// size that is nonzero and within bits_size. Otherwise the copy's image size at offset 20 of the
// information header becomes bits_size. For example, 5000 bytes after the pixel offset with a
// stored 0 gives 5000. The view taken before the copy still holds the right bits_size, since the
// copy has the same bytes.
bool BitmapImage::BoundRunLengthSize() {
  std::optional<DibView> v = View();
  if (is_empty() || !v || !v->run_length() || (v->image_size != 0 && v->image_size <= v->bits_size)) return true;
  if (!MakePicturePrivate()) return false;
  // The pixel data run to the end of the bytes present.
  StoreU32(m_dib.data() + kBmpFileHeaderSize + 20,
           static_cast<std::uint32_t>(std::min<std::size_t>(v->bits_size, UINT32_MAX)));
  return true;
}

void BitmapImage::Draw(DrawSurface& surface, const Rect& dst) {
  if (is_empty()) return;
  std::optional<DibView> v = View();
  if (!v) return;
  surface.StretchDib(v->info_header(), v->bits(), dst);
}

bool BitmapImage::PushBytes() {
  if (!data().empty()) return Image::PushBytes();
  if (m_dib.empty() || m_dib.size() > kMaxPushedPicture) return false;
  core::PushTextCopy(reinterpret_cast<const char*>(m_dib.data()), static_cast<std::uint32_t>(m_dib.size()));
  return true;
}

// This pushes the address of m_dib's buffer in decimal. The number stays meaningful only while
// m_dib keeps that buffer, and AdaptToPaletteQuietly replaces it for 24-bit pictures.
bool BitmapImage::PushBytesHandle() {
  if (!data().empty() || m_dib.empty()) return Image::PushBytesHandle();
  const std::string digits = std::to_string(reinterpret_cast<std::uintptr_t>(m_dib.data()));
  core::PushDecimalText(digits.data(), digits.size());
  return true;
}

// An existing bitmap is kept and only checked. Otherwise the kept bytes are copied only when they
// parse, and the copy may throw std::bad_alloc.
bool BitmapImage::CopyPictureIn() {
  if (!m_dib.empty()) return View().has_value();
  if (data().empty() || !View()) return false;
  m_dib.assign(data().data, data().data + data().size);
  return true;
}

bool BitmapImage::MakePicturePrivate() {
  try {
    return CopyPictureIn();
  } catch (const std::bad_alloc&) {
    PostImageError(ImageError::kInsufficientMemory);
    return false;
  }
}

// Acts only on 1-bit pictures whose table has at least two entries: entry 0 takes the text colour
// and entry 1 the background.
void BitmapImage::AdaptToColours(std::uint32_t text, std::uint32_t background) {
  std::optional<DibView> v = View();
  if (!v || v->bits_per_pixel != 1 || v->colour_count < 2) return;
  if (!MakePicturePrivate()) return;
  // The view is fetched again so that it describes the private copy about to be written.
  v = View();
  // Colour values are 0x00BBGGRR; table entries are stored blue, green, red.
  const std::uint32_t colours[2] = {text, background};
  for (int i = 0; i < 2; ++i) {
    std::uint8_t* e = m_dib.data() + v->colour_table_offset + static_cast<std::size_t>(i) * v->colour_entry_size;
    e[0] = static_cast<std::uint8_t>(colours[i] >> 16);
    e[1] = static_cast<std::uint8_t>(colours[i] >> 8);
    e[2] = static_cast<std::uint8_t>(colours[i]);
  }
}

// The distance is squared RGB distance, at most 3 * 255 * 255, which fits a long. For 0x102030
// against {0x000000, 0x202020} the distances are 3584 and 512, giving index 1. The strict
// comparison keeps the first of equal entries, and an empty palette answers 0.
std::size_t NearestPaletteEntry(const std::vector<std::uint32_t>& palette, std::uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  std::size_t best = 0;
  long best_d = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = static_cast<int>((palette[i] >> 16) & 0xFF) - r;
    const int dg = static_cast<int>((palette[i] >> 8) & 0xFF) - g;
    const int db = static_cast<int>(palette[i] & 0xFF) - b;
    const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

std::vector<std::uint8_t> QuantiseDibToPalette(const DibView& v, const std::vector<std::uint32_t>& palette) {
  if (palette.empty()) return {};
  std::vector<std::uint32_t> table(palette.begin(), palette.begin() + std::min<std::size_t>(palette.size(), 256));
  std::vector<std::uint32_t> pixels;
  if (!ReadDibPixels(v, pixels)) return {};
  std::vector<std::uint8_t> out = BuildDib(v.width, v.height, 8, table);
  if (out.empty()) return {};
  // Nearest entries are remembered per colour; photographs repeat colours often enough
  // that most pixels are a look-up.
  std::vector<std::int16_t> cache(1u << 15, -1);
  std::vector<std::uint32_t> cache_colour(1u << 15, 0);
  for (int y = 0; y < v.height; ++y) {
    std::uint8_t* row = DibRow(out, y);
    const std::uint32_t* src = &pixels[static_cast<std::size_t>(y) * v.width];
    for (int x = 0; x < v.width; ++x) {
      const std::uint32_t c = src[x] & 0xFFFFFF;
      // The key is the top five bits of red, green and blue. For 0x345678 these are 6, 10 and 15,
      // so key = 6 * 1024 + 10 * 32 + 15 = 6479. cache_colour holds the exact colour, so colours
      // that share a key never reuse each other's index; the later colour just overwrites the
      // slot.
      const std::uint32_t key = ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
      if (cache[key] < 0 || cache_colour[key] != c) {
        cache[key] = static_cast<std::int16_t>(NearestPaletteEntry(table, c));
        cache_colour[key] = c;
      }
      row[x] = static_cast<std::uint8_t>(cache[key]);
    }
  }
  return out;
}

// A 24-bit picture is replaced by an 8-bit copy quantised to the palette, which picture() then
// uses instead of the kept bytes. m_palette is recorded only when one of the first two branches
// completes; every early return leaves it unchanged.
void BitmapImage::AdaptToPaletteQuietly(const std::vector<std::uint32_t>& palette) {
  if (palette.empty()) return;
  std::optional<DibView> v = View();
  if (!v) return;
  if (v->bits_per_pixel == 24) {
    std::vector<std::uint8_t> converted = QuantiseDibToPalette(*v, palette);
    if (converted.empty()) return;
    m_dib = std::move(converted);
  } else if (v->colour_count > 0) {
    // Pictures with a colour table keep their indices; each entry becomes the nearest
    // palette colour, so the picture shows in the palette's colours.
    if (!CopyPictureIn()) return;
    v = View();
    for (std::uint32_t i = 0; i < v->colour_count; ++i) {
      // Colour answers 0x00RRGGBB, the same layout as the palette, and the chosen colour is
      // written back blue first.
      const std::uint32_t c = palette[NearestPaletteEntry(palette, v->Colour(i))];
      std::uint8_t* e = m_dib.data() + v->colour_table_offset + static_cast<std::size_t>(i) * v->colour_entry_size;
      e[0] = static_cast<std::uint8_t>(c);
      e[1] = static_cast<std::uint8_t>(c >> 8);
      e[2] = static_cast<std::uint8_t>(c >> 16);
    }
  } else {
    return;  // 16- and 32-bit pictures are drawn as they are
  }
  m_palette = palette;
}

void BitmapImage::AdaptToPalette(const std::vector<std::uint32_t>& palette) {
  try {
    AdaptToPaletteQuietly(palette);
  } catch (const std::bad_alloc&) {
    PostImageError(ImageError::kInsufficientMemory);
  }
}

// bits_size is the picture size minus bits_offset, so the length handed over is the whole picture
// less its file header.
bool BitmapImage::CopyToClipboard(ClipboardTarget& target) {
  if (is_empty()) return false;
  std::optional<DibView> v = View();
  if (!v) return false;
  // The clipboard takes the picture without its file header; only the bytes the
  // picture actually uses go (the view has checked them).
  return target.PutDib(v->bytes + kBmpFileHeaderSize, v->bits_offset + v->bits_size - kBmpFileHeaderSize);
}

// The turn is taken relative to the current rotation. For example, with m_rotation 900, asking for
// 2700 rotates by 1800 and the new image records 2700. A turn that normalises to 0, or to anything
// but a quarter, answers null and leaves this image alone. On success this image's reference is
// released and the caller holds the new image instead.
Image* BitmapImage::Rotate(int angle) {
  int d = NormaliseAngle(angle - m_rotation);
  if (d != 900 && d != 1800 && d != 2700) return nullptr;
  std::optional<DibView> v = View();
  if (!v) return nullptr;
  try {
    std::vector<std::uint8_t> rotated = RotateDib(*v, d);
    if (rotated.empty()) return nullptr;
    BitmapImage* image = new BitmapImage(std::move(rotated), m_extension);
    image->m_rotation = NormaliseAngle(angle);
    image->set_image_flags(image_flags() & ~kDataIsResource);
    image->set_module(module());
    image->set_source(name(), data_size(), file_time());
    Release();
    return image;
  } catch (const std::bad_alloc&) {
    PostImageError(ImageError::kInsufficientMemory);
    return nullptr;
  }
}

std::vector<std::uint8_t> RotateDib(const DibView& v, int d) {
  int bpp = v.bits_per_pixel;
  const bool rle8 = v.compression == BmpCompression::kRle8;
  if (!(bpp == 1 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) return {};
  if (v.compression == BmpCompression::kRle4) return {};
  const int w = v.width, h = v.height;
  // Quarter turns swap the dimensions: a 3 by 2 picture turned by 900 becomes 2 wide and 3 high.
  const int nw = d == 1800 ? w : h, nh = d == 1800 ? h : w;
  std::vector<std::uint32_t> colours;
  for (std::uint32_t i = 0; i < v.colour_count; ++i) colours.push_back(v.Colour(i));
  std::vector<std::uint8_t> out = BuildDib(nw, nh, bpp, colours);
  if (out.empty()) return {};
  const bool bitfields = v.compression == BmpCompression::kBitfields;
  if (bitfields) {
    // Keep the masks: the header stays compression 3 with its three masks after it.
    std::size_t at = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    // The masks go straight after the information header, ahead of the colour table. The pixel
    // offset at byte 10 and the file size at byte 2 grow by 12 so that DibRow and DibBits still
    // find the rows.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), 12, 0);
    for (int i = 0; i < 3; ++i) StoreU32(&out[at + 4 * i], v.masks[i]);
    StoreU32(&out[kBmpFileHeaderSize + 16], 3);
    StoreU32(&out[10], LoadU32(&out[10]) + 12);
    StoreU32(&out[2], static_cast<std::uint32_t>(out.size()));
  }
  // Source rows, top first; RLE data is expanded to one index per pixel first.
  std::vector<std::uint8_t> expanded;
  if (rle8) expanded = ExpandRleIndices(v);
  const std::size_t stride = v.stride();
  auto src_row = [&](int y) -> const std::uint8_t* {
    // ExpandRleIndices gives one byte per pixel with rows top first, so row y starts at y * w. The
    // stride is not used for RLE pictures.
    if (rle8) return &expanded[static_cast<std::size_t>(y) * w];
    return v.bits() + static_cast<std::size_t>(v.top_down ? y : h - 1 - y) * stride;
  };
  for (int ny = 0; ny < nh; ++ny) {
    std::uint8_t* dst = DibRow(out, ny);
    for (int nx = 0; nx < nw; ++nx) {
      int x, y;
      // Tracing a 3 by 2 picture turned by 900: destination (0, 0) takes source (2, 0), so the
      // right-hand column becomes the top row.
      if (d == 900) x = w - 1 - ny, y = nx;          // counter-clockwise
      else if (d == 1800) x = w - 1 - nx, y = h - 1 - ny;
      else x = ny, y = h - 1 - nx;                   // clockwise
      PutPixel(dst, nx, bpp, GetPixel(src_row(y), x, rle8 ? 8 : bpp));
    }
  }
  return out;
}

// BMP decoder: more than 58 bytes beginning with "BM" whose headers pass validation. The
// picture is the bytes themselves, so the image always keeps them.
Decoded DecodeBmp(const ImageBytes& bytes, const DecodeRequest& request) {
  if (bytes.size <= kMinBmpFileBytes) return nullptr;
  std::optional<DibView> v = ParseBmp(bytes.data, bytes.size);
  if (!v) return nullptr;
  try {
    BitmapImage* image = new BitmapImage({}, ".bmp");
    image->set_data(bytes);
    // The kept bytes are the picture itself, so kDoNotKeepData is cleared from the requested
    // flags.
    image->set_image_flags(request.flags & ~kDoNotKeepData);
    image->TakeSizeFromHeader();
    // An image whose run-length size cannot be bounded is released and answered as null. A
    // std::bad_alloc while adapting to the context's palette, or anywhere inside the outer try,
    // answers kInsufficientMemory.
    if (!image->BoundRunLengthSize()) {
      image->Release();
      return nullptr;
    }
    if (request.context) {
      if (const std::vector<std::uint32_t>* palette = request.context->Palette()) {
        try {
          image->AdaptToPaletteQuietly(*palette);
        } catch (const std::bad_alloc&) {
          image->Release();
          return ImageError::kInsufficientMemory;
        }
      }
    }
    ApplyDeviceScaling(*image, request.context);
    return image;
  } catch (const std::bad_alloc&) {
    return ImageError::kInsufficientMemory;
  }
}

}  // namespace tsl::images
