// The references a record owns: duplicated for a byte copy of the record, released with it,
// and left empty when a duplicate cannot be made.
#include "runtime/core/record_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/platform.h"

namespace tsl::core {
namespace {

// A record owning an OLE string and two variants (one holding a string): a byte copy given
// duplicates of its own still reads the same after the original's strings are freed, and
// releasing it frees its own (the host build's leak check sees any left over).
TEST(RecordWalk, RecordReferencesAreDuplicatedAndReleased) {
  constexpr uint32_t kVariant = uint32_t(platform::kVariantSize);
  const RecordReference refs[] = {{0, 42}, {8, 45}, {8 + kVariant, 45}};
  alignas(8) uint8_t original[8 + 2 * kVariant] = {};
  char16_t* text = platform::AllocCountedWide(u"hello", 5);
  std::memcpy(original, &text, sizeof text);
  platform::VariantInit(original + 8);
  platform::VariantSetText(original + 8, u"abc", 3);
  platform::VariantInit(original + 8 + kVariant);
  platform::VariantSetInteger(original + 8 + kVariant, 7);

  alignas(8) uint8_t copy[sizeof original];
  std::memcpy(copy, original, sizeof copy);
  ASSERT_TRUE(DuplicateReferences(refs, copy));
  char16_t* duplicate;
  std::memcpy(&duplicate, copy, sizeof duplicate);
  EXPECT_NE(duplicate, text);
  ReleaseReferences(refs, original);
  char16_t* emptied;
  std::memcpy(&emptied, original, sizeof emptied);
  EXPECT_EQ(emptied, nullptr);
  EXPECT_EQ(std::u16string(duplicate, platform::CountedWideLength(duplicate)), u"hello");
  EXPECT_EQ(platform::VariantToBytes(copy + 8), "abc");
  EXPECT_EQ(platform::VariantToDouble(copy + 8 + kVariant), 7.0);
  ReleaseReferences(refs, copy);
  EXPECT_EQ(platform::VariantToBytes(copy + 8), "");
}

#ifndef _WIN32
// When a duplicate cannot be made, the duplicates already made are freed and no reference of
// the copy is left pointing at the original's strings. (The host's counted strings carry
// their length in front: one claiming 2 GiB characters cannot be duplicated.)
TEST(RecordWalk, RecordReferencesThatCannotBeDuplicatedLeaveTheCopyEmpty) {
  alignas(8) uint32_t huge[2] = {0xFFFFFFF0u, 0};
  char16_t* unallocatable = reinterpret_cast<char16_t*>(huge + 1);
  const RecordReference refs[] = {{0, 42}, {8, 42}, {16, 45}};
  alignas(8) uint8_t original[16 + platform::kVariantSize] = {};
  char16_t* text = platform::AllocCountedWide(u"hello", 5);
  std::memcpy(original, &text, sizeof text);
  std::memcpy(original + 8, &unallocatable, sizeof unallocatable);
  platform::VariantInit(original + 16);
  platform::VariantSetText(original + 16, u"abc", 3);

  alignas(8) uint8_t copy[sizeof original];
  std::memcpy(copy, original, sizeof copy);
  EXPECT_FALSE(DuplicateReferences(refs, copy));
  char16_t* first;
  char16_t* second;
  std::memcpy(&first, copy, sizeof first);
  std::memcpy(&second, copy + 8, sizeof second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(platform::VariantToBytes(copy + 16), "");
  // The original still holds its own.
  EXPECT_EQ(std::u16string(text, platform::CountedWideLength(text)), u"hello");
  EXPECT_EQ(platform::VariantToBytes(original + 16), "abc");
  platform::FreeCountedWide(text);
  platform::VariantClear(original + 16);
}
#endif

}  // namespace
}  // namespace tsl::core
