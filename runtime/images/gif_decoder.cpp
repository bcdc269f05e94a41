// The GIF decoder (portable): blocks, frames and LZW, into screen-sized 8-bit frames.
#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_error.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {
namespace {

// Six bytes of signature and version, then the 7-byte screen descriptor: width, height, packed
// flags, background index and aspect ratio.
constexpr std::size_t kGifHeaderSize = 13;
constexpr int kLzwTableSize = 4096;
constexpr int kLzwMaxBits = 12;
constexpr int kPaletteEntries = 256;

// Reads the data sub-blocks bit by bit, least significant bit first. The end of the data
// or of the bytes reads as the end code.
class CodeReader {
 public:
  // m_pos refers to the caller's position, so every byte consumed here also moves the caller past
  // it.
  CodeReader(const std::uint8_t* bytes, std::size_t size, std::size_t& pos)
      : m_bytes(bytes), m_size(size), m_pos(pos) {}
  // -1 at the end of the data.
  int Read(int width) {
    // Bytes are added above the bits already held. Because fewer than width (at most 12) bits
    // remain before each byte is added, the accumulator never exceeds 19 bits.
    while (m_bit_count < width) {
      // Once a sub-block is used up, the next byte is the length of the following one. A length of
      // zero is the terminator, and m_pos is then already past it.
      if (m_block_left == 0) {
        if (m_finished || m_pos >= m_size) return Finish();
        m_block_left = m_bytes[m_pos++];
        if (m_block_left == 0) return Finish();
        continue;
      }
      if (m_pos >= m_size) return Finish();
      m_bits |= static_cast<std::uint32_t>(m_bytes[m_pos++]) << m_bit_count;
      m_bit_count += 8;
      --m_block_left;
    }
    // Example: width 3 with four bits 1101 held gives code 101 = 5 and leaves one bit, 1.
    int code = static_cast<int>(m_bits & ((1u << width) - 1));
    m_bits >>= width;
    m_bit_count -= width;
    return code;
  }
  // Skips the rest of the sub-blocks up to and including the terminator.
  void SkipRest() {
    if (m_finished) return;
    // Skips the rest of the current sub-block, then walks the remaining sub-blocks by their length
    // bytes. Every jump is clamped to m_size.
    m_pos = m_pos + m_block_left <= m_size ? m_pos + m_block_left : m_size;
    while (m_pos < m_size) {
      std::size_t n = m_bytes[m_pos++];
      if (n == 0) break;
      m_pos = m_pos + n <= m_size ? m_pos + n : m_size;
    }
    // Once finished, a second call returns at once.
    m_finished = true;
  }

 private:
  int Finish() {
    m_finished = true;
    return -1;
  }
  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::size_t& m_pos;
  std::size_t m_block_left = 0;
  std::uint32_t m_bits = 0;
  int m_bit_count = 0;
  bool m_finished = false;
};

// The values from the latest graphic control extension are not cleared after a frame. They apply
// to every later frame until another extension replaces them.
struct ReaderState {
  int background = 0;
  int global_bits = 0;
  std::vector<std::uint32_t> global_table;  // 0x00RRGGBB, padded to 256 entries
  int screen_width = 0, screen_height = 0;
  int delay = 0;
  bool has_transparency = false;
  int transparent_index = 0;
  int disposal = 0;
};

// entries is a power of two from 2 to 256. Unused slots stay 0 (black). Answers an empty table
// when the bytes run short, and every caller rejects that.
std::vector<std::uint32_t> ReadColourTable(ByteReader& r, int entries) {
  std::vector<std::uint32_t> table(kPaletteEntries, 0);
  const std::uint8_t* t = r.Take(static_cast<std::size_t>(entries) * 3);
  if (!t) return {};
  for (int i = 0; i < entries; ++i)
    table[i] = (static_cast<std::uint32_t>(t[3 * i]) << 16) | (t[3 * i + 1] << 8) | t[3 * i + 2];
  return table;
}

// Stops at a zero length or as soon as the reader fails.
void SkipSubBlocks(ByteReader& r) {
  while (r.ok()) {
    std::uint8_t n = r.U8();
    if (n == 0) break;
    r.Skip(n);
  }
}

// Writes decoded pixels into a frame's rectangle in row order (interlaced in four passes);
// pixels past the rectangle are dropped.
class FrameSink final : public LzwSink {
 public:
  // Writes into the screen-sized bitmap at (left, top). ReadFrame has already checked that the
  // rectangle lies inside the screen, so the writes stay inside the bitmap.
  FrameSink(PixelBuffer& bitmap, const GifFrame& f, bool interlaced)
      : m_bitmap(bitmap), m_frame(f), m_interlaced(interlaced) {}
  void Put(std::uint8_t index) override { PutRun(&index, 1); }
  // A decoded string goes into the rows a segment at a time.
  void PutRun(const std::uint8_t* pixels, long n) override {
    // m_row -1 means every row is full, so further pixels are dropped. k is the part of the run
    // that still fits in this row. With width 10, m_x 7 and n 5, three pixels end the row and two
    // start the next one.
    while (n > 0 && m_row >= 0) {
      const long k = std::min<long>(n, m_frame.frame_width - m_x);
      std::memcpy(m_bitmap.Row(m_frame.top + m_row) + m_frame.left + m_x, pixels, static_cast<std::size_t>(k));
      // memchr stops being called once the transparent index has been seen.
      if (m_frame.transparent && !m_saw_transparent &&
          std::memchr(pixels, m_frame.transparent_index, static_cast<std::size_t>(k)))
        m_saw_transparent = true;
      pixels += k;
      n -= k;
      m_x += static_cast<int>(k);
      if (m_x == m_frame.frame_width) {
        m_x = 0;
        NextRow();
      }
    }
  }
  bool saw_transparent() const { return m_saw_transparent; }

 private:
  void NextRow() {
    // Passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. A frame 5 rows high fills rows
    // 0, 4, 2, 1, 3 in that order.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    if (!m_interlaced) {
      if (++m_row >= m_frame.frame_height) m_row = -1;
      return;
    }
    m_row += kStep[m_pass];
    // A loop rather than a single test, because short frames have empty passes. A frame one row
    // high goes from pass 0 through passes 1 to 3 and ends.
    while (m_row >= m_frame.frame_height) {
      if (++m_pass >= 4) {
        m_row = -1;
        return;
      }
      m_row = kStart[m_pass];
    }
  }
  PixelBuffer& m_bitmap;
  // Held by reference, so the sink must not outlive the frame.
  const GifFrame& m_frame;
  bool m_interlaced;
  int m_x = 0, m_row = 0, m_pass = 0;
  bool m_saw_transparent = false;
};

enum class FrameResult { kOk, kRejected };

// image descriptor -> "," left top width height packed [local table] lzw-data
FrameResult ReadFrame(ByteReader& r, const std::uint8_t* bytes, std::size_t size, ReaderState& st,
                      GifFrame& f, std::int64_t& total_bytes) {
  // The five fields are read first and checked once, after the packed byte.
  f.left = r.U16();
  f.top = r.U16();
  f.frame_width = r.U16();
  f.frame_height = r.U16();
  std::uint8_t packed = r.U8();
  if (!r.ok()) return FrameResult::kRejected;
  std::vector<std::uint32_t> table;
  // Bit 0x80 marks a local table of 2^((packed & 7) + 1) entries. For example, low bits 3 give 16
  // entries, which is 48 bytes.
  if (packed & 0x80) {
    f.has_local_table = true;
    table = ReadColourTable(r, 1 << ((packed & 7) + 1));
    if (table.empty()) return FrameResult::kRejected;
  } else if (!st.global_table.empty()) {
    table = st.global_table;
  } else {
    // A frame with neither a local nor a global table is rejected.
    return FrameResult::kRejected;
  }
  // Keeps every sink write inside the screen-sized bitmap.
  if (f.left + f.frame_width > st.screen_width || f.top + f.frame_height > st.screen_height)
    return FrameResult::kRejected;
  f.delay = st.delay;
  f.disposal = st.disposal;
  f.transparent = st.has_transparency;
  f.transparent_index = st.has_transparency ? st.transparent_index : 0;
  // Each frame owns a full screen-sized 8-bit bitmap. The budget therefore counts the screen's
  // stride times its height for every frame, whatever the frame's own size.
  total_bytes += DibStride(st.screen_width, 8) * st.screen_height;
  if (total_bytes > kMaxGifTotalBytes) return FrameResult::kRejected;
  f.bitmap = PixelBuffer::Create(st.screen_width, st.screen_height, 8);
  if (!f.bitmap) return FrameResult::kRejected;
  f.bitmap->SetColourTable(table.data(), table.size());
  const bool covers = f.left == 0 && f.top == 0 && f.frame_width == st.screen_width &&
                      f.frame_height == st.screen_height;
  // Only a partial frame gets the background index around its rectangle. A full-screen frame is
  // overwritten completely. Without a global table there is no background to fill with.
  const bool filled = !covers && !st.global_table.empty();
  if (filled) std::memset(f.bitmap->bits(), st.background, f.bitmap->bits_size());
  // Bit 0x40 selects interlaced row order.
  FrameSink sink(*f.bitmap, f, (packed & 0x40) != 0);
  std::size_t pos = r.position();
  // Every pixel of the rectangle must arrive, otherwise the frame is rejected. A frame of zero
  // width or height needs none, but its data is still read past.
  const long needed = static_cast<long>(f.frame_width) * f.frame_height;
  long written = DecodeLzw(bytes, size, pos, needed, sink);
  // DecodeLzw moved pos past the terminator of the data. The reader continues from there.
  r.Seek(pos);
  if (written < needed) return FrameResult::kRejected;
  // The frame is transparent only if its transparent index actually occurs among the decoded
  // pixels.
  if (!sink.saw_transparent()) f.transparent = false;
  // A frame filled with a background that is its transparent colour shows through there.
  if (!f.transparent && filled && st.has_transparency && st.background == f.transparent_index)
    f.transparent = true;
  return FrameResult::kOk;
}

}  // namespace

// Answers the number of pixels delivered, at most count, or -1 when the code-size byte is missing
// or outside 2 to 11. In every other case pos ends past the data's terminator.
long DecodeLzw(const std::uint8_t* bytes, std::size_t size, std::size_t& pos, long count, LzwSink& sink) {
  if (pos >= size) return -1;
  const int min_bits = bytes[pos++];
  // An upper bound of 11 keeps the starting width, min_bits + 1, within kLzwMaxBits.
  if (min_bits < 2 || min_bits > 11) return -1;
  // Example: min_bits 8 gives clear 256, end 257, first free code 258 and width 9.
  const int clear = 1 << min_bits, end = clear + 1;
  // Fixed tables and string buffer: no allocation per pixel. A string is expanded from
  // its last character backwards into the end of `string`, so it lies there in order and
  // goes to the sink in one call.
  std::uint16_t prefix[kLzwTableSize];
  std::uint8_t suffix[kLzwTableSize];
  std::uint8_t string[kLzwTableSize + 1];
  constexpr int kStringEnd = kLzwTableSize + 1;
  for (int i = 0; i < clear; ++i) prefix[i] = 0, suffix[i] = static_cast<std::uint8_t>(i);
  CodeReader reader(bytes, size, pos);
  // prev -1 means the next code starts a new run after a clear or at the start.
  int width = min_bits + 1, next = clear + 2, prev = -1;
  std::uint8_t first = 0;
  long written = 0;
  while (written < count) {
    int c = reader.Read(width);
    // Running out of data and the end code both stop decoding with the pixels so far. The caller
    // compares the result with count.
    if (c < 0 || c == end) break;
    if (c == clear) {
      width = min_bits + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (prev < 0) {
      // The first code after a reset must be a root; anything above is passed over.
      if (c > clear) continue;
      first = static_cast<std::uint8_t>(c);
      sink.Put(first);
      ++written;
      prev = c;
      continue;
    }
    // The free code before this step's table entry is added. It is needed to classify c once next
    // has moved on.
    const int free_code = next;
    int top = kStringEnd;
    int code = c;
    // A code not yet in the table stands for prev's string plus that string's first character. The
    // last character is written first, and expansion continues from prev.
    if (c >= next) {
      string[--top] = first;
      code = prev;
    }
    // Writes suffixes backwards along the prefix chain. The top > 1 bound keeps the walk inside
    // the buffer and leaves index 0 for the character written after the loop.
    while (code >= clear && top > 1) {
      string[--top] = suffix[code];
      code = prefix[code];
    }
    first = static_cast<std::uint8_t>(code);
    string[--top] = first;
    // The run is cut so that no more than count pixels ever reach the sink.
    const long n = std::min<long>(kStringEnd - top, count - written);
    sink.PutRun(string + top, n);
    written += n;
    // When the table is full at 4096 entries, no more are added and the width stays 12 until a
    // clear.
    if (next < kLzwTableSize) {
      prefix[next] = static_cast<std::uint16_t>(prev);
      suffix[next] = first;
      ++next;
      // The width grows when next reaches 2^width. With min_bits 8, codes are 9 bits until next
      // reaches 512, then 10.
      if (next == (1 << width) && width < kLzwMaxBits) ++width;
    }
    // A code above the free code leaves prev at 0 rather than at the code itself.
    prev = c > free_code ? 0 : c;
  }
  // Whatever stopped decoding, the reader leaves pos after the terminator, so the block loop
  // resumes on the next block.
  reader.SkipRest();
  return written;
}

// GIF decoder: more than 13 bytes beginning with "GIF".
Decoded DecodeGif(const ImageBytes& bytes, const DecodeRequest& request) {
  const std::uint8_t* p = bytes.data;
  // The signature is checked, but the three version bytes are only skipped.
  if (!p || bytes.size <= kGifHeaderSize || std::memcmp(p, "GIF", 3) != 0) return nullptr;
  try {
    ByteReader r(p, bytes.size);
    r.Skip(6);
    ReaderState st;
    st.screen_width = r.U16();
    st.screen_height = r.U16();
    std::uint8_t packed = r.U8();
    std::uint8_t background = r.U8();
    r.U8();  // aspect ratio
    // The screen size is checked before any table or frame is allocated.
    if (!PictureWithinLimits(st.screen_width, st.screen_height, 8)) return nullptr;
    if (packed & 0x80) {
      st.global_bits = (packed & 7) + 1;
      st.global_table = ReadColourTable(r, 1 << st.global_bits);
      if (st.global_table.empty()) return nullptr;
      // The background is kept only with a global table. Without one it stays 0, and ReadFrame
      // does not fill with it.
      st.background = background;
    }
    // An empty image needs only the screen size, so no block after the header is read.
    if (request.flags & kEmptyImage) {
      GifImage* image = new GifImage(st.screen_width, st.screen_height, {}, false, {}, true);
      image->set_image_flags(request.flags);
      return image;
    }
    std::vector<GifRecord> records;
    bool true_colour = false;
    std::int64_t total = 0;
    std::size_t frames = 0;
    for (;;) {
      std::uint8_t block = r.U8();
      // Running out of bytes before the ';' trailer rejects the whole file.
      if (!r.ok()) return nullptr;  // no trailer
      if (block == ';') break;
      if (block == ',') {
        if (++frames > kMaxGifFrames) return nullptr;
        GifRecord rec;
        if (ReadFrame(r, p, bytes.size, st, rec.frame, total) != FrameResult::kOk) return nullptr;
        // Any local table means frames may use different palettes, which makes GifImage compose on
        // a 32-bit canvas.
        true_colour |= rec.frame.has_local_table;
        records.push_back(std::move(rec));
      } else if (block == '!') {
        std::uint8_t label = r.U8();
        // Only a "NETSCAPE2.0" application block whose 3-byte sub-block starts with 1 sets a loop
        // count, read from its next two bytes. The loop record keeps its place among the frames,
        // where Advance meets it.
        if (label == 0xFF) {
          std::uint8_t n = r.U8();
          const std::uint8_t* id = r.Take(n);
          if (id && n == 11 && std::memcmp(id, "NETSCAPE2.0", 11) == 0) {
            GifRecord loop;
            loop.is_frame = false;
            while (r.ok()) {
              std::uint8_t len = r.U8();
              if (len == 0) break;
              const std::uint8_t* sub = r.Take(len);
              if (sub && len == 3 && sub[0] == 1) {
                loop.loop_count = LoadU16(sub + 1);
                loop.looping = true;
              }
            }
            records.push_back(std::move(loop));
          } else {
            SkipSubBlocks(r);
          }
        } else if (label == 0xF9) {
          // Byte 0 gives the disposal (bits 2–3) and the transparency flag (bit 0). Bytes 1–2 give
          // the delay and byte 3 the index. Blocks shorter than 4 bytes change nothing.
          std::uint8_t n = r.U8();
          const std::uint8_t* g = r.Take(n);
          if (g && n >= 4) {
            st.delay = LoadU16(g + 1);
            st.disposal = (g[0] >> 2) & 3;
            st.has_transparency = (g[0] & 1) != 0;
            if (st.has_transparency) st.transparent_index = g[3];
          }
          SkipSubBlocks(r);
        } else {
          SkipSubBlocks(r);
        }
      } else {
        // An unknown block introducer rejects the file.
        return nullptr;
      }
      if (!r.ok()) return nullptr;
    }
    if (frames == 0) return nullptr;
    // A context that wants a still picture makes the image show its frames without a timer.
    const bool still = request.context && request.context->WantsStill();
    GifImage* image = new GifImage(st.screen_width, st.screen_height, std::move(records), true_colour,
                                   std::move(st.global_table), still);
    image->set_image_flags(request.flags);
    ApplyDeviceScaling(*image, request.context);
    return image;
  } catch (const std::bad_alloc&) {
    // Allocation failure is reported as an error, unlike the null answered for data that is
    // refused.
    return ImageError::kInsufficientMemory;
  }
}

}  // namespace tsl::images
