// The JPEG decoder over libjpeg's 6b API (portable). libjpeg reports fatal errors by a
// jump back into RunDecompression, the one plain function that holds the jump buffer, so
// no error crosses C++ frames with destructors and no exception crosses libjpeg's frames.
#include "runtime/images/jpeg_decoder.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/decoders.h"
#include "runtime/images/image_error.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {
namespace {

// A progressive file can demand any number of scans; this many is far beyond real files.
constexpr int kMaxJpegScans = 1000;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long kMaxJpegWorkingMemory = 512l * 1024 * 1024;

std::atomic<JpegMessageSink> g_sink{nullptr};

const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void SendMessage(j_common_ptr cinfo, const char* kind) {
  JpegMessageSink sink = g_sink.load();
  if (!sink) return;
  char text[JMSG_LENGTH_MAX] = "";
  cinfo->err->format_message(cinfo, text);
  char line[JMSG_LENGTH_MAX + 32];
  if (text[0]) std::snprintf(line, sizeof line, "%s(%d): %s", kind, cinfo->err->msg_code, text);
  else std::snprintf(line, sizeof line, "%s(%d)", kind, cinfo->err->msg_code);
  sink(line);
}

extern "C" void OnError(j_common_ptr cinfo) {
  SendMessage(cinfo, "ERROR");
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

extern "C" void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    // Corrupt data: libjpeg would otherwise warn for every damaged block.
    if (cinfo->err->num_warnings++ == 0) SendMessage(cinfo, "WARNING");
  }
}

extern "C" void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
    ERREXIT(cinfo, JERR_NOTIMPL);
}

// The source: the bytes in memory. Reading past their end reports "Empty stream" and
// inserts an end marker, so a truncated file still shows the rows it holds.
extern "C" void InitSource(j_decompress_ptr) {}
extern "C" boolean FillInput(j_decompress_ptr cinfo) {
  JpegMessageSink sink = g_sink.load();
  if (sink) sink("WARNING: Empty stream");
  cinfo->src->next_input_byte = kEndMarker;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
extern "C" void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInput(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}
extern "C" void TermSource(j_decompress_ptr) {}

enum class JpegOutcome { kPicture, kSizeOnly, kRejected, kOutOfMemory };

struct JpegJob {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  bool size_only = false;
  bool quantise = false;
  // Results.
  int width = 0, height = 0;
  std::vector<std::uint8_t> dib;
  std::vector<std::uint8_t> scratch;  // one CMYK row
};

// Sizes the bitmap for the output format; called between setjmp and the first read, in
// our own frame, so a failed allocation never unwinds through libjpeg.
bool PrepareBitmap(JpegJob& job, jpeg_decompress_struct& cinfo) {
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  std::vector<std::uint32_t> colours;
  int bpp = 24;
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    bpp = 8;
    for (std::uint32_t i = 0; i < 256; ++i) colours.push_back(i * 0x010101u);
  } else if (cinfo.quantize_colors) {
    bpp = 8;
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
      colours.push_back((static_cast<std::uint32_t>(cinfo.colormap[0][i]) << 16) |
                        (static_cast<std::uint32_t>(cinfo.colormap[1][i]) << 8) | cinfo.colormap[2][i]);
  }
  job.dib = BuildDib(w, h, bpp, colours);
  if (job.dib.empty()) return false;
  if (cinfo.out_color_space == JCS_CMYK) job.scratch.resize(static_cast<std::size_t>(w) * 4);
  return true;
}

void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Adobe files store the inks inverted: the colour is then ink x black / 255.
    bgr[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
    bgr[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
    bgr[3 * x + 0] = static_cast<std::uint8_t>(y * k / 255);
  }
}

JpegOutcome RunDecompression(JpegJob& job) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  if (setjmp(err.jump)) {
    bool oom = err.pub.msg_code == JERR_OUT_OF_MEMORY;
    jpeg_destroy_decompress(&cinfo);
    return oom ? JpegOutcome::kOutOfMemory : JpegOutcome::kRejected;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  src.init_source = InitSource;
  src.fill_input_buffer = FillInput;
  src.skip_input_data = SkipInput;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = TermSource;
  src.next_input_byte = job.bytes;
  src.bytes_in_buffer = job.size;
  cinfo.src = &src;

  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::kRejected;
  }
  job.width = static_cast<int>(cinfo.image_width);
  job.height = static_cast<int>(cinfo.image_height);
  if (!PictureWithinLimits(cinfo.image_width, cinfo.image_height, 24)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::kRejected;
  }
  if (job.size_only) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::kSizeOnly;
  }
  bool inverted_cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg gives no RGB for these; the inks are converted row by row here.
      cinfo.out_color_space = JCS_CMYK;
      inverted_cmyk = cinfo.saw_Adobe_marker;
      break;
    default:
#ifdef JCS_EXTENSIONS
      cinfo.out_color_space = job.quantise ? JCS_RGB : JCS_EXT_BGR;
#else
      cinfo.out_color_space = JCS_RGB;
#endif
      if (job.quantise) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 256;
      }
      break;
  }
  jpeg_start_decompress(&cinfo);
  bool ok = false;
  try {
    ok = PrepareBitmap(job, cinfo);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::kOutOfMemory;
  }
  if (!ok) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::kRejected;
  }
  const bool swap_rgb = cinfo.out_color_space == JCS_RGB && !cinfo.quantize_colors;
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* row = DibRow(job.dib, static_cast<std::int32_t>(cinfo.output_scanline));
    JSAMPROW target = cinfo.out_color_space == JCS_CMYK ? job.scratch.data() : row;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
    if (cinfo.out_color_space == JCS_CMYK) {
      CmykToBgr(job.scratch.data(), row, static_cast<int>(cinfo.output_width), inverted_cmyk);
    } else if (swap_rgb) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return JpegOutcome::kPicture;
}

}  // namespace

JpegMessageSink SetJpegMessageSink(JpegMessageSink sink) { return g_sink.exchange(sink); }

// JPEG decoder: libjpeg accepts the header. Grey pictures become 8-bit grey bitmaps,
// colour pictures 24-bit ones, or 8-bit quantised ones on displays of 256 colours or fewer.
Decoded DecodeJpeg(const ImageBytes& bytes, const DecodeRequest& request) {
  if (!bytes.data || bytes.size < 4 || bytes.data[0] != 0xFF || bytes.data[1] != 0xD8) return nullptr;
  try {
    JpegJob job;
    job.bytes = bytes.data;
    job.size = bytes.size;
    job.size_only = (request.flags & kEmptyImage) != 0;
    job.quantise = request.context && request.context->DisplayColourBits() <= 8;
    JpegOutcome outcome = RunDecompression(job);
    if (outcome == JpegOutcome::kOutOfMemory) return ImageError::kInsufficientMemory;
    if (outcome == JpegOutcome::kRejected) return nullptr;
    BitmapImage* image = new BitmapImage(std::move(job.dib), ".jpg");
    image->set_image_flags(request.flags);
    if (outcome == JpegOutcome::kSizeOnly) {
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
