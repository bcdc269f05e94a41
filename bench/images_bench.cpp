// Decoding speed of the image layer against the libraries' own readers on the same bytes:
// a 4000x3000 JPEG (our decoder vs a plain libjpeg loop), the same picture as PNG (ours vs
// libpng's simplified reader), and a 100-frame GIF (ours vs giflib, when installed, on a
// file giflib's encoder wrote).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "runtime/images/decoders.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image.h"
#include "runtime/images/tests/gif_writer.h"

#ifdef TSL_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using tsl::images::ImageBytes;
using tsl::images::ImageRef;

// The image a decoder answered; null when it refused the bytes or ran out of memory.
tsl::images::Image* DecodedImage(const tsl::images::Decoded& decoded) {
  return decoded.ok() ? *decoded : nullptr;
}

constexpr int kWidth = 4000, kHeight = 3000;

// A photograph-like picture: smooth gradients with some detail, RGB.
std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / kWidth + ((seed >> 16) & 7));
      p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<std::uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 60);
    }
  return rgb;
}

const std::vector<std::uint8_t>& JpegFile() {
  static std::vector<std::uint8_t> file = [] {
    std::vector<std::uint8_t> rgb = Picture();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth, c.image_height = kHeight, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = &rgb[static_cast<std::size_t>(c.next_scanline) * kWidth * 3];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + size);
    std::free(mem);
    jpeg_destroy_compress(&c);
    return out;
  }();
  return file;
}

const std::vector<std::uint8_t>& PngFile() {
  static std::vector<std::uint8_t> file = [] {
    std::vector<std::uint8_t> rgb = Picture();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth, image.height = kHeight, image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  return file;
}

constexpr int kGifFrames = 100, kGifWidth = 160, kGifHeight = 120;

// Two animations of four colours: moving stripes, which compress into long strings, and
// noise (kind 1), which leaves the strings short.
std::uint8_t GifPixel(int kind, int f, int x, int y) {
  if (kind == 0) return static_cast<std::uint8_t>(((x + f) / 8 + y / 8) & 3);
  std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^
                    (static_cast<std::uint32_t>(f) * 83492791u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return static_cast<std::uint8_t>((h >> 15) & 3);
}

#ifdef TSL_HAVE_GIFLIB
int WriteToVector(GifFileType* g, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(g->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// The animation as giflib's encoder writes it: real LZW compression, as files in the
// wild have (the test writer emits a clear code every two pixels, which would measure
// how fast each decoder resets its table rather than how fast it decodes).
std::vector<std::uint8_t> EncodeWithGiflib(int kind) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* g = EGifOpen(&out, WriteToVector, &error);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, kGifWidth, kGifHeight, 2, 0, map);
  const GifByteType loop[3] = {1, 0, 0};
  EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(g, 3, loop);
  EGifPutExtensionTrailer(g);
  std::vector<GifPixelType> row(kGifWidth);
  for (int f = 0; f < kGifFrames; ++f) {
    const GifByteType control[4] = {0, 4, 0, 0};  // delay 4 hundredths
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(g, 0, 0, kGifWidth, kGifHeight, false, nullptr);
    for (int y = 0; y < kGifHeight; ++y) {
      for (int x = 0; x < kGifWidth; ++x) row[static_cast<std::size_t>(x)] = GifPixel(kind, f, x, y);
      EGifPutLine(g, row.data(), kGifWidth);
    }
  }
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
  return out;
}
#endif

std::vector<std::uint8_t> MakeGifFile(int kind) {
#ifdef TSL_HAVE_GIFLIB
  return EncodeWithGiflib(kind);
#else
  std::vector<tsl::images::testing::GifFrameSpec> frames;
  for (int f = 0; f < kGifFrames; ++f) {
    tsl::images::testing::GifFrameSpec frame;
    frame.width = kGifWidth, frame.height = kGifHeight, frame.delay = 4;
    for (int y = 0; y < kGifHeight; ++y)
      for (int x = 0; x < kGifWidth; ++x) frame.pixels.push_back(GifPixel(kind, f, x, y));
    frames.push_back(std::move(frame));
  }
  return tsl::images::testing::WriteGif(kGifWidth, kGifHeight, frames, 0);
#endif
}

const std::vector<std::uint8_t>& GifFile(int kind) {
  static std::vector<std::uint8_t> files[2] = {MakeGifFile(0), MakeGifFile(1)};
  return files[kind];
}

void BM_OurJpeg(benchmark::State& state) {
  const auto& f = JpegFile();
  for (auto _ : state) {
    ImageRef image(DecodedImage(tsl::images::DecodeJpeg(ImageBytes{f.data(), f.size(), nullptr}, {})));
    benchmark::DoNotOptimize(image.get());
  }
}

// What djpeg does without writing a file: decompress every row into one buffer, made
// fresh for each picture as a decoder's result must be (range(0) 1), or reused (0).
void BM_LibjpegRows(benchmark::State& state) {
  const auto& f = JpegFile();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    if (state.range(0)) std::vector<std::uint8_t>(rgb.size()).swap(rgb);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, f.data(), f.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &rgb[static_cast<std::size_t>(d.output_scanline) * kWidth * 3];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(rgb.data());
  }
}

void BM_OurPng(benchmark::State& state) {
  const auto& f = PngFile();
  for (auto _ : state) {
    ImageRef image(DecodedImage(tsl::images::DecodePng(ImageBytes{f.data(), f.size(), nullptr}, {})));
    benchmark::DoNotOptimize(image.get());
  }
}

void BM_LibpngSimplified(benchmark::State& state) {
  const auto& f = PngFile();
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    if (state.range(0)) std::vector<std::uint8_t>(bgra.size()).swap(bgra);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, f.data(), f.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr);
    benchmark::DoNotOptimize(bgra.data());
  }
}

void BM_OurGif100Frames(benchmark::State& state) {
  const auto& f = GifFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ImageRef image(DecodedImage(tsl::images::DecodeGif(ImageBytes{f.data(), f.size(), nullptr}, {})));
    benchmark::DoNotOptimize(image.get());
  }
  state.SetLabel(std::to_string(f.size()) + " bytes");
}

// Repainting a transparent GIF frame: ten draws of a 1024x768 frame, the mask kept from
// the first draw, against making the mask afresh for each draw (the baseline).
class NullSurface final : public tsl::images::DrawSurface {
 public:
  void StretchDib(const std::uint8_t*, const std::uint8_t*, const tsl::images::Rect&) override {}
  void StretchDibMasked(const std::uint8_t*, const std::uint8_t*, const tsl::images::PixelBuffer& mask,
                        const tsl::images::Rect&) override {
    benchmark::DoNotOptimize(mask.bits()[0]);
  }
  void AlphaBlend(const tsl::images::PixelBuffer&, const tsl::images::Rect&) override {}
};
const std::vector<std::uint8_t>& TransparentGif() {
  static std::vector<std::uint8_t> file = [] {
    tsl::images::testing::GifFrameSpec f;
    f.width = 1024, f.height = 768, f.delay = 5, f.transparent = 0;
    f.pixels.resize(static_cast<std::size_t>(f.width) * f.height);
    for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<std::uint8_t>((i / 7) % 4);
    return tsl::images::testing::WriteGif(1024, 768, {f});
  }();
  return file;
}
void BM_GifRepaintTenTimes(benchmark::State& state) {
  const auto& f = TransparentGif();
  ImageRef image(DecodedImage(tsl::images::DecodeGif(ImageBytes{f.data(), f.size(), nullptr}, {})));
  auto* gif = static_cast<tsl::images::GifImage*>(image.get());
  NullSurface surface;
  gif->Draw(surface, {0, 0, 1024, 768});  // selects the frame
  const bool remake = state.range(0) == 1;
  for (auto _ : state) {
    if (remake) {
      for (int i = 0; i < 10; ++i) {
        std::unique_ptr<tsl::images::PixelBuffer> mask = gif->MakeShownMask();
        benchmark::DoNotOptimize(mask.get());
      }
    } else {
      // A fresh image each round, so its first draw makes the mask as a real one does.
      state.PauseTiming();
      ImageRef fresh(DecodedImage(tsl::images::DecodeGif(ImageBytes{f.data(), f.size(), nullptr}, {})));
      auto* g = static_cast<tsl::images::GifImage*>(fresh.get());
      state.ResumeTiming();
      for (int i = 0; i < 10; ++i) g->Draw(surface, {0, 0, 1024, 768});
    }
  }
  state.SetLabel(remake ? "baseline: mask made per draw" : "ours: mask kept");
}
BENCHMARK(BM_GifRepaintTenTimes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef TSL_HAVE_GIFLIB
struct GifSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos;
};
int ReadGif(GifFileType* g, GifByteType* out, int n) {
  auto* s = static_cast<GifSource*>(g->UserData);
  std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), s->bytes->size() - s->pos);
  std::memcpy(out, s->bytes->data() + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}
void BM_GiflibSlurp100Frames(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& f = GifFile(kind);
  {
    // Both decoders must see the same 100 frames, or the figures mean nothing.
    ImageRef image(DecodedImage(tsl::images::DecodeGif(ImageBytes{f.data(), f.size(), nullptr}, {})));
    auto* gif = static_cast<tsl::images::GifImage*>(image.get());
    int frames = 0;
    for (std::size_t i = 0; gif && i < gif->records().size(); ++i) {
      const tsl::images::GifRecord& r = gif->records()[i];
      if (!r.is_frame) continue;
      if (r.frame.bitmap->Row(kGifHeight - 1)[kGifWidth - 1] != GifPixel(kind, frames, kGifWidth - 1, kGifHeight - 1)) break;
      ++frames;
    }
    if (frames != kGifFrames) state.SkipWithError("our decoder does not read giflib's file");
  }
  for (auto _ : state) {
    GifSource src{&f, 0};
    int error = 0;
    GifFileType* g = DGifOpen(&src, ReadGif, &error);
    DGifSlurp(g);
    benchmark::DoNotOptimize(g->ImageCount);
    DGifCloseFile(g, &error);
  }
}
BENCHMARK(BM_GiflibSlurp100Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_OurJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngSimplified)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurGif100Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
