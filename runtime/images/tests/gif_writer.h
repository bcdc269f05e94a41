// A small GIF writer for tests: frames with their extensions, LZW without compression
// (a clear code keeps the code width fixed), so fixtures are written inline.
#pragma once

#include <cstdint>
#include <vector>

namespace tsl::images::testing {

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height indices, rows in display order
  int delay = -1;                    // -1: no graphic control extension before the frame
  int disposal = 0;
  int transparent = -1;
  bool interlaced = false;
  bool local_table = false;          // the frame carries its own copy of the colour table
};

// Appends a code LSB-first: it is ORed into the accumulator above the bits already pending, and
// whole bytes are flushed. Leftover bits stay in acc for the next call. For example, with width 3,
// code 4 then code 1 leaves acc = 4 | 1 << 3 = 12 with bits = 6, and no byte is written yet.
inline void PutLzwCode(std::vector<std::uint8_t>& out, std::uint32_t& acc, int& bits, int code, int width) {
  acc |= static_cast<std::uint32_t>(code) << bits;
  bits += width;
  while (bits >= 8) {
    out.push_back(static_cast<std::uint8_t>(acc));
    acc >>= 8;
    bits -= 8;
  }
}

inline std::vector<std::uint8_t> LzwData(const std::vector<std::uint8_t>& pixels, int min_bits) {
  // With min_bits 2, clear is 4, width is 3 and chunk is 2. A clear before every chunk pixels
  // keeps the decoder's next free code, which starts at clear + 2 and grows by one per code after
  // the first, below 1 << width. So the code width never grows past min_bits + 1.
  const int clear = 1 << min_bits, width = min_bits + 1, chunk = clear - 2;
  std::vector<std::uint8_t> codes;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // This also fires at i = 0, so the stream always opens with a clear.
    if (i % static_cast<std::size_t>(chunk) == 0) PutLzwCode(codes, acc, bits, clear, width);
    PutLzwCode(codes, acc, bits, pixels[i], width);
  }
  // End-of-information code.
  PutLzwCode(codes, acc, bits, clear + 1, width);
  // Flushes the last partial byte; its unused high bits are zero.
  if (bits) codes.push_back(static_cast<std::uint8_t>(acc));
  // The LZW minimum code size byte comes before the sub-blocks.
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(min_bits)};
  // Splits the codes into data sub-blocks of at most 255 bytes, each preceded by its length.
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
               codes.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  // A zero-length block ends the image data.
  out.push_back(0);
  return out;
}

// Screen w x h with a 4-entry global table: black, white, red, green.
inline std::vector<std::uint8_t> WriteGif(int w, int h, const std::vector<GifFrameSpec>& frames,
                                          int loop_count = -1, int background = 0) {
  // Width and height are little-endian 16-bit values. 0x81 marks a global table whose size field 1
  // means 2^(1+1) = 4 entries, followed by the background index and a zero aspect byte.
  std::vector<std::uint8_t> g{'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                              static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0x81,
                              static_cast<std::uint8_t>(background), 0};
  const std::uint8_t table[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0};
  g.insert(g.end(), std::begin(table), std::end(table));
  // The loop count goes in a NETSCAPE2.0 application extension as a 3-byte sub-block: 1, then the
  // count little-endian, then a terminator.
  if (loop_count >= 0) {
    const char* id = "NETSCAPE2.0";
    g.push_back('!'), g.push_back(0xFF), g.push_back(11);
    g.insert(g.end(), id, id + 11);
    g.push_back(3), g.push_back(1), g.push_back(static_cast<std::uint8_t>(loop_count)),
        g.push_back(static_cast<std::uint8_t>(loop_count >> 8)), g.push_back(0);
  }
  for (const GifFrameSpec& f : frames) {
    if (f.delay >= 0) {
      // Disposal occupies bits 2-4; bit 0 flags a transparent index.
      std::uint8_t packed = static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0));
      g.insert(g.end(), {'!', 0xF9, 4, packed, static_cast<std::uint8_t>(f.delay),
                         static_cast<std::uint8_t>(f.delay >> 8),
                         static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0), 0});
    }
    g.push_back(',');
    // Left, top, width and height are each written as 16 bits, low byte first.
    for (int v : {f.left, f.top, f.width, f.height}) g.push_back(static_cast<std::uint8_t>(v)), g.push_back(static_cast<std::uint8_t>(v >> 8));
    // 0x40 is the interlace flag. 0x81 adds a local table with the same 4-entry size as the global
    // one. Pixels are written in the order given either way.
    g.push_back(static_cast<std::uint8_t>((f.interlaced ? 0x40 : 0) | (f.local_table ? 0x81 : 0)));
    if (f.local_table) g.insert(g.end(), std::begin(table), std::end(table));
    // The minimum code size is 2 for every frame, so pixel indices must stay within 0-3; 4 and 5
    // are the clear and end codes.
    std::vector<std::uint8_t> data = LzwData(f.pixels, 2);
    g.insert(g.end(), data.begin(), data.end());
  }
  g.push_back(';');
  return g;
}

}  // namespace tsl::images::testing
