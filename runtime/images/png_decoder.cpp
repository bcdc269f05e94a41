// The PNG decoder over libpng, and the PNG image (portable). libpng reports errors by a
// jump back into RunPngRead, the one plain function that holds the jump buffer.
#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

#include "runtime/images/decoders.h"
#include "runtime/images/image_error.h"
#include "runtime/images/image_limits.h"
#include "runtime/images/png_image.h"

namespace tsl::images {
namespace {

constexpr std::size_t kPngSignatureSize = 8;
// Files must be longer than this: signature, IHDR and one more chunk header.
constexpr std::size_t kMinPngBytes = 56;
// Largest ancillary chunk libpng reads into memory (text, profiles).
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u * 1024 * 1024;

struct PngSource {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
};

extern "C" void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "read past end of data");
  std::memcpy(out, src->bytes + src->pos, count);
  src->pos += count;
}

extern "C" void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void PngWarn(png_structp, png_const_charp) {}

// Walks the chunk list and refuses a chunk other than IDAT whose declared length runs
// past the end of the data or exceeds kMaxPngChunkBytes. libpng allocates a chunk's
// whole declared length before it reads the data, and not every libpng build enforces
// the chunk limit we set, so a few damaged bytes could otherwise claim gigabytes.
// IDAT is streamed through a fixed buffer and may be cut short: libpng reports that.
bool ChunkLengthsPlausible(const std::uint8_t* bytes, std::size_t size) {
  std::size_t pos = kPngSignatureSize;
  while (size - pos >= 8) {
    const std::uint32_t length = (std::uint32_t{bytes[pos]} << 24) | (std::uint32_t{bytes[pos + 1]} << 16) |
                                 (std::uint32_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
    const bool idat = std::memcmp(bytes + pos + 4, "IDAT", 4) == 0;
    const bool iend = std::memcmp(bytes + pos + 4, "IEND", 4) == 0;
    const std::size_t room = size - pos - 8;
    if (length > room) return idat;
    if (!idat && length > kMaxPngChunkBytes) return false;
    if (iend) return true;
    pos += 8 + std::size_t{length};
    if (size - pos < 4) return true;  // the CRC is cut short; libpng reports it
    pos += 4;
  }
  return true;
}

enum class PngOutcome { kPicture, kSizeOnly, kRejected, kOutOfMemory };

struct PngJob {
  PngSource source{};
  bool size_only = false;
  int width = 0, height = 0;
  bool alpha = false;
  std::unique_ptr<PixelBuffer> pixels;
  std::unique_ptr<png_bytep[]> rows;
};

// Allocates the buffer and row table in our own frame, so a failed allocation never
// unwinds through libpng.
bool PrepareRows(PngJob& job, png_structp png, png_infop info) noexcept {
  try {
    job.pixels = PixelBuffer::Create(job.width, job.height, 32);
    if (!job.pixels) return false;
    job.rows.reset(new png_bytep[static_cast<std::size_t>(job.height)]);
    for (int r = 0; r < job.height; ++r) job.rows[r] = job.pixels->Row(r);
    png_uint_32 xr = png_get_x_pixels_per_meter(png, info), yr = png_get_y_pixels_per_meter(png, info);
    job.pixels->SetResolution(static_cast<std::int32_t>(xr), static_cast<std::int32_t>(yr));
    return true;
  } catch (const std::bad_alloc&) {
    job.pixels.reset();
    return false;
  }
}

PngOutcome RunPngRead(PngJob& job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (!png) return PngOutcome::kOutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PngOutcome::kOutOfMemory;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngOutcome::kRejected;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_read_fn(png, &job.source, PngRead);
  png_read_info(png, info);
  job.width = static_cast<int>(png_get_image_width(png, info));
  job.height = static_cast<int>(png_get_image_height(png, info));
  if (!PictureWithinLimits(job.width, job.height, 32)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngOutcome::kRejected;
  }
  const int colour_type = png_get_color_type(png, info);
  job.alpha = (colour_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (job.size_only) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngOutcome::kSizeOnly;
  }
  // Every layout becomes 8-bit blue, green, red, alpha: rows go straight into the buffer.
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_scale_16(png);
  png_set_bgr(png);
  if (!job.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(job.width) * 4 ||
      !PrepareRows(job, png, info)) {
    bool oom = png_get_rowbytes(png, info) == static_cast<png_size_t>(job.width) * 4;
    png_destroy_read_struct(&png, &info, nullptr);
    return oom ? PngOutcome::kOutOfMemory : PngOutcome::kRejected;
  }
  png_read_image(png, job.rows.get());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return PngOutcome::kPicture;
}

}  // namespace

PngImage::PngImage(std::unique_ptr<PixelBuffer> pixels, bool has_alpha_channel)
    : m_pixels(std::move(pixels)), m_alpha(has_alpha_channel), m_opaque(!has_alpha_channel) {
  if (!m_pixels) return;
  SetSize(m_pixels->width(), m_pixels->height());
  if (m_alpha) {
    m_opaque = true;
    const std::uint8_t* b = m_pixels->bits();
    for (std::size_t i = 3; i < m_pixels->bits_size(); i += 4)
      if (b[i] != 255) {
        m_opaque = false;
        break;
      }
    m_pixels->set_pixel_flags(m_pixels->pixel_flags() | kHasAlpha);
  } else {
    m_pixels->set_pixel_flags(m_pixels->pixel_flags() | kNoAlpha);
  }
}

// A picture with alpha is blended even when all its pixels are fully transparent: it then
// draws nothing rather than a black rectangle.
void PngImage::Draw(DrawSurface& surface, const Rect& dst) {
  if (is_empty() || !m_pixels) return;
  if (m_opaque) {
    surface.StretchDib(m_pixels->info(), m_pixels->bits(), dst);
    return;
  }
  m_pixels->Premultiply();
  surface.AlphaBlend(*m_pixels, dst);
}

// The clipboard gets the 32-bit pixels as a packed bitmap, alpha byte included (as
// decoded, or multiplied by alpha once the picture has been blended).
bool PngImage::CopyToClipboard(ClipboardTarget& target) {
  if (is_empty() || !m_pixels) return false;
  try {
    std::vector<std::uint8_t> packed(m_pixels->info(), m_pixels->info() + 40);
    packed.insert(packed.end(), m_pixels->bits(), m_pixels->bits() + m_pixels->bits_size());
    return target.PutDib(packed.data(), packed.size());
  } catch (const std::bad_alloc&) {
    PostImageError(ImageError::kInsufficientMemory);
    return false;
  }
}

// PNG decoder: more than 56 bytes beginning with the PNG signature.
Decoded DecodePng(const ImageBytes& bytes, const DecodeRequest& request) {
  if (!bytes.data || bytes.size <= kMinPngBytes || png_sig_cmp(bytes.data, 0, kPngSignatureSize) != 0)
    return nullptr;
  if (!ChunkLengthsPlausible(bytes.data, bytes.size)) return nullptr;
  try {
    PngJob job;
    job.source = {bytes.data, bytes.size, 0};
    job.size_only = (request.flags & kEmptyImage) != 0;
    PngOutcome outcome = RunPngRead(job);
    if (outcome == PngOutcome::kOutOfMemory) return ImageError::kInsufficientMemory;
    if (outcome == PngOutcome::kRejected) return nullptr;
    PngImage* image = new PngImage(std::move(job.pixels), job.alpha);
    image->set_image_flags(request.flags);
    if (outcome == PngOutcome::kSizeOnly) {
      image->SetWidth(job.width);
      image->SetHeight(job.height);
    }
    ApplyDeviceScaling(*image, request.context);
    return image;
  } catch (const std::bad_alloc&) {
    return ImageError::kInsufficientMemory;
  }
}

}  // namespace tsl::images
