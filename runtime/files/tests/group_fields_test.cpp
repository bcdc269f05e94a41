// Field access by number: values over the right bytes, elements, rebasing, one-shot copies.
#include "runtime/files/group_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/layout_builder.h"
#include "runtime/format/format.h"

namespace tsl::files {
namespace {

// Run-time error reports are collected rather than shown (a Windows build would show them
// in a message box).
std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}
void CollectReport(const char*, const char* text) { Reports().push_back(text); }
struct ReportCollector : ::testing::Environment {
  void SetUp() override { m_hook.emplace(CollectReport); }
  void TearDown() override { m_hook.reset(); }
  std::optional<core::ScopedHook<&core::SetRuntimeReport>> m_hook;
};
const auto* const kCollector = ::testing::AddGlobalTestEnvironment(new ReportCollector);

TEST(GroupFields, ValuesAddressTheirFieldsAndMoveWithTheBuffer) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kLong, "ID")
      .BeginGroup("POS")
      .Add(core::TypeCode::kShort, "X")
      .Add(core::TypeCode::kShort, "Y")
      .EndGroup()
      .Add(core::TypeCode::kLong, "M", core::FieldShape().Dimensions({3, 2}))
      .Add(core::TypeCode::kString, "NAME", core::FieldShape().Size(6));
  std::vector<uint8_t> layout = b.Build();
  uint8_t record[38] = {};
  ASSERT_EQ(core::CachedLayout(layout.data())->RecordSize(), sizeof record);

  GroupFields fields(record, layout.data());
  ASSERT_EQ(fields.EntryCount(), 6);
  fields.Field(1)->SetLong(0x11223344);
  fields.Field(4)->SetLong(-2);  // Y inside the group
  fields.Field(5, 4)->SetLong(77);
  fields.Field(6)->SetLong(42);
  int32_t id, m4;
  int16_t y;
  std::memcpy(&id, record, 4);
  std::memcpy(&y, record + 6, 2);
  std::memcpy(&m4, record + 8 + 12, 4);
  EXPECT_EQ(id, 0x11223344);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(m4, 77);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 32), 6), "42    ");
  // Values are kept: the same request gives the same object.
  EXPECT_EQ(fields.Field(5, 4), fields.Field(5, 4));
  // The whole dimensioned field and the whole group cover all their bytes.
  EXPECT_EQ(fields.Field(5, 0)->Size(), 24u);
  EXPECT_EQ(fields.Field(5, 0)->Type(), int(core::TypeCode::kArray));
  EXPECT_EQ(fields.Field(2)->Size(), 4u);
  EXPECT_EQ(fields.Field(0)->Size(), 38u);
  // Out of range.
  EXPECT_EQ(fields.Field(7), nullptr);
  EXPECT_EQ(fields.Field(5, 7), nullptr);
  EXPECT_EQ(fields.Field(1, 2), nullptr);
  EXPECT_EQ(fields.Field(-1), nullptr);

  uint8_t other[38] = {};
  fields.Rebase(other);
  fields.Field(1)->SetLong(5);
  fields.Field(5, 4)->SetLong(6);
  std::memcpy(&id, other, 4);
  std::memcpy(&m4, other + 20, 4);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(m4, 6);
  std::memcpy(&id, record, 4);
  EXPECT_EQ(id, 0x11223344);

  core::Value* copy = FieldValueCopy(record, layout.data(), 1, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->owns());
  EXPECT_EQ(copy->GetLong(), 0x11223344);
  core::ReleaseValue(copy);

  // A layout that does not decode gives no fields.
  uint8_t bad[14] = {0x12};
  GroupFields none(record, bad);
  EXPECT_EQ(none.Field(0), nullptr);
}

// The whole of a LONG with dimensions 3 x 2: element (a, b) is element 2(a - 1) + b; the
// array moves with Rebase, clears and assigns every element, and copies all its bytes.
TEST(GroupFields, DimensionedFieldsAreArraysOnePerDimension) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kByte, "FLAG").Add(core::TypeCode::kLong, "M", core::FieldShape().Dimensions({3, 2}));
  std::vector<uint8_t> layout = b.Build();
  uint8_t record[25] = {};
  GroupFields fields(record, layout.data());
  core::Value* m = fields.Field(2, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Size(), 24u);
  for (int32_t a = 1; a <= 3; ++a) {
    core::Value* row = m->ElementAt(a);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Size(), 8u);
    EXPECT_EQ(row->Type(), int(core::TypeCode::kArray));
    for (int32_t c = 1; c <= 2; ++c) row->ElementAt(c)->SetLong(10 * a + c);
  }
  for (int32_t e = 1; e <= 6; ++e) {
    int32_t v;
    std::memcpy(&v, record + 1 + 4 * (e - 1), 4);
    EXPECT_EQ(v, 10 * ((e + 1) / 2) + (e + 1) % 2 + 1) << e;
    EXPECT_EQ(fields.Field(2, e)->GetLong(), v) << e;
  }
  // Out of range, in either dimension: typing error 8.
  Reports().clear();
  EXPECT_EQ(m->ElementAt(4), nullptr);
  EXPECT_EQ(m->ElementAt(1)->ElementAt(3), nullptr);
  EXPECT_EQ(m->ElementAt(-1), nullptr);
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_NE(Reports()[0].find("Parameter typing error"), std::string::npos);
  EXPECT_EQ(core::GetErrorCode(), 8);

  // A copy holds all the bytes and its elements read the copy.
  core::Value* copy = m->Clone(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->owns());
  EXPECT_EQ(copy->Hash(), core::HashBytes(record + 1, 24));
  m->Clear(0);
  EXPECT_EQ(copy->ElementAt(3)->ElementAt(2)->GetLong(), 32);
  EXPECT_EQ(m->ElementAt(3)->ElementAt(2)->GetLong(), 0);
  core::ReleaseValue(copy);

  // Moved with the buffer, nested arrays and elements included.
  uint8_t other[25] = {};
  m->ElementAt(2);  // leave the inner array at another row than the first
  fields.Rebase(other);
  m->ElementAt(2)->ElementAt(1)->SetLong(7);
  int32_t v;
  std::memcpy(&v, other + 1 + 8, 4);
  EXPECT_EQ(v, 7);
  std::memcpy(&v, record + 1 + 8, 4);
  EXPECT_EQ(v, 0);
  // Assigning to the whole array assigns every element.
  m->SetLong(-5);
  for (int32_t e = 0; e < 6; ++e) {
    std::memcpy(&v, other + 1 + 4 * e, 4);
    EXPECT_EQ(v, -5) << e;
  }
  EXPECT_EQ(other[0], 0);
}

// Text fields with a picture store what they are given as the picture shows it, and read
// back as numbers through the picture.
TEST(GroupFields, FieldsWithAPictureFormatAndDeformat) {
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kString, "AMOUNT", core::FieldShape().Size(12).Picture("@N-12.2"))
      .Add(core::TypeCode::kString, "DAY", core::FieldShape().Size(10).Picture("@D2"))
      .Add(core::TypeCode::kString, "CODES", core::FieldShape().Size(4).Picture("@P##-#P").Dimensions({2}))
      .Add(core::TypeCode::kString, "PLAIN", core::FieldShape().Size(6));
  std::vector<uint8_t> layout = b.Build();
  uint8_t record[12 + 10 + 8 + 6];
  std::memset(record, ' ', sizeof record);
  GroupFields fields(record, layout.data());
  auto text_at = [&](size_t offset, size_t size) {
    return std::string(reinterpret_cast<char*>(record + offset), size);
  };

  core::Value* amount = fields.Field(1);
  amount->SetLong(1234);
  EXPECT_EQ(text_at(0, 12), format::FormatValue("1234", "@N-12.2"));
  EXPECT_NE(text_at(0, 12).find("1,234.00"), std::string::npos);
  EXPECT_DOUBLE_EQ(amount->GetReal(), 1234.0);
  EXPECT_EQ(amount->GetLong(), 1234);
  core::PushTextCopy("-56.5");
  amount->TakeText();
  EXPECT_EQ(text_at(0, 12), format::FormatValue("-56.5", "@N-12.2"));
  EXPECT_DOUBLE_EQ(amount->GetReal(), -56.5);
  amount->GiveText();
  EXPECT_EQ(core::PopString(), format::FormatValue("-56.5", "@N-12.2"));

  // A date serial number shows as a date and reads back as the number.
  core::Value* day = fields.Field(2);
  day->SetLong(80000);
  EXPECT_EQ(text_at(12, 10), format::FormatValue("80000", "@D2"));
  EXPECT_EQ(day->GetLong(), 80000);

  // Each element of a dimensioned field with a picture has the picture.
  fields.Field(3, 2)->SetLong(123);
  EXPECT_EQ(text_at(26, 4), format::FormatValue("123", "@P##-#P"));
  EXPECT_EQ(fields.Field(3, 0)->ElementAt(2)->GetLong(), 123);

  // Without a picture the text is stored as given.
  fields.Field(4)->SetLong(1234);
  EXPECT_EQ(text_at(30, 6), "1234  ");

  // Copies keep the picture and read their own bytes.
  core::Value* copy = amount->Clone(true);
  ASSERT_NE(copy, nullptr);
  amount->Clear(0);
  EXPECT_DOUBLE_EQ(copy->GetReal(), -56.5);
  EXPECT_EQ(amount->GetReal(), 0.0);
  core::ReleaseValue(copy);
}

}  // namespace
}  // namespace tsl::files
