// GIF frames on screen (portable): frame order, loops, composition, timing and drawing.
#include "runtime/images/gif_image.h"

#include <algorithm>
#include <new>
#include <utility>

#include "runtime/images/image_error.h"
#include "runtime/images/image_registry.h"

namespace tsl::images {
namespace {

// Set by SetAnimationTimerFactory. While it is null, the platform's factory is used.
AnimationTimerFactory g_timer_factory = nullptr;

AnimationTimerFactory TimerFactory() {
  return g_timer_factory ? g_timer_factory : GetPlatformImageTypes().animation_timer;
}

// Marks canvas pixels that still show through: the 32-bit canvas keeps them with a
// non-zero alpha byte, since its visible pixels are written with alpha 0.
constexpr std::uint8_t kSeeThrough = 255;

}  // namespace

// Answers the previous factory so that a caller can restore it.
AnimationTimerFactory SetAnimationTimerFactory(AnimationTimerFactory factory) {
  return std::exchange(g_timer_factory, factory);
}

GifImage::GifImage(int screen_width, int screen_height, std::vector<GifRecord> records, bool true_colour,
                   std::vector<std::uint32_t> global_table, bool still)
    : BitmapImage({}, ".gif"), m_records(std::move(records)) {
  SetSize(screen_width, screen_height);
  // One cached mask slot per record, indexed like m_records by m_current.
  m_frame_masks.resize(m_records.size());
  int frames = 0;
  for (const GifRecord& r : m_records) frames += r.is_frame;
  if (still) m_flags |= kGifStill;
  if (frames == 1) m_flags |= kGifSingleFrame | kGifStopped;
  // Only an animated multi-frame image gets a canvas. It is 32-bit when any frame has a local
  // table, since colours then cannot share one palette. If creation fails, Compose shows each
  // frame's own bitmap.
  if (frames > 1 && !still) {
    m_canvas = PixelBuffer::Create(screen_width, screen_height, true_colour ? 32 : 8);
    if (m_canvas && !true_colour) m_canvas->SetColourTable(global_table.data(), global_table.size());
  }
}

GifImage::~GifImage() { StopTimer(); }

// The delay is in hundredths of a second. Values below kGifMinimumDelay take kGifDefaultDelay, and
// the result is multiplied by 10 to give milliseconds.
unsigned GifImage::CurrentDelayMs() const {
  if (m_current < 0) return 0;
  int d = m_records[static_cast<std::size_t>(m_current)].frame.delay;
  return static_cast<unsigned>(d < kGifMinimumDelay ? kGifDefaultDelay : d) * 10;
}

// A null m_shown means the picture was composed, so the canvas is shown.
const PixelBuffer* GifImage::shown_picture() const {
  if (m_current < 0) return nullptr;
  return m_shown ? m_shown : m_canvas.get();
}

bool GifImage::CoversRectangle() const { return !is_empty() && !m_shows_transparency; }

void GifImage::StopTimer() {
  if (m_timer) m_timer->Stop();
  m_timer.reset();
}

void GifImage::StartTimedFrame() {
  // kGifRunning is set even without clients. Restart then begins again from the first frame when a
  // client attaches.
  if (m_flags & (kGifStill | kGifStopped | kGifSingleFrame) || is_empty()) return;
  m_flags |= kGifRunning;
  if (m_attachments.empty()) return;
  if (!m_timer) {
    AnimationTimerFactory factory = TimerFactory();
    if (!factory) return;
    m_timer = factory(*this);
    if (!m_timer) return;
  }
  // Each call re-arms the timer with the current frame's delay.
  m_timer->Start(CurrentDelayMs());
}

// Visits the records after `position` for the next frame, obeying loop records.
void GifImage::Advance() {
  if (m_flags & kGifStopped) return;
  // m_previous is kept only when a frame was actually shown. Compose treats -1 as the start of a
  // run.
  m_previous = (m_flags & kGifFrameShown) ? m_current : -1;
  const int n = static_cast<int>(m_records.size());
  const int start = m_position;
  int i = m_position + 1;
  int found = -1;
  // Each record is visited at most twice: once before and once after a wrap.
  for (int visits = 0; visits <= 2 * n + 1; ++visits) {
    if (i >= n) {
      // At the end of the records, an image without a pending repeat stops on its current frame.
      // Each wrap uses up the repeat flag, so playing again needs the loop record to be met again.
      if (!(m_flags & kGifRepeat)) {
        StopTimer();
        m_flags &= static_cast<std::uint8_t>(~kGifRunning);
        return;
      }
      m_flags &= static_cast<std::uint8_t>(~kGifRepeat);
      i = 0;
    }
    if (i == start) break;
    GifRecord& r = m_records[static_cast<std::size_t>(i)];
    if (!r.is_frame) {
      if (r.looping) {
        m_flags |= kGifRepeat;
        // A count of 0 repeats forever; a count n plays the frames n + 1 times.
        if (r.loop_count != 0) {
          if (r.loop_count == 1) r.looping = false;
          --r.loop_count;
        }
      }
      ++i;
      continue;
    }
    found = i;
    break;
  }
  // If no frame was found, m_current stays as it was.
  if (found >= 0) {
    m_current = found;
    Compose();
    m_position = found;
    // A still image repaints its clients immediately instead of waiting for a timer.
    if (m_flags & kGifStill) {
      for (Attachment& a : m_attachments) a.client->RepaintImage(a.has_rect ? &a.rect : nullptr, a.erase);
    } else {
      StartTimedFrame();
    }
  }
  m_flags |= kGifFrameShown;
}

void GifImage::Compose() {
  // Nothing is recomputed when the same frame is shown again.
  if (m_current == m_previous && m_current >= 0 && (m_flags & kGifFrameShown)) return;
  const GifFrame& f = m_records[static_cast<std::size_t>(m_current)].frame;
  const bool first_of_run = m_previous < 0;
  // A new picture invalidates the cached composed mask.
  m_mask.reset();
  m_mask_made = false;
  // A frame smaller than the screen only updates its rectangle: around it the previous
  // picture stays, whether or not the frame has a transparent colour. Its own bitmap is
  // filled with the background there, which would wipe what earlier frames drew.
  const bool partial = f.left > 0 || f.top > 0 || f.frame_width < width() || f.frame_height < height();
  // The frame's bitmap is shown directly unless it is merged onto the canvas. Merging needs a
  // canvas, an earlier frame in the run, disposal 1 or 3, and a frame that is transparent or
  // partial.
  if ((m_flags & (kGifSingleFrame | kGifStill)) || first_of_run || !(f.transparent || partial) ||
      (f.disposal != 1 && f.disposal != 3) || !m_canvas) {
    m_shown = f.bitmap.get();
    m_shows_transparency = f.transparent;
    m_shown_transparent_index = f.transparent_index;
  } else {
    const PixelBuffer* before = m_shown;  // the previous frame's bitmap, or null: the canvas
    const GifFrame* prev = &m_records[static_cast<std::size_t>(m_previous)].frame;
    // The index that marks pixels still see-through in an 8-bit canvas: the frame's own
    // transparent index, or for an opaque frame the one the earlier picture used.
    const int keep_index =
        f.transparent ? f.transparent_index : (before ? prev->transparent_index : m_shown_transparent_index);
    const bool was_see_through = m_shows_transparency;
    bool any = false;
    const int w = width(), h = height();
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* src = f.bitmap->Row(y);
      // The previous frame's own bitmap is used when it was shown directly. Otherwise the canvas
      // already holds the earlier picture.
      const std::uint8_t* under = before ? before->Row(y) : nullptr;
      std::uint8_t* dst = m_canvas->Row(y);
      const bool row_inside = y >= f.top && y < f.top + f.frame_height;
      for (int x = 0; x < w; ++x) {
        const int idx = src[x];
        const bool inside = row_inside && x >= f.left && x < f.left + f.frame_width;
        const bool drawn = inside && !(f.transparent && idx == f.transparent_index);
        if (m_canvas->bits_per_pixel() == 32) {
          std::uint8_t* px = dst + 4 * x;
          std::uint32_t colour;
          bool see_through = false;
          if (drawn) {
            colour = f.bitmap->Colour(static_cast<std::size_t>(idx));
          } else if (under) {
            // The previous frame's transparent pixels stay see-through: white with alpha
            // kSeeThrough on a 32-bit canvas, or keep_index on an 8-bit one.
            if (prev->transparent && under[x] == prev->transparent_index) {
              colour = 0xFFFFFF;
              see_through = true;
            } else {
              colour = before->Colour(under[x]);
            }
          } else {
            // An untouched canvas pixel counts as see-through when its alpha byte is non-zero.
            any |= px[3] != 0;
            continue;
          }
          px[0] = static_cast<std::uint8_t>(colour);
          px[1] = static_cast<std::uint8_t>(colour >> 8);
          px[2] = static_cast<std::uint8_t>(colour >> 16);
          px[3] = see_through ? kSeeThrough : 0;
          any |= see_through;
        } else {
          if (drawn) {
            dst[x] = static_cast<std::uint8_t>(idx);
          } else if (under) {
            if (prev->transparent && under[x] == prev->transparent_index) {
              dst[x] = static_cast<std::uint8_t>(keep_index);
              any = true;
            } else {
              dst[x] = under[x];
            }
          } else {
            // An untouched 8-bit pixel counts as see-through only if the earlier picture was
            // see-through and the pixel holds keep_index.
            any |= was_see_through && dst[x] == keep_index;
          }
        }
      }
    }
    m_shown = nullptr;
    m_shows_transparency = any;
    m_shown_transparent_index = keep_index;
  }
  // The first frame's record index feeds the erase rule below.
  int first_frame = -1;
  for (std::size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i].is_frame) {
      first_frame = static_cast<int>(i);
      break;
    }
  // Clients erase before repainting when a see-through picture uses disposal 2 or 3, or when the
  // sequence comes back around to its first frame.
  const bool erase = (m_shows_transparency && (f.disposal == 2 || f.disposal == 3)) ||
                     (m_current == first_frame && m_previous >= 0);
  if (erase) m_flags |= kGifErase;
  else m_flags &= static_cast<std::uint8_t>(~kGifErase);
}

void GifImage::Restart() {
  // A running animation starts over from the first record, and one that never advanced selects its
  // first frame.
  if (m_flags & kGifRunning) m_position = -1;
  if (m_position < 0) Advance();
}

void GifImage::EnsureFirstFrame() {
  if (m_current >= 0 || is_empty()) return;
  // A picture drawn before anything selected a frame shows its first one.
  const bool stopped = (m_flags & kGifStopped) != 0;
  // Advance returns at once while kGifStopped is set. The flag is lifted for this one call and put
  // back afterwards.
  m_flags &= static_cast<std::uint8_t>(~kGifStopped);
  m_position = -1;
  Advance();
  if (stopped) m_flags |= kGifStopped;
}

void GifImage::Attach(ImageClient* client, const Rect* rect, bool erase) {
  // Detaching first keeps each client in the list at most once.
  Detach(client);
  m_attachments.push_back({client, rect != nullptr, rect ? *rect : Rect{}, erase});
  Restart();
}

void GifImage::Detach(ImageClient* client) {
  auto it = std::find_if(m_attachments.begin(), m_attachments.end(),
                         [&](const Attachment& a) { return a.client == client; });
  if (it == m_attachments.end()) return;
  Restart();
  // Repaints the area the client showed, with that client's own erase setting.
  client->RepaintImage(it->has_rect ? &it->rect : nullptr, it->erase);
  // Restart may have repainted through the list; find the entry again before erasing.
  it = std::find_if(m_attachments.begin(), m_attachments.end(),
                    [&](const Attachment& a) { return a.client == client; });
  if (it != m_attachments.end()) m_attachments.erase(it);
  // With no clients left, nothing is repainted, so the timer is stopped.
  if (m_attachments.empty()) StopTimer();
}

void GifImage::Animate(bool on) {
  if (is_empty()) return;
  // Animate(false) shows the first frame and stops there. When no frame has been shown yet,
  // kGifStopped is lifted so that Advance runs.
  if (!on) {
    if (!(m_flags & kGifFrameShown)) m_flags &= static_cast<std::uint8_t>(~kGifStopped);
    if (!(m_flags & kGifStopped)) {
      m_position = -1;
      Advance();
      m_flags |= kGifStopped;
      StopTimer();
      m_flags &= static_cast<std::uint8_t>(~kGifRunning);
    }
    return;
  }
  // Animate(true) resumes a stopped image at its next frame. A single-frame image is stopped again
  // right after.
  if (m_flags & kGifStopped) {
    m_flags &= static_cast<std::uint8_t>(~kGifStopped);
    Advance();
    if (m_flags & kGifSingleFrame) m_flags |= kGifStopped;
  }
}

void GifImage::OnTimer() {
  // A tick advances only after a draw since the last one, so frames are never skipped before being
  // painted.
  if (m_attachments.empty() || !(m_flags & kGifDrawn) || !(m_flags & kGifRunning)) return;
  m_flags &= static_cast<std::uint8_t>(~kGifDrawn);
  const bool erase_all = (m_flags & kGifErase) != 0;
  // A copy is used because a repaint may attach or detach clients while the loop runs.
  std::vector<Attachment> targets = m_attachments;
  for (Attachment& a : targets) a.client->RepaintImage(a.has_rect ? &a.rect : nullptr, a.erase || erase_all);
  if (!(m_flags & kGifStopped)) Advance();
}

std::unique_ptr<PixelBuffer> GifImage::MakeShownMask() const {
  const PixelBuffer* pic = shown_picture();
  if (!pic || !m_shows_transparency || (m_flags & kGifStill)) return nullptr;
  // An 8-bit picture marks its transparent index. A 32-bit canvas marks pixels whose alpha byte is
  // non-zero, most significant bit first: x = 10 sets 0x20 in byte 1.
  if (pic->bits_per_pixel() == 8) return pic->MakeMask(m_shown_transparent_index);
  std::unique_ptr<PixelBuffer> mask = PixelBuffer::Create(pic->width(), pic->height(), 1);
  const std::uint32_t bw[2] = {0x000000, 0xFFFFFF};
  mask->SetColourTable(bw, 2);
  for (int y = 0; y < pic->height(); ++y) {
    const std::uint8_t* src = pic->Row(y);
    std::uint8_t* dst = mask->Row(y);
    for (int x = 0; x < pic->width(); ++x)
      if (src[4 * x + 3] != 0) dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return mask;
}

std::unique_ptr<PixelBuffer> GifImage::MakeTransparencyMask() {
  if (is_empty()) return nullptr;
  EnsureFirstFrame();
  const PixelBuffer* pic = shown_picture();
  if (!pic) return nullptr;
  try {
    if (std::unique_ptr<PixelBuffer> mask = MakeShownMask()) return mask;
    // When nothing is see-through, a 1-bit mask with a black-and-white table is answered instead.
    std::unique_ptr<PixelBuffer> opaque = PixelBuffer::Create(pic->width(), pic->height(), 1);
    if (!opaque) return nullptr;
    const std::uint32_t bw[2] = {0x000000, 0xFFFFFF};
    opaque->SetColourTable(bw, 2);
    return opaque;
  } catch (const std::bad_alloc&) {
    PostImageError(ImageError::kInsufficientMemory);
    return nullptr;
  }
}

void GifImage::Draw(DrawSurface& surface, const Rect& dst) {
  if (is_empty()) return;
  EnsureFirstFrame();
  const PixelBuffer* pic = shown_picture();
  if (!pic) return;
  // The mask changes only with the picture: it is made once per frame or composition,
  // not on every repaint.
  const PixelBuffer* mask = nullptr;
  // A frame shown directly caches its mask in its own slot. A composed picture uses m_mask, which
  // Compose clears.
  if (m_shown) {
    std::unique_ptr<PixelBuffer>& slot = m_frame_masks[static_cast<std::size_t>(m_current)];
    if (!slot) slot = MakeShownMask();
    mask = slot.get();
  } else {
    if (!m_mask_made) {
      m_mask = MakeShownMask();
      m_mask_made = true;
    }
    mask = m_mask.get();
  }
  if (mask) surface.StretchDibMasked(pic->info(), pic->bits(), *mask, dst);
  else surface.StretchDib(pic->info(), pic->bits(), dst);
  // Lets the next OnTimer tick repaint and advance.
  m_flags |= kGifDrawn;
}

}  // namespace tsl::images
