// Process and mutex names and the published address encoding.
#include "runtime/core/process_names.h"

#include <gtest/gtest.h>

#include <random>

namespace tsl::core {
namespace {

// Each process name is fifteen uppercase hexadecimal digits, zero-padded on the left. Each mutex
// name is SYNC followed by eleven such digits. The lowercase-looking 0xabcdef still yields
// uppercase digits.
TEST(ProcessNames, NamesForProcessIds) {
  struct Case {
    std::uint32_t pid;
    const char* process;
    const char* mutex;
  } cases[] = {
      {0x1A2B, "000000000001A2B", "SYNC00000001A2B"},
      {0, "000000000000000", "SYNC00000000000"},
      {0xFFFFFFFF, "0000000FFFFFFFF", "SYNC000FFFFFFFF"},
      {0xabcdef, "000000000ABCDEF", "SYNC00000ABCDEF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcessName(c.pid), c.process);
    EXPECT_EQ(SyncMutexName(c.pid), c.mutex);
  }
}

TEST(ProcessNames, SevenCharacterEncodingOfA32BitAddress) {
  // Each character is its six-bit group plus 32, as the expected bytes show: 0 gives 32, 4 gives
  // 36, 47 gives 79.
  std::string text = EncodeRecordAddress(0x0012F3C4, kEncodedAddressChars32);
  ASSERT_EQ(text.size(), 7u);
  // 0x0012F3C4 in six-bit groups from the top: 0 0 0 4 47 15 4
  EXPECT_EQ(text, std::string({32, 32, 32, 36, 79, 47, 36}));
  EXPECT_EQ(DecodeRecordAddress(text, 7), 0x0012F3C4u);
}

TEST(ProcessNames, RoundTripsStayPrintableAndFirstCharacterIsBlank) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t a32 = rng() & 0xFFFFFFFFu;
    std::string t = EncodeRecordAddress(a32, 7);
    ASSERT_EQ(t.size(), 7u);
    // Seven groups hold 42 bits, so a 32-bit value always leaves the top group 0, which is a
    // blank.
    EXPECT_EQ(t[0], ' ') << std::hex << a32;
    for (char c : t) {
      // Groups run from 0 to 63, so every character must lie in 32..95.
      EXPECT_GE(c, 32);
      EXPECT_LE(c, 95);
    }
    EXPECT_EQ(DecodeRecordAddress(t, 7), a32);

    std::uint64_t a64 = rng();
    std::string w = EncodeRecordAddress(a64, kEncodedAddressChars64);
    EXPECT_EQ(DecodeRecordAddress(w, kEncodedAddressChars64), a64) << std::hex << a64;
  }
  EXPECT_EQ(DecodeRecordAddress(EncodeRecordAddress(0xFFFFFFFF, 7), 7), 0xFFFFFFFFu);
}

TEST(ProcessNames, DecodingReadsAtMostTheWidthAndRejectsForeignText) {
  // Characters beyond the width are ignored.
  EXPECT_EQ(DecodeRecordAddress("      !XYZ", 7), 1u);
  // Text shorter than the width is still accepted.
  EXPECT_EQ(DecodeRecordAddress("!", 7), 1u);
  EXPECT_EQ(DecodeRecordAddress("", 7), std::nullopt);
  EXPECT_EQ(DecodeRecordAddress("abc", 7), std::nullopt);  // codes above 95
  // Code 31 lies below the lowest character, 32.
  EXPECT_EQ(DecodeRecordAddress(std::string("\x1f", 1), 7), std::nullopt);
}

}  // namespace
}  // namespace tsl::core
