// GIF decoding and animation on a fake timer: frame order, loops, delays, composition,
// interlacing and the controls' repaints.
#include <gtest/gtest.h>

#include "runtime/core/scoped_hook.h"
#include "runtime/images/decoders.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/tests/gif_writer.h"
#include "runtime/images/tests/test_support.h"

namespace tsl::images::testing {
namespace {

// The fake timer: records the periods it was armed with; ticks are driven by the test.
struct TimerLog {
  std::vector<unsigned> starts;
  int stops = 0;
  bool armed = false;
};
TimerLog* g_log = nullptr;

class FakeTimer : public AnimationTimer {
 public:
  void Start(unsigned ms) override {
    g_log->starts.push_back(ms);
    g_log->armed = true;
  }
  void Stop() override {
    ++g_log->stops;
    g_log->armed = false;
  }
};

std::unique_ptr<AnimationTimer> MakeFakeTimer(GifImage&) { return std::make_unique<FakeTimer>(); }

class Control : public ImageClient {
 public:
  void RepaintImage(const Rect*, bool erase) override {
    ++repaints;
    erases += erase;
  }
  int repaints = 0, erases = 0;
};

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  core::ScopedHook<&SetAnimationTimerFactory> timer_hook{MakeFakeTimer};
  GifImage* Load(const Bytes& bytes) {
    Image* image = Accepted(DecodeGif(Borrow(bytes), {}));
    return dynamic_cast<GifImage*>(image);
  }
  // Frame numbers (0-based, counting frame records only) shown over `ticks` ticks, drawing
  // before each tick as a visible control does.
  std::vector<int> Play(GifImage& gif, int ticks) {
    std::vector<int> shown;
    RecordingSurface surface;
    for (int i = 0; i < ticks; ++i) {
      shown.push_back(FrameNumber(gif));
      gif.Draw(surface, {0, 0, gif.width(), gif.height()});
      gif.OnTimer();
    }
    return shown;
  }
  static int FrameNumber(const GifImage& gif) {
    int n = 0;
    for (int i = 0; i < gif.current(); ++i) n += gif.records()[static_cast<std::size_t>(i)].is_frame;
    return n;
  }
  TimerLog log;
};

GifFrameSpec Solid(int index, int delay, int w = 2, int h = 2) {
  GifFrameSpec f;
  f.width = w, f.height = h, f.delay = delay;
  f.pixels.assign(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(index));
  return f;
}

TEST_F(Animation, LoopCountTwoShowsTheFramesThreeTimesThenRests) {
  Bytes bytes = WriteGif(2, 2, {Solid(1, 5), Solid(2, 5)}, 2);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  ASSERT_TRUE(gif);
  Control control;
  gif->Attach(&control, nullptr, false);
  EXPECT_EQ(Play(*gif, 9), (std::vector<int>{0, 1, 0, 1, 0, 1, 1, 1, 1}));
  EXPECT_FALSE(log.armed);
  EXPECT_FALSE(gif->gif_flags() & kGifRunning);
  gif->Detach(&control);
}

TEST_F(Animation, WithoutALoopExtensionTheFramesPlayOnce) {
  Bytes bytes = WriteGif(2, 2, {Solid(1, 5), Solid(2, 5), Solid(3, 5)});
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  EXPECT_EQ(Play(*gif, 5), (std::vector<int>{0, 1, 2, 2, 2}));
  gif->Detach(&control);
}

TEST_F(Animation, LoopCountZeroRepeatsForever) {
  Bytes bytes = WriteGif(2, 2, {Solid(1, 5), Solid(2, 5)}, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  std::vector<int> shown = Play(*gif, 40);
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<int>(i % 2));
  gif->Detach(&control);
}

TEST_F(Animation, DelaysAndZeroDelays) {
  // Delays below 2 hundredths play at 10: a file of zero delays does not spin.
  Bytes bytes = WriteGif(2, 2, {Solid(1, 0), Solid(2, 7), Solid(3, 1)});
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  Play(*gif, 3);
  EXPECT_EQ(log.starts, (std::vector<unsigned>{100, 70, 100}));
  gif->Detach(&control);
}

TEST_F(Animation, AGraphicControlExtensionStaysInForce) {
  GifFrameSpec a = Solid(1, 25), b = Solid(2, -1);
  a.transparent = 1;
  Bytes bytes = WriteGif(2, 2, {a, b});
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  const GifFrame& second = gif->records()[1].frame;
  EXPECT_EQ(second.delay, 25);
  // The transparent index carries over, but no pixel of frame 2 uses it.
  EXPECT_EQ(second.transparent_index, 1);
  EXPECT_FALSE(second.transparent);
  EXPECT_TRUE(gif->records()[0].frame.transparent);
}

TEST_F(Animation, AHiddenControlHoldsTheAnimation) {
  Bytes bytes = WriteGif(2, 2, {Solid(1, 5), Solid(2, 5)}, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  int before = FrameNumber(*gif);
  for (int i = 0; i < 5; ++i) gif->OnTimer();  // never drawn
  EXPECT_EQ(FrameNumber(*gif), before);
  EXPECT_EQ(control.repaints, 0);
  EXPECT_EQ(Play(*gif, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(control.repaints, 2);
  gif->Detach(&control);
}

TEST_F(Animation, SingleTransparentFrameDrawsThroughAMaskAndStartsNoTimer) {
  GifFrameSpec f = Solid(2, 0, 3, 3);
  f.pixels[4] = 0;
  f.transparent = 0;
  Bytes bytes = WriteGif(3, 3, {f});
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  gif->Animate(true);
  RecordingSurface surface;
  gif->Draw(surface, {0, 0, 3, 3});
  ASSERT_EQ(surface.calls.size(), 1u);
  EXPECT_EQ(surface.calls[0].kind, RecordingSurface::Call::kMasked);
  EXPECT_FALSE(gif->CoversRectangle());
  gif->OnTimer();
  EXPECT_TRUE(log.starts.empty());
  std::unique_ptr<PixelBuffer> mask = gif->MakeShownMask();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->Row(1)[0], 0x40);  // only the centre pixel is see-through
  gif->Detach(&control);
}

TEST_F(Animation, TransparentFramesComposeOverThePreviousOne) {
  GifFrameSpec a = Solid(1, 5, 2, 2), b = Solid(2, 5, 2, 2);
  b.pixels = {3, 3, 3, 3};  // index 3 is transparent in frame 2: frame 1 shows through
  b.pixels[0] = 2;
  b.transparent = 3;
  b.disposal = 1;
  Bytes bytes = WriteGif(2, 2, {a, b});
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  Play(*gif, 1);
  const PixelBuffer* pic = gif->shown_picture();
  ASSERT_TRUE(pic);
  std::vector<std::uint32_t> px = BufferPixels(*pic, false);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);  // frame 2's red
  EXPECT_EQ(px[1] & 0xFFFFFF, 0xFFFFFFu);  // frame 1's white shows through
  EXPECT_FALSE(gif->shows_transparency());
  gif->Detach(&control);
}

// Optimised animations update only a rectangle: around a frame smaller than the screen
// the earlier picture stays, with or without a transparent colour in the frame. Both the
// 8-bit canvas (global table only) and the 32-bit one (a frame with a local table) count.
TEST_F(Animation, AFrameSmallerThanTheScreenKeepsThePictureAroundIt) {
  struct Case {
    const char* what;
    int transparent;    // frame 2's transparent index, -1 none
    bool local_table;   // frame 2 has its own colour table (32-bit canvas)
  };
  const Case cases[] = {
      {"opaque, 8-bit canvas", -1, false},
      {"opaque, 32-bit canvas", -1, true},
      {"transparent index unlike the background, 8-bit canvas", 3, false},
      {"transparent index unlike the background, 32-bit canvas", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifFrameSpec a = Solid(2, 5, 4, 4);  // all red
    GifFrameSpec b = Solid(1, 5, 2, 1);  // a white 2x1 patch at (1, 1)
    b.left = 1, b.top = 1, b.disposal = 1, b.transparent = c.transparent, b.local_table = c.local_table;
    Bytes bytes = WriteGif(4, 4, {a, b}, -1, 0);
    ImageRef image(Load(bytes));
    ASSERT_TRUE(image);
    auto* gif = static_cast<GifImage*>(image.get());
    Control control;
    gif->Attach(&control, nullptr, false);
    Play(*gif, 1);
    ASSERT_EQ(FrameNumber(*gif), 1);
    const PixelBuffer* pic = gif->shown_picture();
    ASSERT_TRUE(pic);
    std::vector<std::uint32_t> px = BufferPixels(*pic, false);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool patch = y == 1 && (x == 1 || x == 2);
        EXPECT_EQ(px[static_cast<std::size_t>(y * 4 + x)] & 0xFFFFFF, patch ? 0xFFFFFFu : 0xFF0000u)
            << "pixel " << x << "," << y;
      }
    EXPECT_FALSE(gif->shows_transparency());
    EXPECT_TRUE(gif->CoversRectangle());
    gif->Detach(&control);
  }
}

// Disposal 2 restores the background: that frame is still shown on its own bitmap.
TEST_F(Animation, AFrameThatRestoresTheBackgroundIsShownOnItsOwn) {
  GifFrameSpec a = Solid(2, 5, 4, 4), b = Solid(1, 5, 2, 1);
  b.left = 1, b.top = 1, b.disposal = 2;
  Bytes bytes = WriteGif(4, 4, {a, b}, -1, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  Play(*gif, 1);
  EXPECT_EQ(gif->shown_picture(), gif->records()[1].frame.bitmap.get());
  gif->Detach(&control);
}

// Keeps the first mask row of each masked draw.
struct MaskSurface final : DrawSurface {
  void StretchDib(const std::uint8_t*, const std::uint8_t*, const Rect&) override { rows.push_back(-1); }
  void StretchDibMasked(const std::uint8_t*, const std::uint8_t*, const PixelBuffer& mask, const Rect&) override {
    rows.push_back(mask.Row(0)[0]);
  }
  void AlphaBlend(const PixelBuffer&, const Rect&) override {}
  std::vector<int> rows;
};

// Masks are made once per frame or composition and reused by later draws; a new frame
// or composition must not draw through the mask of the one before.
TEST_F(Animation, EachFrameDrawsThroughItsOwnMask) {
  GifFrameSpec a = Solid(1, 5, 4, 1), b = Solid(1, 5, 4, 1), c = Solid(2, 5, 4, 1);
  a.pixels = {0, 1, 1, 1}, a.transparent = 0;  // see-through at x = 0
  b.pixels = {1, 1, 1, 0}, b.transparent = 0;  // at x = 3, on its own bitmap
  c.pixels = {2, 2, 0, 0}, c.transparent = 0, c.disposal = 1;  // over b: see-through at x = 3
  Bytes bytes = WriteGif(4, 1, {a, b, c}, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  MaskSurface surface;
  for (int i = 0; i < 4; ++i) {
    gif->Draw(surface, {0, 0, 4, 1});
    gif->Draw(surface, {0, 0, 4, 1});
    gif->OnTimer();
  }
  EXPECT_EQ(surface.rows, (std::vector<int>{0x80, 0x80, 0x10, 0x10, 0x10, 0x10, 0x80, 0x80}));
  gif->Detach(&control);
}

// Operation 3 of a GIF is the mask of the picture shown: it follows the frames, covers
// compositions, and is all 0 for pictures with nothing transparent.
TEST_F(Animation, TheTransparencyMaskIsThatOfThePictureShown) {
  GifFrameSpec a = Solid(1, 5, 4, 1), b = Solid(1, 5, 4, 1), c = Solid(2, 5, 4, 1);
  a.pixels = {0, 1, 1, 1}, a.transparent = 0;
  b.pixels = {1, 1, 1, 0}, b.transparent = 0;
  c.pixels = {2, 2, 0, 0}, c.transparent = 0, c.disposal = 1;  // over b: see-through at x = 3
  Bytes bytes = WriteGif(4, 1, {a, b, c}, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  // Before any frame was selected the mask is the first frame's; then a, b, c over b, a.
  std::vector<int> rows;
  Control control;
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<PixelBuffer> mask = gif->MakeTransparencyMask();
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->bits_per_pixel(), 1);
    ASSERT_EQ(mask->width(), 4);
    EXPECT_EQ(mask->Colour(1), 0xFFFFFFu);  // bit 1 is white: transparent
    rows.push_back(mask->Row(0)[0]);
    if (i == 0) gif->Attach(&control, nullptr, false);
    RecordingSurface surface;
    gif->Draw(surface, {0, 0, 4, 1});
    gif->OnTimer();
  }
  EXPECT_EQ(rows, (std::vector<int>{0x80, 0x10, 0x10, 0x80}));
  gif->Detach(&control);

  Bytes opaque = WriteGif(2, 2, {Solid(1, 5)});
  ImageRef solid(Load(opaque));
  std::unique_ptr<PixelBuffer> none = solid->MakeTransparencyMask();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Row(0)[0] | none->Row(1)[0], 0);
  // Other kinds have no transparency mask: their operation 3 is a bitmap of the picture.
  Bytes bmp = BuildDib(3, 3, 24);
  ImageRef bitmap(Accepted(DecodeBmp(Borrow(bmp), {})));
  EXPECT_EQ(bitmap->MakeTransparencyMask(), nullptr);
}

TEST_F(Animation, AnimateOffRestsOnTheFirstFrame) {
  Bytes bytes = WriteGif(2, 2, {Solid(1, 5), Solid(2, 5)}, 0);
  ImageRef image(Load(bytes));
  auto* gif = static_cast<GifImage*>(image.get());
  Control control;
  gif->Attach(&control, nullptr, false);
  Play(*gif, 3);
  gif->Animate(false);
  EXPECT_EQ(FrameNumber(*gif), 0);
  EXPECT_TRUE(gif->gif_flags() & kGifStopped);
  EXPECT_EQ(Play(*gif, 3), (std::vector<int>{0, 0, 0}));
  gif->Animate(true);
  EXPECT_EQ(Play(*gif, 2), (std::vector<int>{1, 0}));
  gif->Detach(&control);
}

TEST(GifDecoder, InterlacedRowsArriveInFourPasses) {
  // Ten rows of one pixel; the k-th row decoded has colour k % 4.
  GifFrameSpec f;
  f.width = 1, f.height = 10, f.interlaced = true;
  for (int k = 0; k < 10; ++k) f.pixels.push_back(static_cast<std::uint8_t>(k % 4));
  Bytes bytes = WriteGif(1, 10, {f});
  ImageRef image(Accepted(DecodeGif(Borrow(bytes), {})));
  ASSERT_TRUE(image);
  const PixelBuffer& b = *static_cast<GifImage*>(image.get())->records()[0].frame.bitmap;
  const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};  // display row of the k-th decoded row
  for (int k = 0; k < 10; ++k) EXPECT_EQ(b.Row(order[k])[0], k % 4) << "row " << order[k];
}

TEST(GifDecoder, FramesAreFilledWithTheBackgroundAndKeepTheirRectangle) {
  GifFrameSpec f = Solid(2, -1, 2, 1);
  f.left = 1, f.top = 2;
  Bytes bytes = WriteGif(4, 4, {f}, -1, 1);
  ImageRef image(Accepted(DecodeGif(Borrow(bytes), {})));
  ASSERT_TRUE(image);
  const PixelBuffer& b = *static_cast<GifImage*>(image.get())->records()[0].frame.bitmap;
  EXPECT_EQ(b.Row(0)[0], 1);
  EXPECT_EQ(b.Row(2)[1], 2);
  EXPECT_EQ(b.Row(2)[2], 2);
  EXPECT_EQ(b.Row(2)[3], 1);
}

struct CountSink : LzwSink {
  void Put(std::uint8_t v) override { out.push_back(v); }
  std::vector<std::uint8_t> out;
};

TEST(Lzw, StreamsEndingAfterAClearCodeEndThere) {
  // Code size 7 (8-bit codes): clear (128), pixel 1, clear, then the data end.
  const std::uint8_t data[] = {7, 3, 0x80, 0x01, 0x80, 0};
  std::size_t pos = 0;
  CountSink sink;
  EXPECT_EQ(DecodeLzw(data, sizeof data, pos, 100, sink), 1);
  EXPECT_EQ(pos, sizeof data);
  // A code above the next free code does not read outside the tables.
  const std::uint8_t wild[] = {2, 2, 0x74, 0x07, 0};
  pos = 0;
  CountSink s2;
  DecodeLzw(wild, sizeof wild, pos, 100, s2);
  const std::uint8_t bad[] = {12, 1, 0, 0};
  pos = 0;
  EXPECT_EQ(DecodeLzw(bad, sizeof bad, pos, 4, s2), -1);
}

TEST(Lzw, RepeatedStringsExpandThroughTheTable) {
  // The classic KwKwK case: 1 1 1 1 1 1 with code size 2 compresses to 4 6 7 5 (+ end).
  // codes (3 bits): clear 4, 1, 6 (= 1 1), 7 (= 1 1 1), end 5.
  std::vector<std::uint8_t> bits;
  std::uint32_t acc = 0;
  int n = 0;
  for (int c : {4, 1, 6, 7}) PutLzwCode(bits, acc, n, c, 3);
  PutLzwCode(bits, acc, n, 5, 4);  // the width grew to 4 after code 7 was added
  if (n) bits.push_back(static_cast<std::uint8_t>(acc));
  std::vector<std::uint8_t> data{2, static_cast<std::uint8_t>(bits.size())};
  data.insert(data.end(), bits.begin(), bits.end());
  data.push_back(0);
  std::size_t pos = 0;
  CountSink sink;
  EXPECT_EQ(DecodeLzw(data.data(), data.size(), pos, 100, sink), 6);
  EXPECT_EQ(sink.out, std::vector<std::uint8_t>(6, 1));
}

}  // namespace
}  // namespace tsl::images::testing
