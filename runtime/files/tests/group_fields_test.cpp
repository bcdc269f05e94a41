// Field access by number: values over the right bytes, elements, rebasing, one-shot copies.
#include "runtime/files/group_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/files/layout_builder.h"

namespace tsl::files {
namespace {

TEST(GroupFields, ValuesAddressTheirFieldsAndMoveWithTheBuffer) {
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "ID")
      .BeginGroup("POS")
      .Add(TypeCode::kShort, "X")
      .Add(TypeCode::kShort, "Y")
      .EndGroup()
      .Add(TypeCode::kLong, "M", FieldSpec().Dimensions({3, 2}))
      .Add(TypeCode::kString, "NAME", FieldSpec().Size(6));
  std::vector<uint8_t> layout = b.Build();
  uint8_t record[38] = {};
  ASSERT_EQ(CachedLayout(layout.data())->RecordSize(), sizeof record);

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

}  // namespace
}  // namespace tsl::files
