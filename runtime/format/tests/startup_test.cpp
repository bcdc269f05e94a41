// The formatting layer's process start-up: the ".ENV" file next to the executable rules
// the core's comparisons, case tables, queue order and messages before anything has been
// formatted, and the random generator is seeded from the clock, once.
//
// One test only: the start-up runs once per process, and the settings file it reads is
// this program's own.
#include "runtime/format/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/layout_builder.h"
#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"
#include "runtime/format/locale_source.h"
#include "runtime/format/random.h"

namespace tsl::format {
namespace {

// Writes the settings file for the test's lifetime.
class SettingsFile {
 public:
  SettingsFile(std::string path, const std::string& bytes) : m_path(std::move(path)) {
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (!f) return;
    m_written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    m_written = std::fclose(f) == 0 && m_written;
  }
  ~SettingsFile() { std::remove(m_path.c_str()); }
  bool written() const { return m_written; }

 private:
  std::string m_path;
  bool m_written = false;
};

// The seconds count the start-up seeds with, read from the clock now.
std::uint32_t SeedNow() {
  TimeOfDay t;
  TimeParts(Clock(), &t);
  return RandomSeedFor(Today(), t.hours, t.minutes, t.seconds);
}

bool TableIsSeededWith(std::uint32_t x) {
  for (int i = 0; i < 55; ++i) {
    x = x * 3141592621u + 17u;
    if (RandomTableEntry(i) != x >> 16) return false;
  }
  return true;
}

TEST(StartFormatting, InstallsTheSettingsFileBeforeAnythingFormatsAndSeedsOnce) {
  const std::string exe = PlatformLocaleSource().ExecutablePath();
  ASSERT_FALSE(exe.empty());
  SettingsFile settings(SettingsFilePath(exe),
                        "TSLCOLSEQ=cba\r\nTSLCASE=\xC4\xD6,\xE4\xF6\r\nTSLMSG5=Eigener Text\r\n");
  ASSERT_TRUE(settings.written());

  const std::uint32_t earliest = SeedNow();
  StartFormatting();
  const std::uint32_t latest = SeedNow();

  // A queue of one-character strings, sorted before any FORMAT ran: the file's order.
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "T", core::FieldShape().Size(1));
  const std::vector<uint8_t> layout = b.Build();
  core::Queue* q = core::QueueNew(layout.data());
  ASSERT_NE(q, nullptr);
  for (char c : std::string("abcd")) {
    core::QueueBuffer(q)[0] = uint8_t(c);
    core::QueueAdd(q);
  }
  core::QueueSort(q, {1});
  std::string order;
  for (int32_t i = 1; i <= core::QueueRecords(q); ++i) {
    core::QueueGet(q, i);
    order += char(core::QueueBuffer(q)[0]);
  }
  core::QueueDispose(q);
  EXPECT_EQ(order, "cbad");

  core::PushZText("a");
  core::PushZText("c");
  EXPECT_GT(core::Compare(), 0);
  core::PushZText("stra\xE4" "e");
  core::Upper();
  EXPECT_EQ(core::PopString(), "STRA\xC4" "E");
  core::PushZText("\xD6L");
  core::Lower();
  EXPECT_EQ(core::PopString(), "\xF6l");
  EXPECT_EQ(core::ErrorTextFor(5), "Eigener Text");

  // Seeded from the local date and time as a count of seconds, not left to the fixed
  // seed of a generator nobody seeded.
  bool seeded = false;
  for (std::uint32_t s = earliest; s <= latest && !seeded; ++s) seeded = TableIsSeededWith(s);
  EXPECT_TRUE(seeded) << "no seed between " << earliest << " and " << latest;
  EXPECT_FALSE(TableIsSeededWith(1));

  // A second start (another module's record) changes nothing.
  DrawRandom();
  const std::uint32_t entry = RandomTableEntry(53);
  StartFormatting();
  EXPECT_EQ(RandomTableEntry(53), entry);
  EXPECT_LT(CompareText("c", 1, "a", 1), 0);
}

}  // namespace
}  // namespace tsl::format
