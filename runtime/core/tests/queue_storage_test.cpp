// Run-length coding of large queue records and the tidying of text tails.
#include "runtime/core/queue_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/layout_builder.h"
#include "runtime/core/record_layout.h"

namespace tsl::core {
namespace {

// The output starts as 0xEE bytes so that any byte the decoder fails to write shows up in the
// comparison. The decoder's count must equal the input size.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& in, size_t* coded_size = nullptr) {
  std::vector<uint8_t> coded;
  RunLengthEncode(in, coded);
  if (coded_size) *coded_size = coded.size();
  std::vector<uint8_t> out(in.size(), 0xEE);
  EXPECT_EQ(RunLengthDecode(coded, out), in.size());
  return out;
}

TEST(QueueStorage, RunLengthRoundTrips) {
  std::mt19937 rng(7);
  // Empty, single-byte, short-run and long-run inputs, with neighbouring lengths such as 131 and
  // 132.
  std::vector<std::vector<uint8_t>> inputs = {
      {}, {1}, {1, 1, 1}, {1, 1, 1, 1}, std::vector<uint8_t>(1000, ' '),
      std::vector<uint8_t>(131, 0), std::vector<uint8_t>(132, 0), std::vector<uint8_t>(300, 9),
  };
  for (int n : {1, 127, 128, 129, 500}) {
    std::vector<uint8_t> noise(static_cast<size_t>(n));
    for (auto& b : noise) b = uint8_t(rng());
    inputs.push_back(noise);
    // Mixed runs and literals.
    std::vector<uint8_t> mixed;
    // n groups, each of 0 to 6 copies of a value from 0 to 2, so neighbouring groups often merge
    // into longer runs.
    for (int i = 0; i < n; ++i) mixed.insert(mixed.end(), size_t(rng() % 7), uint8_t(rng() % 3));
    inputs.push_back(mixed);
  }
  for (const auto& in : inputs) EXPECT_EQ(RoundTrip(in), in) << in.size();
  size_t coded = 0;
  RoundTrip(std::vector<uint8_t>(1000, ' '), &coded);
  // A long uniform run must shrink to at most 16 coded bytes.
  EXPECT_LE(coded, 16u);
}

TEST(QueueStorage, DecodingStopsAtItsLimits) {
  std::vector<uint8_t> coded;
  RunLengthEncode(std::vector<uint8_t>(100, 'x'), coded);
  std::vector<uint8_t> prefix(10);
  // Decoding stops when the output is full and reports only the bytes written.
  EXPECT_EQ(RunLengthDecode(coded, prefix), 10u);  // a prefix is enough to compare keys
  std::vector<uint8_t> out(100);
  const std::vector<uint8_t> truncated_literal = {5, 'a', 'b'};
  // Coded data that ends early yields 0, not the two bytes that were available.
  EXPECT_EQ(RunLengthDecode(truncated_literal, out), 0u);
  const std::vector<uint8_t> truncated_run = {0x85};
  EXPECT_EQ(RunLengthDecode(truncated_run, out), 0u);
}

TEST(QueueStorage, TextTailsAreTidiedOutsideTheirValues) {
  core::LayoutBuilder b;
  b.Add(TypeCode::kCstring, "Z", FieldShape().Size(20))
      .Add(TypeCode::kPstring, "P", FieldShape().Size(20))
      .Add(TypeCode::kCstring, "SHORT", FieldShape().Size(8))           // under 16 bytes
      .Add(TypeCode::kCstring, "A", FieldShape().Size(20))
      .Add(TypeCode::kString, "OVER", FieldShape().Size(4).Displacement(-20))  // overlays A
      .Add(TypeCode::kPstring, "BAD", FieldShape().Size(16).Displacement(16));  // after A
  std::vector<uint8_t> layout = b.Build();
  core::DecodedLayout d = core::DecodeLayout(layout.data());
  // 20+20+8+20+16 = 84 bytes, so OVER adds no bytes of its own.
  ASSERT_EQ(d.RecordSize(), 84u);
  std::vector<uint8_t> rec(84, 'x');
  // The copy includes the terminator, so Z holds "abc\0" followed by 'x' junk.
  std::memcpy(rec.data(), "abc", 4);      // Z: "abc" then junk
  rec[20] = 2;                            // P: "xx" then junk
  rec[40 + 3] = 0;                        // SHORT: left alone
  rec[48 + 1] = 0;                        // A: overlaid, left alone
  rec[68] = 200;                          // BAD: a length beyond the field, left alone
  // One plan is built from the layout and applied to the record twice.
  TextTailPlan plan(d);
  std::vector<uint8_t> before = rec;
  plan.Apply(rec.data());
  // Everything after Z's terminator is zeroed.
  EXPECT_EQ(std::string(rec.begin(), rec.begin() + 20), std::string("abc\0", 4) + std::string(16, '\0'));
  EXPECT_EQ(rec[20], 2);
  // P's length of 2 covers the first two 'x' bytes, and the remaining 19 bytes still read 'x'
  // after tidying.
  EXPECT_EQ(std::string(rec.begin() + 21, rec.begin() + 40), std::string(19, 'x'));
  // SHORT (under 16 bytes), A (overlaid by OVER) and BAD (length 200 in a 16-byte field) come
  // through byte for byte.
  EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 40, rec.end()),
            std::vector<uint8_t>(before.begin() + 40, before.end()));
  rec[20] = 1;
  rec[21] = 'q';
  plan.Apply(rec.data());
  // With a length of 1 and the value 'q', all 19 bytes after it become 'q', so P's tail is
  // rewritten from its value rather than left as found.
  EXPECT_EQ(std::string(rec.begin() + 21, rec.begin() + 40), std::string(19, 'q'));
}

}  // namespace
}  // namespace tsl::core
