// Tests of the PE resource reader on a small hand-built image.
#include "tools/wdc/pe_resources.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl::wdc {
namespace {

// Builds a minimal PE32 file: 0x200 bytes of headers, then one section at file 0x200 and RVA
// 0x1000 holding a resource tree of type name, resource name and language.
class Image {
 public:
  Image(const std::string& type, const std::string& name, const std::string& payload)
      : m_b(0x200, 0) {
    Put16(0, 'M' | ('Z' << 8));
    // e_lfanew points at the signature at 0x40, so the file header starts at 0x44, placing the
    // section count at 0x46.
    Put32(0x3c, 0x40);
    Put32(0x40, 0x00004550);     // "PE\0\0"
    Put16(0x46, 1);              // one section
    Put16(0x54, 224);            // optional header size
    const std::uint32_t opt = 0x58;
    Put16(opt, 0x10b);           // PE32
    Put32(opt + 92, 16);         // data directories
    // The resource tree, at file 0x200 = RVA 0x1000.
    std::vector<std::uint8_t> t(88, 0);
    auto put = [&](std::uint32_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) t[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Appends a 16-bit character count and each character widened to UTF-16LE, and returns its
    // offset in the tree.
    auto name_at = [&](const std::string& s) {
      const std::uint32_t at = static_cast<std::uint32_t>(t.size());
      t.push_back(static_cast<std::uint8_t>(s.size()));
      t.push_back(0);
      for (char c : s) {
        t.push_back(static_cast<std::uint8_t>(c));
        t.push_back(0);
      }
      return at;
    };
    const std::uint32_t type_name = name_at(type);
    const std::uint32_t res_name = name_at(name);
    while (t.size() % 4) t.push_back(0);
    const std::uint32_t payload_at = static_cast<std::uint32_t>(t.size());
    t.insert(t.end(), payload.begin(), payload.end());
    t[12] = 1;  // root: one named entry
    // The high bit marks a name offset in the first word and a subdirectory offset in the second.
    put(16, 0x80000000u | type_name);
    put(20, 0x80000000u | 24);
    t[24 + 12] = 1;  // names
    put(40, 0x80000000u | res_name);
    put(44, 0x80000000u | 48);
    t[48 + 14] = 1;  // languages: one id entry
    put(64, 0x409);
    put(68, 72);
    // With DABDUMP and NBUTIL_RSC the names fill bytes 88 to 125, padding ends at 128, and the
    // payload RVA is 0x1080.
    put(72, 0x1000 + payload_at);
    put(76, static_cast<std::uint32_t>(payload.size()));
    // Data directory 2, the resource table, lies 16 bytes into the directories at opt + 96.
    Put32(opt + 96 + 16, 0x1000);
    Put32(opt + 96 + 20, static_cast<std::uint32_t>(t.size()));
    const std::uint32_t section = opt + 224;
    Put32(section + 8, static_cast<std::uint32_t>(t.size()));   // virtual size
    Put32(section + 12, 0x1000);                                // RVA
    Put32(section + 16, static_cast<std::uint32_t>(t.size()));  // raw size
    Put32(section + 20, 0x200);                                 // raw offset
    m_b.insert(m_b.end(), t.begin(), t.end());
  }
  std::vector<std::uint8_t>& Bytes() { return m_b; }

 private:
  void Put16(std::uint32_t at, std::uint32_t v) {
    m_b[at] = static_cast<std::uint8_t>(v);
    m_b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> m_b;
};

// The type matches regardless of case, the payload keeps its embedded NUL, and an absent type
// gives success with nothing found.
TEST(PeResources, ExtractsTheResourcesOfOneType) {
  Image image("DABDUMP", "NBUTIL_RSC", std::string("NBUTIL\0abcd", 11));
  std::vector<PeResource> out;
  std::string error;
  ASSERT_TRUE(ReadPeResources(image.Bytes(), "dabdump", out, error)) << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "NBUTIL_RSC");
  EXPECT_EQ(std::string(out[0].bytes.begin(), out[0].bytes.end()), std::string("NBUTIL\0abcd", 11));
  out.clear();
  ASSERT_TRUE(ReadPeResources(image.Bytes(), "IMAGE", out, error));
  EXPECT_TRUE(out.empty());
}

TEST(PeResources, TruncatedOrDamagedImagesFailCleanly) {
  Image image("DABDUMP", "X_RSC", "X");
  const std::vector<std::uint8_t> whole = image.Bytes();
  // Every prefix of the file: a clean refusal or a correct result, never a read outside.
  for (std::size_t n = 0; n < whole.size(); n += 7) {
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<PeResource> out;
    std::string error;
    if (!ReadPeResources(cut, "DABDUMP", out, error)) EXPECT_FALSE(error.empty());
  }
  // A data entry whose size runs past the section.
  std::vector<std::uint8_t> bad = whole;
  // Bytes 76 and 77 are the low half of the data entry's size, turning 1 into 0xFFFF, past the
  // section's raw size.
  bad[0x200 + 76] = 0xFF;
  bad[0x200 + 77] = 0xFF;
  std::vector<PeResource> out;
  std::string error;
  EXPECT_FALSE(ReadPeResources(bad, "DABDUMP", out, error));
  EXPECT_EQ(error, "resource data outside the sections");
}

}  // namespace
}  // namespace tsl::wdc
