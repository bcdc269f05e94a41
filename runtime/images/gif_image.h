// The GIF image (portable): screen-sized 8-bit frames decoded once, composed into a
// canvas and played on the controls that show the image. The timer is a seam: the Win32
// side ticks with a hidden window's timer, tests with a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/pixel_buffer.h"

namespace tsl::images {

class GifImage;

// Ticks an animation: Start (re)arms a periodic timer, Stop disarms it. Each tick calls
// GifImage::OnTimer on the thread that owns the image.
class AnimationTimer {
 public:
  virtual ~AnimationTimer() = default;
  virtual void Start(unsigned milliseconds) = 0;
  virtual void Stop() = 0;
};
using AnimationTimerFactory = std::unique_ptr<AnimationTimer> (*)(GifImage& image);
// The factory animated images use; null restores the platform's (none on the host).
// Returns the previous one.
AnimationTimerFactory SetAnimationTimerFactory(AnimationTimerFactory factory);

struct GifFrame {
  std::unique_ptr<PixelBuffer> bitmap;  // 8 bits per pixel, logical screen size
  int left = 0, top = 0, frame_width = 0, frame_height = 0;
  int delay = 0;  // hundredths of a second, as in the file
  bool transparent = false;
  int transparent_index = 0;
  int disposal = 0;
  bool has_local_table = false;
};

struct GifRecord {
  bool is_frame = true;
  GifFrame frame;
  std::uint16_t loop_count = 0;  // loop records
  bool looping = false;
};

enum GifFlag : std::uint8_t {
  kGifStill = 0x01,
  kGifDrawn = 0x02,
  kGifRunning = 0x04,
  kGifRepeat = 0x08,
  kGifStopped = 0x10,
  kGifFrameShown = 0x20,
  kGifSingleFrame = 0x40,
  kGifErase = 0x80,
};

// Delays shorter than this many hundredths play at kGifDefaultDelay, so files whose
// delays are 0 do not spin.
inline constexpr int kGifMinimumDelay = 2;
inline constexpr int kGifDefaultDelay = 10;

class GifImage : public BitmapImage {
 public:
  GifImage(int screen_width, int screen_height, std::vector<GifRecord> records, bool true_colour,
           std::vector<std::uint32_t> global_table, bool still);

  const char* Extension() const override { return ".gif"; }
  void Attach(ImageClient* client, const Rect* rect, bool erase) override;
  void Detach(ImageClient* client) override;
  void Animate(bool on) override;
  Image* Rotate(int) override { return nullptr; }  // not meaningful for GIF data
  bool CoversRectangle() const override;
  // 3: the mask of the picture shown (the first frame before any was selected); all 0
  // when nothing in it is transparent or the image is still.
  std::unique_ptr<PixelBuffer> MakeTransparencyMask() override;
  void Draw(DrawSurface& surface, const Rect& dst) override;

  // A timer tick: repaints the attached controls and advances when the picture was drawn.
  void OnTimer();

  // State, for drawing and inspection.
  const std::vector<GifRecord>& records() const { return m_records; }
  int current() const { return m_current; }  // record index, -1 before the first frame
  std::uint8_t gif_flags() const { return m_flags; }
  // The picture to draw: the current frame's bitmap or the canvas.
  const PixelBuffer* shown_picture() const;
  bool shows_transparency() const { return m_shows_transparency; }
  int shown_transparent_index() const { return m_shown_transparent_index; }
  // The mask of the shown picture (1 where transparent), or null without transparency.
  std::unique_ptr<PixelBuffer> MakeShownMask() const;
  // The delay the current frame plays for, in milliseconds.
  unsigned CurrentDelayMs() const;

 protected:
  ~GifImage() override;

 private:
  struct Attachment {
    ImageClient* client;
    bool has_rect;
    Rect rect;
    bool erase;
  };
  void Advance();
  void Compose();
  void StartTimedFrame();
  void StopTimer();
  void Restart();
  void EnsureFirstFrame();

  std::vector<GifRecord> m_records;
  std::vector<Attachment> m_attachments;
  int m_position = -1;
  int m_current = -1;
  int m_previous = -1;
  const PixelBuffer* m_shown = nullptr;
  std::unique_ptr<PixelBuffer> m_canvas;
  bool m_shows_transparency = false;
  int m_shown_transparent_index = 0;
  std::unique_ptr<AnimationTimer> m_timer;
  // Masks are made on the first draw that needs them: one per frame shown on its own
  // bitmap (by record), and one for the canvas, remade after each composition.
  std::vector<std::unique_ptr<PixelBuffer>> m_frame_masks;
  std::unique_ptr<PixelBuffer> m_mask;
  bool m_mask_made = false;
  std::uint8_t m_flags = 0;
};

// The LZW decoder of one frame's image data, exposed for tests: reads the minimum code
// size and the data sub-blocks at reader position `pos`, and writes pixels through `put`
// until `count` pixels are written or the end code. Answers the pixels written, or -1
// for a bad code size. `pos` moves past the data's terminating sub-block.
struct LzwSink {
  virtual void Put(std::uint8_t index) = 0;
  // n pixels in order; sinks that can take a string at once override this.
  virtual void PutRun(const std::uint8_t* indices, long n) {
    for (long i = 0; i < n; ++i) Put(indices[i]);
  }
};
long DecodeLzw(const std::uint8_t* bytes, std::size_t size, std::size_t& pos, long count, LzwSink& sink);

}  // namespace tsl::images
