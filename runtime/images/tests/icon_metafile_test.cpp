// Icon directories and size choice; enhanced and placeable metafile headers.
#include <gtest/gtest.h>

#include "runtime/images/byte_reader.h"
#include "runtime/images/icon_size.h"
#include "runtime/images/metafile_header.h"

namespace tsl::images {
namespace {

// Builds a 6-byte header, then 16-byte entries, then 8 data bytes. Every entry claims 8 bytes at
// offset f.size() - 8, so all entries share the same trailing bytes. With one side the file is 6 +
// 16 + 8 = 30 bytes and the offset is 22.
std::vector<std::uint8_t> IconFile(std::initializer_list<int> sides) {
  std::vector<std::uint8_t> f(6 + 16 * sides.size() + 8, 0);
  StoreU16(&f[2], 1);
  StoreU16(&f[4], static_cast<std::uint32_t>(sides.size()));
  std::size_t i = 0;
  for (int s : sides) {
    std::uint8_t* e = &f[6 + 16 * i++];
    // A side of 256 is stored as a 0 byte.
    e[0] = e[1] = static_cast<std::uint8_t>(s == 256 ? 0 : s);
    StoreU16(e + 6, 32);
    StoreU32(e + 8, 8);
    StoreU32(e + 12, static_cast<std::uint32_t>(f.size() - 8));
  }
  return f;
}

TEST(IconSize, FileEntriesAreChosenPerSide) {
  std::vector<std::uint8_t> file = IconFile({16, 32, 48, 256});
  std::optional<IconDirectory> dir = ParseIconDirectory(file.data(), file.size(), false);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->entries[3].width, 256);  // a 0 byte means 256
  // Per these rows, a request takes the largest entry not above it (24 gives 16, 64 gives 48, 300
  // gives 256), and the smallest entry when none is below (8 gives 16).
  struct Row {
    int request, want;
  } const rows[] = {{16, 16}, {24, 16}, {32, 32}, {47, 32}, {64, 48}, {300, 256}, {8, 16}};
  for (const Row& r : rows) {
    IconSize s = ChooseIconSize(*dir, {r.request, r.request});
    EXPECT_EQ(s.width, r.want) << r.request;
    EXPECT_EQ(s.height, r.want) << r.request;
  }
  // Only an exact side matches: 48 is entry 2, and 20 has no entry.
  EXPECT_EQ(FindIconEntry(*dir, {48, 48}), 2);
  EXPECT_EQ(FindIconEntry(*dir, {20, 20}), -1);
}

TEST(IconSize, StockIconsRoundToSixteenThirtyTwoOrFortyEight) {
  // The rows fix the boundaries: 23 gives 16 and 24 gives 32, 40 gives 32 and 44 gives 48. The
  // non-square rows follow their smaller side, 16.
  struct Row {
    int w, h, want;
  } const rows[] = {{20, 20, 16}, {23, 23, 16}, {24, 24, 32}, {40, 40, 32}, {44, 44, 48}, {16, 48, 16}, {16, 30, 16}};
  for (const Row& r : rows) {
    IconSize s = ChooseStockIconSize({r.w, r.h});
    EXPECT_EQ(s.width, r.want) << r.w << "x" << r.h;
    EXPECT_EQ(s.height, r.want) << r.w << "x" << r.h;
  }
}

TEST(IconSize, MalformedDirectoriesAreRefused) {
  std::vector<std::uint8_t> file = IconFile({16});
  EXPECT_TRUE(ParseIconDirectory(file.data(), file.size(), false));
  std::vector<std::uint8_t> past = file;
  // The image offset field of entry 0 is at 6 + 12.
  StoreU32(&past[6 + 12], 1000);  // image offset past the end
  EXPECT_FALSE(ParseIconDirectory(past.data(), past.size(), false));
  std::vector<std::uint8_t> many = file;
  // Forty entries would need 6 + 640 bytes; the file has 30.
  StoreU16(&many[4], 40);  // more entries than bytes
  EXPECT_FALSE(ParseIconDirectory(many.data(), many.size(), false));
  // Five bytes cannot hold the 6-byte header.
  EXPECT_FALSE(ParseIconDirectory(file.data(), 5, false));
  // A group resource has 14-byte entries with identifiers instead of offsets.
  std::vector<std::uint8_t> group(6 + 14, 0);
  StoreU16(&group[2], 1);
  StoreU16(&group[4], 1);
  group[6] = group[7] = 32;
  // The resource identifier is a 16-bit value at entry offset 12.
  StoreU16(&group[6 + 12], 7);
  std::optional<IconDirectory> g = ParseIconDirectory(group.data(), group.size(), true);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->entries[0].id, 7);
}

// Lays out a 22-byte placeable header (key, 16-bit box at 6-13, units per inch at 14), an 18-byte
// metafile header (type 1, header size 9 words, total size in words at 28), and 6 zero bytes for
// the end record.
std::vector<std::uint8_t> Placeable(int left, int top, int right, int bottom, int inch) {
  std::vector<std::uint8_t> m(22 + 18 + 6, 0);
  StoreU32(&m[0], 0x9AC6CDD7);
  StoreU16(&m[6], static_cast<std::uint32_t>(left));
  StoreU16(&m[8], static_cast<std::uint32_t>(top));
  StoreU16(&m[10], static_cast<std::uint32_t>(right));
  StoreU16(&m[12], static_cast<std::uint32_t>(bottom));
  StoreU16(&m[14], static_cast<std::uint32_t>(inch));
  StoreU16(&m[22], 1);
  StoreU16(&m[24], 9);
  StoreU32(&m[28], 12);  // words: header 9 + end record 3
  return m;
}

TEST(Metafile, PlaceableSizesUseTheUnitsPerInch) {
  std::vector<std::uint8_t> m = Placeable(0, 0, 1440, 720, 1440);
  std::optional<PlaceableHeader> h = ParsePlaceableHeader(m.data(), m.size());
  ASSERT_TRUE(h);
  int w = 0, ht = 0;
  // 1440 units at 1440 per inch is one inch, so 96 pixels; 720 units give 48.
  PlaceableSizePixels(*h, 96, 96, w, ht);
  EXPECT_EQ(w, 96);  // one inch wide on a 96-dpi screen
  EXPECT_EQ(ht, 48);
  // Twips count 1440 per inch, so 2540 units at 2540 per inch give 1440, and 254 give 144.
  PlaceableSizeTwips(*h, w, ht);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(ht, 720);
  std::vector<std::uint8_t> cm = Placeable(0, 0, 2540, 254, 2540);  // hundredths of mm... 2540 per inch
  h = ParsePlaceableHeader(cm.data(), cm.size());
  ASSERT_TRUE(h);
  PlaceableSizeTwips(*h, w, ht);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(ht, 144);
}

TEST(Metafile, MalformedHeadersAreRefused) {
  struct Row {
    std::vector<std::uint8_t> bytes;
  };
  // These cover zero units per inch, a zero-width box (left equals right), and a total of 1000
  // words against 46 bytes.
  std::vector<std::uint8_t> zero_inch = Placeable(0, 0, 100, 100, 0);
  std::vector<std::uint8_t> empty_box = Placeable(5, 5, 5, 100, 1440);
  std::vector<std::uint8_t> long_bits = Placeable(0, 0, 100, 100, 1440);
  StoreU32(&long_bits[28], 1000);
  for (const auto& b : {zero_inch, empty_box, long_bits})
    EXPECT_FALSE(ParsePlaceableHeader(b.data(), b.size()));
  std::vector<std::uint8_t> short_one = Placeable(0, 0, 100, 100, 1440);
  // Twenty-two bytes hold the placeable header but none of the metafile header.
  EXPECT_FALSE(ParsePlaceableHeader(short_one.data(), 22));
}

// Builds a 120-byte buffer with record type 1 and record size 108. The bounds are at 8-23, the
// signature the parser checks is at 40, and the total size of 120 is at 48.
std::vector<std::uint8_t> Emf(int l, int t, int r, int b) {
  std::vector<std::uint8_t> e(120, 0);
  StoreU32(&e[0], 1);
  StoreU32(&e[4], 108);
  StoreU32(&e[8], static_cast<std::uint32_t>(l));
  StoreU32(&e[12], static_cast<std::uint32_t>(t));
  StoreU32(&e[16], static_cast<std::uint32_t>(r));
  StoreU32(&e[20], static_cast<std::uint32_t>(b));
  StoreU32(&e[40], 0x464D4520);
  StoreU32(&e[48], 120);
  return e;
}

TEST(Metafile, EnhancedHeaders) {
  std::vector<std::uint8_t> e = Emf(10, 20, 109, 69);
  std::optional<EmfHeader> h = ParseEmfHeader(e.data(), e.size());
  ASSERT_TRUE(h);
  // The bounds are inclusive: 109 - 10 + 1 = 100 and 69 - 20 + 1 = 50.
  EXPECT_EQ(h->width, 100);
  EXPECT_EQ(h->height, 50);
  // These 108 bytes are fewer than the 120 the total size field claims.
  EXPECT_FALSE(ParseEmfHeader(e.data(), 108));
  std::vector<std::uint8_t> bad = e;
  StoreU32(&bad[40], 0x12345678);
  EXPECT_FALSE(ParseEmfHeader(bad.data(), bad.size()));
  // Right is less than left.
  std::vector<std::uint8_t> inverted = Emf(100, 0, 0, 10);
  EXPECT_FALSE(ParseEmfHeader(inverted.data(), inverted.size()));
  std::vector<std::uint8_t> long_one = e;
  StoreU32(&long_one[48], 5000);
  EXPECT_FALSE(ParseEmfHeader(long_one.data(), long_one.size()));
}

}  // namespace
}  // namespace tsl::images
