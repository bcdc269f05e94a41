// Record layouts: the byte format, decoding and its validation, the cache, addressing.
#include "runtime/core/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "runtime/core/layout_builder.h"

namespace tsl::core {
namespace {

using Bytes = std::vector<uint8_t>;

// The error log's record: one STRING(1024) labelled TXT.
const Bytes kErrorLogRecord = {0x16, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16,
                               0x00, 0x00, 0x00, 0x12, 0x02, 0x24, 0x00, 0x54, 0x58, 0x54, 0x00};

// The resizer's control record: a nested four-field group between scalar members.
Bytes ResizerLayout() {
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "ID")
      .Add(TypeCode::kLong, "TYPE")
      .Add(TypeCode::kByte, "HASCHILDREN")
      .Add(TypeCode::kUshort, "POSITIONALSTRATEGY")
      .Add(TypeCode::kUshort, "RESIZESTRATEGY")
      .BeginGroup("POS")
      .Add(TypeCode::kLong, "XPOS")
      .Add(TypeCode::kLong, "YPOS")
      .Add(TypeCode::kLong, "WIDTH")
      .Add(TypeCode::kLong, "HEIGHT")
      .EndGroup()
      .Add(TypeCode::kLong, "PARENTID");
  return b.Build();
}

TEST(RecordLayout, ErrorLogRecordBytesAndDecoding) {
  LayoutBuilder b;
  b.Add(TypeCode::kString, "TXT", FieldShape().Size(1024));
  EXPECT_EQ(b.Build(), kErrorLogRecord);

  DecodedLayout d = DecodeLayout(kErrorLogRecord.data());
  ASSERT_EQ(EntryCount(d), 1);
  EXPECT_EQ(d.RecordSize(), 1024u);
  EXPECT_EQ(Entry(d, 0)->places, 22);  // a group's places is its description length
  const LayoutEntry* txt = Entry(d, 1);
  EXPECT_EQ(txt->type, 18);
  EXPECT_EQ(txt->size, 1024);
  EXPECT_EQ(txt->offset, 0);
  EXPECT_EQ(txt->label, "TXT");
  EXPECT_EQ(txt->name, "");
  EXPECT_EQ(Entry(d, 2), nullptr);
}

TEST(RecordLayout, NestedGroupCountsOffsetsLevelsAndSubLayout) {
  Bytes layout = ResizerLayout();
  ASSERT_EQ(layout.size(), 138u);
  DecodedLayout d = DecodeLayout(layout.data());
  ASSERT_EQ(EntryCount(d), 11);  // header count includes the nested entries
  EXPECT_EQ(d.RecordSize(), 33u);
  const LayoutEntry* pos = Entry(d, 6);
  EXPECT_EQ(pos->label, "POS");
  EXPECT_EQ(pos->size, 16);
  EXPECT_EQ(pos->count, 4);
  EXPECT_EQ(pos->places, 49);
  EXPECT_EQ(pos->offset, 13);
  EXPECT_EQ(Entry(d, 7)->label, "XPOS");
  EXPECT_EQ(Entry(d, 7)->offset, 13);
  EXPECT_EQ(Entry(d, 7)->level, 2);
  EXPECT_EQ(Entry(d, 10)->offset, 25);
  EXPECT_EQ(Entry(d, 11)->label, "PARENTID");
  EXPECT_EQ(Entry(d, 11)->offset, 29);
  EXPECT_EQ(Entry(d, 11)->level, 1);
  EXPECT_EQ(Entry(d, 0)->sub_layout, nullptr);
  EXPECT_EQ(Entry(d, 1)->sub_layout, nullptr);

  // The nested group's own layout: a plain header, then the members, offsets from 0.
  ASSERT_NE(pos->sub_layout, nullptr);
  EXPECT_EQ(LayoutLength(pos->sub_layout), 14u + 31u);
  DecodedLayout sub = DecodeLayout(pos->sub_layout);
  ASSERT_EQ(EntryCount(sub), 4);
  EXPECT_EQ(sub.RecordSize(), 16u);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Entry(sub, i)->offset, (i - 1) * 4);
    EXPECT_EQ(Entry(sub, i)->level, 1);
  }
  EXPECT_EQ(Entry(sub, 4)->label, "HEIGHT");
}

TEST(RecordLayout, OverAndDimensions) {
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "A")
      .Add(TypeCode::kLong, "B", FieldShape().Displacement(-4))
      .Add(TypeCode::kLong, "C")
      .Add(TypeCode::kLong, "M", FieldShape().Dimensions(std::vector<uint32_t>{3, 2}));
  Bytes layout = b.Build();
  DecodedLayout d = DecodeLayout(layout.data());
  ASSERT_EQ(EntryCount(d), 4);
  EXPECT_EQ(Entry(d, 2)->offset, 0);  // OVER the LONG before it
  EXPECT_EQ(Entry(d, 3)->offset, 4);  // follows the end of the OVER member
  const LayoutEntry& m = *Entry(d, 4);
  EXPECT_EQ(m.offset, 8);
  EXPECT_EQ(m.Elements(), 6u);
  EXPECT_EQ(m.TotalSize(), 24u);

  uint8_t record[32] = {};
  EXPECT_EQ(ElementAddress(m, record, 0), record + 8);
  EXPECT_EQ(ElementAddress(m, record, 1), record + 8);
  EXPECT_EQ(ElementAddress(m, record, 4), record + 8 + 12);
  EXPECT_EQ(ElementAddress(m, record, 6), record + 8 + 20);
  EXPECT_EQ(ElementAddress(m, record, 7), nullptr);
  EXPECT_EQ(ElementAddress(m, record, -1), nullptr);
}

TEST(RecordLayout, CompactIntegers) {
  struct Case {
    Bytes bytes;
    int32_t value;
    size_t used;
  } cases[] = {
      {{0x24, 0x00}, 1024, 2},          {{0x85}, -5, 1},
      {{0x21, 0x00}, 256, 2},           {{0x60, 0x00, 0x10, 0x00}, 4096, 4},
      {{0xA0, 0x10}, -16, 2},           {{0x1F}, 31, 1},
      {{0x7F, 0xFF, 0xFF, 0xFF}, 0x1FFFFFFF, 4},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ReadCompactInt(c.bytes, &v), c.used);
    EXPECT_EQ(v, c.value);
    Bytes round;
    LayoutBuilder::AppendCompactInt(round, c.value);
    int32_t back = 0;
    EXPECT_EQ(ReadCompactInt(round, &back), round.size());
    EXPECT_EQ(back, c.value);
  }
  int32_t v = 0;
  EXPECT_EQ(ReadCompactInt(Bytes{0x60, 0x00}, &v), 0u);  // truncated
  EXPECT_EQ(ReadCompactInt(Bytes{}, &v), 0u);
}

TEST(RecordLayout, TypeNamesAndSizes) {
  struct Case {
    int code;
    const char* name;
    uint32_t size;
  } cases[] = {
      {0, "END", 0},        {1, "BYTE", 1},       {3, "USHORT", 2},      {7, "ULONG", 4},
      {9, "REAL", 8},       {10, "DECIMAL", 0},   {14, "BFLOAT8", 8},    {16, "TEMPUFO", 4},
      {17, "(17)", 0},      {18, "STRING", 0},    {22, "GROUP", 0},      {30, "STDNUM", 0},
      {31, "UNKNOWN", 4},   {38, "UNKNOWN", 6},   {41, "UNKNOWN", 0},    {45, "UNKNOWN", 16},
      {47, "UNKNOWN", 4},   {48, "UNKNOWN", 0},   {255, "UNKNOWN", 0},   {0x106, "LONG", 4},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(TypeName(c.code), c.name) << c.code;
    EXPECT_EQ(TypeSize(c.code), c.size) << c.code;
  }
}

TEST(RecordLayout, TextsPicturesAndNames) {
  LayoutBuilder b;
  b.Add(TypeCode::kLong)
      .Add(TypeCode::kString, "AMOUNT", FieldShape().Size(12).Picture("@N12.2").Name("amt"))
      .Add(TypeCode::kDecimal, "D", FieldShape().Size(5).Places(2))
      .Add(TypeCode::kSized, "", FieldShape().Size(7));
  Bytes layout = b.Build();
  DecodedLayout d = DecodeLayout(layout.data());
  ASSERT_EQ(EntryCount(d), 4);
  EXPECT_EQ(Entry(d, 1)->label, "");
  EXPECT_EQ(Entry(d, 1)->name, "");
  EXPECT_EQ(Entry(d, 1)->picture, "");
  EXPECT_EQ(Entry(d, 2)->picture, "@N12.2");
  EXPECT_EQ(Entry(d, 2)->name, "amt");
  EXPECT_EQ(Entry(d, 3)->size, 5);
  EXPECT_EQ(Entry(d, 3)->places, 2);
  EXPECT_EQ(Entry(d, 3)->offset, 16);
  EXPECT_EQ(Entry(d, 4)->size, 7);
  EXPECT_EQ(d.RecordSize(), 28u);
}

// Layouts that must decode to no entries rather than to a table that lies about the record.
TEST(RecordLayout, MalformedLayoutsDecodeToNothing) {
  auto with = [](auto edit) {
    Bytes b = kErrorLogRecord;
    edit(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"not a group", with([](Bytes& b) { b[0] = 0x12; })},
      {"count too high", with([](Bytes& b) { b[6] = 2; })},
      {"count too low", with([](Bytes& b) { b[6] = 0; })},
      {"length past the bytes", with([](Bytes& b) { b[10] = 0x30; })},
      {"length below the header", with([](Bytes& b) { b[10] = 0x05; })},
      {"label not terminated", with([](Bytes& b) { b[21] = 'X'; })},
      {"negative text size", with([](Bytes& b) { b[16] = 0x85; b[17] = 'T'; })},
      {"member past the record", with([](Bytes& b) { b[3] = 0x03; })},
      {"truncated header", Bytes{0x16, 0x00, 0x00}},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    DecodedLayout d = DecodedLayout::Decode(std::span<const uint8_t>(c.bytes));
    EXPECT_EQ(EntryCount(d), 0) << c.what;
    EXPECT_FALSE(d.ok()) << c.what;
    EXPECT_EQ(Entry(d, 0), nullptr) << c.what;
  }
  EXPECT_EQ(EntryCount(DecodeLayout(nullptr)), 0);

  // Dimensions: more than 20, a zero dimension, totals beyond 2^31.
  std::vector<uint32_t> many(21, 1);
  LayoutBuilder b1;
  b1.Add(TypeCode::kByte, "X", FieldShape().Dimensions(many));
  LayoutBuilder b2;
  b2.Add(TypeCode::kByte, "X", FieldShape().Dimensions(std::vector<uint32_t>{3, 0}));
  LayoutBuilder b3;
  b3.Add(TypeCode::kReal, "X", FieldShape().Dimensions(std::vector<uint32_t>{0x10000, 0x10000}));
  for (LayoutBuilder* b : {&b1, &b2, &b3}) {
    Bytes layout = b->Build();
    EXPECT_EQ(EntryCount(DecodeLayout(layout.data())), 0);
  }
  // Decimals of no bytes, or with more places than their 2 * size - 1 digits.
  for (auto [type, size, places] : {std::tuple{TypeCode::kDecimal, 0, 0}, {TypeCode::kPdecimal, 0, 2},
                                    {TypeCode::kDecimal, 2, 4}, {TypeCode::kPdecimal, 1, 2}}) {
    LayoutBuilder b;
    b.Add(type, "D", FieldShape().Size(size).Places(places));
    Bytes layout = b.Build();
    EXPECT_EQ(EntryCount(DecodeLayout(layout.data())), 0) << size << "," << places;
  }
  LayoutBuilder widest;
  widest.Add(TypeCode::kDecimal, "D", FieldShape().Size(2).Places(3));
  EXPECT_EQ(EntryCount(DecodeLayout(widest.Build().data())), 1);
  // A nested group that claims more entries than its parent holds.
  Bytes nested = ResizerLayout();
  const char kPos[] = "POS";
  size_t label_at = size_t(std::search(nested.begin(), nested.end(), kPos, kPos + 4) - nested.begin());
  ASSERT_LT(label_at, nested.size());
  nested[label_at - 14 + 6] = 9;  // the POS entry's count
  EXPECT_EQ(EntryCount(DecodeLayout(nested.data())), 0);
  // A nested group smaller than its members.
  Bytes small = ResizerLayout();
  small[label_at - 14 + 2] = 8;  // the POS entry's size: 16 -> 8
  EXPECT_EQ(EntryCount(DecodeLayout(small.data())), 0);
  // A first member before the start of its group.
  LayoutBuilder before;
  before.Add(TypeCode::kLong, "A", FieldShape().Displacement(-4)).Add(TypeCode::kLong, "B");
  Bytes before_bytes = before.Build();
  before_bytes[2] = 8;
  EXPECT_EQ(EntryCount(DecodeLayout(before_bytes.data())), 0);
}

TEST(RecordLayout, SameShape) {
  Bytes resizer = ResizerLayout();
  DecodedLayout d = DecodeLayout(resizer.data());
  EXPECT_TRUE(SameShape(d, 0, d));

  // An unlabelled nested group has the shape of its own layout; a labelled one does not,
  // because a group's places is its description length, which includes the label.
  LayoutBuilder b;
  b.Add(TypeCode::kByte, "B").BeginGroup().Add(TypeCode::kLong, "X").Add(TypeCode::kShort, "Y").EndGroup();
  Bytes outer = b.Build();
  DecodedLayout o = DecodeLayout(outer.data());
  ASSERT_EQ(EntryCount(o), 4);
  DecodedLayout like = DecodeLayout(Entry(o, 2)->sub_layout);
  EXPECT_TRUE(SameShape(o, 2, like));
  EXPECT_FALSE(SameShape(o, 1, like));
  DecodedLayout pos = DecodeLayout(Entry(d, 6)->sub_layout);
  EXPECT_FALSE(SameShape(d, 6, pos));

  // Never past either end: the whole resizer layout does not fit after entry 7.
  EXPECT_FALSE(SameShape(d, 7, d));
  EXPECT_FALSE(SameShape(d, 12, like));
  EXPECT_FALSE(SameShape(d, -1, like));
}

TEST(RecordLayout, CacheSharesAndRefreshesChangedBytes) {
  Bytes layout = ResizerLayout();
  auto first = CachedLayout(layout.data());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->owns_copy());
  EXPECT_EQ(CachedLayout(layout.data()), first);
  EXPECT_EQ(first->EntryCount(), 11);

  // Replace the bytes at the same address: the next lookup decodes afresh, while the
  // holder of the old decoding can still read it (its labels live in its own copy).
  Bytes other = kErrorLogRecord;
  other.resize(layout.size());
  std::memcpy(layout.data(), other.data(), other.size());
  auto second = CachedLayout(layout.data());
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->EntryCount(), 1);
  EXPECT_EQ(first->Entry(11)->label, "PARENTID");

  EXPECT_EQ(CachedLayout(nullptr), nullptr);
  uint8_t not_group[14] = {0x12};
  EXPECT_EQ(CachedLayout(not_group), nullptr);
  ClearLayoutCache();
  EXPECT_EQ(first->Entry(6)->label, "POS");
}

}  // namespace
}  // namespace tsl::core
