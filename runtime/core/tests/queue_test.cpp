// Queues: the worked orders, positions and errors, sort orders kept per key, compressed
// storage, the change counter.
#include "runtime/core/queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/platform.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/layout_builder.h"

namespace tsl::core {
namespace {

std::string PopText() {
  std::string s(TopTextLength(), '\0');
  PopIntoBuffer(s.data(), uint32_t(s.size()));
  return s;
}

// A record of a LONG N and a one-character STRING T.
struct Rec {
  int32_t n;
  char t;
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutBuilder b;
    b.Add(TypeCode::kLong, "N").Add(TypeCode::kString, "T", FieldShape().Size(1));
    m_layout = b.Build();
    q = QueueNew(m_layout.data());
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(QueueBufferSize(q), 5u);
  }
  void TearDown() override { QueueDispose(q); }

  void Set(int32_t n, char t = ' ') {
    std::memcpy(QueueBuffer(q), &n, 4);
    QueueBuffer(q)[4] = uint8_t(t);
  }
  Rec Buffer() {
    Rec r;
    std::memcpy(&r.n, QueueBuffer(q), 4);
    r.t = char(QueueBuffer(q)[4]);
    return r;
  }
  void Add(int32_t n, char t = ' ') {
    Set(n, t);
    QueueAdd(q);
    ASSERT_EQ(GetErrorCode(), 0);
  }
  // The current order as "n t" pairs.
  std::string Contents() {
    std::string s;
    for (int32_t i = 1; i <= QueueRecords(q); ++i) {
      QueueGet(q, i);
      Rec r = Buffer();
      if (!s.empty()) s += ' ';
      s += std::to_string(r.n);
      if (r.t != ' ') s += r.t;
    }
    return s;
  }

  std::vector<uint8_t> m_layout;
  Queue* q = nullptr;
};

TEST_F(QueueTest, SortAscendingAndDescending) {
  Add(3);
  Add(1);
  Add(2);
  QueueSort(q, {1});
  EXPECT_EQ(Contents(), "1 2 3");
  QueueSort(q, {-1});
  EXPECT_EQ(Contents(), "3 2 1");
  QueueSort(q, {1});
  EXPECT_EQ(Contents(), "1 2 3");
}

TEST_F(QueueTest, EqualKeysFirstEqualLookupAndInsertionAfterEquals) {
  Add(1, 'b');
  Add(2, 'a');
  Add(1, 'a');
  QueueSort(q, {1});
  EXPECT_EQ(Contents(), "1b 1a 2a");

  Set(1, 'z');
  QueueGetByKey(q, {1});
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(Buffer().t, 'b');
  EXPECT_EQ(QueuePointer(q), 1);

  Set(1, 'c');
  QueueAddByKey(q, {1});
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(QueuePointer(q), 3);
  EXPECT_EQ(Contents(), "1b 1a 1c 2a");

  // A two-field key, the text descending.
  QueueSort(q, {1, -2});
  EXPECT_EQ(Contents(), "1c 1b 1a 2a");
}

TEST_F(QueueTest, TheMergeOfTenEntries) {
  const int keys[] = {1, 1, 1, 1, 2, 1, 1, 1, 1, 2};
  for (int i = 0; i < 10; ++i) Add(keys[i], char('a' + i));
  QueueSort(q, {1});
  std::string tags;
  for (int32_t i = 1; i <= 10; ++i) {
    QueueGet(q, i);
    tags += Buffer().t;
  }
  EXPECT_EQ(tags, "abcdfghije");
}

TEST_F(QueueTest, GetPositionsAndErrors) {
  Add(10);
  Add(20);
  QueueGet(q, 2);
  EXPECT_EQ(QueuePointer(q), 2);
  QueueGet(q, 0);
  EXPECT_EQ(GetErrorCode(), 30);
  EXPECT_EQ(QueuePointer(q), 0);
  Set(99);
  QueueGet(q, 3);
  EXPECT_EQ(GetErrorCode(), 30);
  EXPECT_EQ(Buffer().n, 99);
  QueueGet(q, -1);
  EXPECT_EQ(GetErrorCode(), 30);
  QueueRecords(q);
  EXPECT_EQ(GetErrorCode(), 0);  // every operation clears the error first

  Set(10);
  QueueGetByKey(q, {});
  EXPECT_EQ(GetErrorCode(), 30);
  Set(15);
  QueueGetByKey(q, {1});
  EXPECT_EQ(GetErrorCode(), 30);
  EXPECT_EQ(Buffer().n, 15);
  EXPECT_EQ(QueuePointer(q), 0);
}

TEST_F(QueueTest, PositionInSortedAndUnsortedOrders) {
  Add(7);
  Add(1);
  Add(3);
  QueueSort(q, {1});
  struct Case {
    int32_t key;
    int32_t position;
    int error;
  } cases[] = {{5, 3, 30}, {3, 2, 0}, {0, 1, 30}, {1, 1, 0}, {7, 3, 0}, {8, 4, 30}};
  for (const Case& c : cases) {
    Set(c.key);
    EXPECT_EQ(QueuePosition(q), c.position) << c.key;
    EXPECT_EQ(GetErrorCode(), c.error) << c.key;
  }
  // An add that does not belong at the end leaves the order unsorted: the position scans.
  Add(2);
  Set(2);
  EXPECT_EQ(QueuePosition(q), 4);
  EXPECT_EQ(GetErrorCode(), 0);
  Set(4);
  EXPECT_EQ(QueuePosition(q), 5);
  EXPECT_EQ(GetErrorCode(), 30);
}

// An order that stopped counting as sorted is sorted again before a lookup uses it.
TEST_F(QueueTest, LookupInAnOrderThatStoppedBeingSorted) {
  for (int i = 1; i <= 40; ++i) Add(i * 2);
  QueueSort(q, {1});
  Add(1);  // appended at the end of the current order, which is no longer sorted
  Add(0);
  Set(1);
  QueueGetByKey(q, {1});
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(Buffer().n, 1);
  EXPECT_EQ(QueuePointer(q), 2);  // the order was sorted again: 0 1 2 4 ...
  Set(0);
  QueueGetByKey(q, {1});
  EXPECT_EQ(QueuePointer(q), 1);
}

TEST_F(QueueTest, SeveralOrdersStayInStep) {
  Add(3, 'a');
  Add(1, 'c');
  Add(2, 'b');
  QueueSort(q, {2});  // by text
  EXPECT_EQ(Contents(), "3a 2b 1c");
  // A lookup by the number uses (and makes) the number order, but positions stay those
  // of the current text order.
  Set(1);
  QueueGetByKey(q, {1});
  EXPECT_EQ(Buffer().t, 'c');
  EXPECT_EQ(QueuePointer(q), 3);
  // A put changing the number moves the entry in the number order only.
  Set(0, 'c');
  QueuePut(q);
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(Contents(), "3a 2b 0c");
  QueueSort(q, {1});
  EXPECT_EQ(Contents(), "0c 2b 3a");
  // Delete removes from every order and leaves no current entry.
  QueueGet(q, 2);
  QueueDelete(q);
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(QueuePointer(q), 0);
  QueuePut(q);
  EXPECT_EQ(GetErrorCode(), 30);
  QueueDelete(q);
  EXPECT_EQ(GetErrorCode(), 30);
  EXPECT_EQ(Contents(), "0c 3a");
  QueueSort(q, {2});
  EXPECT_EQ(Contents(), "3a 0c");
  // PutByKey moves the entry to its key position in the current order.
  QueueGet(q, 1);
  Set(3, 'z');
  QueuePutByKey(q, {2});
  EXPECT_EQ(QueuePointer(q), 2);
  EXPECT_EQ(Contents(), "0c 3z");
}

TEST_F(QueueTest, BadKeyFieldsAndMissingQueue) {
  Add(1);
  QueueSort(q, {3});
  EXPECT_EQ(GetErrorCode(), 75);
  QueueGetByKey(q, {-3});
  EXPECT_EQ(GetErrorCode(), 75);
  QueueAddByKey(q, {1, 9});
  EXPECT_EQ(GetErrorCode(), 75);
  EXPECT_EQ(QueueRecords(q), 1);

  QueueAdd(nullptr);
  EXPECT_EQ(GetErrorCode(), 7);
  QueueGet(nullptr, 1);
  EXPECT_EQ(GetErrorCode(), 7);
  EXPECT_EQ(QueueRecords(nullptr), 0);
  EXPECT_EQ(GetErrorCode(), 7);
  QueueFree(nullptr);
  QueueClear(nullptr, 0);
  QueueDispose(nullptr);
}

TEST_F(QueueTest, ChangeCounter) {
  uint32_t c = QueueChanges(q);
  auto changed = [&] {
    uint32_t now = QueueChanges(q);
    bool differs = now != c;
    c = now;
    return differs;
  };
  Add(2);
  EXPECT_TRUE(changed());
  Add(1);
  EXPECT_TRUE(changed());
  QueueGet(q, 1);
  EXPECT_FALSE(changed());
  Set(5);
  QueuePut(q);
  EXPECT_TRUE(changed());
  QueueSort(q, {1});
  EXPECT_TRUE(changed());
  QueueGet(q, 1);
  QueueDelete(q);
  EXPECT_TRUE(changed());
  QueueFree(q);
  EXPECT_TRUE(changed());
  EXPECT_EQ(QueueRecords(q), 0);
  EXPECT_EQ(QueuePointer(q), 0);
}

TEST(QueueTypes, UnsignedAndRealKeys) {
  LayoutBuilder b;
  b.Add(TypeCode::kUlong, "U").Add(TypeCode::kReal, "R");
  std::vector<uint8_t> layout = b.Build();
  Queue* q = QueueNew(layout.data());
  struct Row {
    uint32_t u;
    double r;
  } rows[] = {{0x80000000u, 5.0}, {1, 2.5}, {0xFFFFFFFFu, 3.0}, {7, 1.0}};
  for (const Row& row : rows) {
    std::memcpy(QueueBuffer(q), &row.u, 4);
    std::memcpy(QueueBuffer(q) + 4, &row.r, 8);
    QueueAdd(q);
  }
  QueueSort(q, {1});
  std::vector<uint32_t> got;
  for (int i = 1; i <= 4; ++i) {
    QueueGet(q, i);
    uint32_t u;
    std::memcpy(&u, QueueBuffer(q), 4);
    got.push_back(u);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 7, 0x80000000u, 0xFFFFFFFFu}));

  // A real key within the tolerance finds its entry.
  double near = 5.000000000001;
  std::memcpy(QueueBuffer(q) + 4, &near, 8);
  QueueGetByKey(q, {2});
  EXPECT_EQ(GetErrorCode(), 0);
  uint32_t u;
  std::memcpy(&u, QueueBuffer(q), 4);
  EXPECT_EQ(u, 0x80000000u);
  QueueDispose(q);
}

// Which orders gain a lookup index after heavy use: short integer keys and long keys
// whose equality is byte equality; never real keys, never mid-length keys, never in short
// queues. Lookups give the same answers either way.
TEST(QueueIndex, OnlyHeavilyUsedByteEqualKeysInLongQueuesGainOne) {
  LayoutBuilder b;
  b.Add(TypeCode::kByte, "B")
      .Add(TypeCode::kLong, "L")
      .Add(TypeCode::kReal, "R")
      .Add(TypeCode::kString, "LONGTEXT", FieldShape().Size(20))
      .Add(TypeCode::kString, "TEXT", FieldShape().Size(8))
      .Add(TypeCode::kLong, "N");
  std::vector<uint8_t> layout = b.Build();
  struct Case {
    QueueKey key;
    int entries;
    bool indexed;
  } cases[] = {
      {{1}, 40, true},     {{2}, 40, true},      {{-2}, 40, true},    {{4}, 40, true},
      {{3}, 40, false},    {{5}, 40, false},     {{2, 5}, 40, false}, {{2, 4}, 40, true},
      {{2}, 32, false},
  };
  for (const Case& c : cases) {
    Queue* q = QueueNew(layout.data());
    uint8_t* buf = QueueBuffer(q);
    auto fill = [&](int i) {
      QueueClear(q, 0);
      buf[0] = uint8_t(i % 7);
      const int32_t l = i % 9;
      std::memcpy(buf + 1, &l, 4);
      const double r = i % 5;
      std::memcpy(buf + 5, &r, 8);
      buf[13] = uint8_t('a' + i % 3);
      buf[33] = uint8_t('a' + i % 4);
    };
    for (int i = 0; i < c.entries; ++i) {
      fill(i);
      std::memcpy(buf + 41, &i, 4);
      QueueAdd(q);
    }
    int32_t first_found[100] = {};
    for (int round = 0; round < 100; ++round) {
      fill(round);
      QueueGetByKey(q, c.key);
      EXPECT_EQ(GetErrorCode(), 0) << "case " << (&c - cases) << " round " << round;
      std::memcpy(&first_found[round], buf + 41, 4);
    }
    EXPECT_EQ(QueueIndexedOrders(q) == 1, c.indexed) << "case " << (&c - cases);
    // The first equal entry in the sorted order, read off that order position by position.
    QueueSort(q, c.key);
    std::vector<std::vector<uint8_t>> sorted;
    for (int32_t i = 1; i <= QueueRecords(q); ++i) {
      QueueGet(q, i);
      sorted.emplace_back(buf, buf + 45);
    }
    for (int round = 0; round < 100; ++round) {
      fill(round);
      int32_t want = -1;
      for (const std::vector<uint8_t>& rec : sorted) {
        bool equal = true;
        for (int k = 0; k < c.key.count(); ++k) {
          static const int kOffset[] = {0, 0, 1, 5, 13, 33}, kSize[] = {0, 1, 4, 8, 20, 8};
          const int f = std::abs(c.key.field(k));
          equal = equal && std::memcmp(rec.data() + kOffset[f], buf + kOffset[f], size_t(kSize[f])) == 0;
        }
        if (equal) {
          std::memcpy(&want, rec.data() + 41, 4);
          break;
        }
      }
      EXPECT_EQ(first_found[round], want) << "case " << (&c - cases) << " round " << round;
    }
    QueueDispose(q);
  }
}

// Clearing walks every element of a dimensioned GROUP, nested ones included, and no byte
// of an earlier record survives into the next one.
TEST(QueueClearing, DimensionedGroupsAreClearedInEveryElement) {
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "A")
      .BeginGroup("G", FieldShape().Dimensions({3}))
      .Add(TypeCode::kString, "S", FieldShape().Size(4))
      .Add(TypeCode::kLong, "L")
      .BeginGroup("H", FieldShape().Dimensions({2}))
      .Add(TypeCode::kByte, "B")
      .EndGroup()
      .EndGroup()
      .Add(TypeCode::kDecimal, "D", FieldShape().Size(2).Places(1));
  std::vector<uint8_t> layout = b.Build();
  Queue* q = QueueNew(layout.data());
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(QueueBufferSize(q), 4u + 3 * 10 + 2);
  uint8_t* buf = QueueBuffer(q);

  // The record one fill gives, up to the decimal: each LONG, STRING and BYTE by itself.
  auto expected = [](int fill) {
    const int32_t longs = fill == 0 ? 0 : (fill & 0x80 ? INT32_MIN : INT32_MAX);
    const uint8_t text = fill == 0 ? ' ' : (fill & 0x80 ? 0x00 : 0xFF);
    const uint8_t byte = fill == 0 || (fill & 0x80) ? 0 : 0xFF;
    std::vector<uint8_t> r(34);
    std::memcpy(&r[0], &longs, 4);
    for (int g = 0; g < 3; ++g) {
      uint8_t* e = &r[size_t(4 + g * 10)];
      std::memset(e, text, 4);
      std::memcpy(e + 4, &longs, 4);
      e[8] = e[9] = byte;
    }
    return r;
  };
  // DECIMAL(3,1) holds 0, 99.9 or -99.9.
  auto decimal = [&] {
    ValuePtr d(MakeValue(buf + 34, int(TypeCode::kDecimal), 2, 1, false));
    return d->GetReal();
  };
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 34), expected(0)) << "a new queue's buffer";
  EXPECT_EQ(decimal(), 0.0);
  for (int fill : {0, 1, 0x80, 0}) {
    std::memset(buf, 0x5A, 36);
    QueueClear(q, fill);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 34), expected(fill)) << "fill " << fill;
    EXPECT_DOUBLE_EQ(decimal(), fill == 0 ? 0.0 : (fill & 0x80 ? -99.9 : 99.9)) << "fill " << fill;
  }
  // A record added after a clear carries none of the previous one's bytes.
  std::memset(buf, 0x5A, 36);
  QueueAdd(q);
  QueueClear(q, 0);
  QueueAdd(q);
  QueueGet(q, 2);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 34), expected(0));
  EXPECT_EQ(decimal(), 0.0);
  QueueDispose(q);
}

// A reference (an OLE string) that shares its bytes with a text declared OVER it holds
// whatever the text put there: clearing the record empties it without freeing those bytes
// as if they pointed to a string.
TEST(QueueClearing, ReferencesSharingBytesWithOtherFieldsAreEmptiedNotFreed) {
  // The field's declared size (a 64-bit build's own pointers would not fit: such a field is
  // emptied as bytes there in any case).
  const int32_t pointer = int32_t(core::TypeSize(int(TypeCode::kOleString)));
  LayoutBuilder b;
  b.Add(TypeCode::kString, "S", FieldShape().Size(pointer))
      .Add(TypeCode::kOleString, "R", FieldShape().Displacement(-pointer))
      .Add(TypeCode::kLong, "N");
  std::vector<uint8_t> layout = b.Build();
  Queue* q = QueueNew(layout.data());
  ASSERT_NE(q, nullptr);
  uint8_t* buf = QueueBuffer(q);
  for (int fill : {0, 1, 0x80}) {
    std::memset(buf, 'x', size_t(pointer));  // text in the reference's bytes
    QueueClear(q, fill);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + pointer), std::vector<uint8_t>(size_t(pointer), 0))
        << "fill " << fill << ": the reference is cleared last, empty";
  }
  QueueDispose(q);
}

// Records with an OLE string and a variant own what these refer to, like any variable:
// every entry holds duplicates of its own, so clearing the buffer (which frees the buffer's
// strings) leaves the stored records whole; a get gives the buffer duplicates of its own
// (freeing the ones it held); a put, delete, free or dispose frees an entry's strings once.
// Small records and large ones (stored coded) alike.
TEST(QueueReferences, EntriesHoldStringsAndVariantsOfTheirOwn) {
  const uint32_t string_at = 4;
  const uint32_t variant_at = string_at + core::TypeSize(int(TypeCode::kOleString));
  for (int32_t filler : {0, 200}) {
    SCOPED_TRACE(filler ? "large records" : "small records");
    LayoutBuilder b;
    b.Add(TypeCode::kLong, "N").Add(TypeCode::kOleString, "S").Add(TypeCode::kOleVariant, "V");
    if (filler) b.Add(TypeCode::kString, "F", FieldShape().Size(filler));
    std::vector<uint8_t> layout = b.Build();
    Queue* q = QueueNew(layout.data());
    ASSERT_NE(q, nullptr);
    uint8_t* buf = QueueBuffer(q);

    if (sizeof(void*) != 4) {
      // This build's references do not fit the declared fields: they are plain bytes, copied
      // as they are, compared as bytes and never followed or freed.
      for (char c : {'b', 'a'}) {
        std::memset(buf + string_at, c, 4);
        std::memset(buf + variant_at, c, 16);
        QueueAdd(q);
      }
      QueueClear(q, 0);
      EXPECT_EQ(std::vector<uint8_t>(buf + string_at, buf + variant_at + 16),
                std::vector<uint8_t>(20, 0));
      QueueSort(q, {2});
      QueueGet(q, 1);
      EXPECT_EQ(std::vector<uint8_t>(buf + string_at, buf + variant_at + 16),
                std::vector<uint8_t>(20, 'a'));
      QueueSort(q, {-3});
      QueueGet(q, 1);
      EXPECT_EQ(buf[variant_at], 'b');
      QueueDispose(q);
      continue;
    }

    ValuePtr text(MakeValue(buf + string_at, int(TypeCode::kOleString), 0, 0, false));
    ValuePtr variant(MakeValue(buf + variant_at, int(TypeCode::kOleVariant), 0, 0, false));
    auto set = [&](int32_t n, const std::string& s, const std::string& v) {
      std::memcpy(buf, &n, 4);
      PushText(s.data(), uint32_t(s.size()));
      text->TakeText();  // frees the string the buffer held
      PushText(v.data(), uint32_t(v.size()));
      variant->TakeText();
    };
    auto read = [&] {
      int32_t n;
      std::memcpy(&n, buf, 4);
      text->GiveText();
      std::string s = PopText();
      variant->GiveText();
      return std::to_string(n) + " " + s + " " + PopText();
    };
    for (int32_t i = 1; i <= 3; ++i) {
      set(i, "text " + std::to_string(i), "variant " + std::to_string(i));
      QueueAdd(q);
      EXPECT_EQ(read(), std::to_string(i) + " text " + std::to_string(i) + " variant " + std::to_string(i))
          << "the buffer keeps its own";
    }
    QueueClear(q, 0);
    EXPECT_EQ(read(), "0  ");
    // Strings of the same lengths take the memory just freed, where raw copies would point.
    std::vector<char16_t*> decoys;
    for (int i = 0; i < 8; ++i) decoys.push_back(platform::AllocCountedWide(u"XXXXXXXXX", 6 + i % 4));

    for (int32_t i = 1; i <= 3; ++i) {
      QueueGet(q, i);
      ASSERT_EQ(GetErrorCode(), 0);
      EXPECT_EQ(read(), std::to_string(i) + " text " + std::to_string(i) + " variant " + std::to_string(i));
    }
    QueueGet(q, 2);
    EXPECT_EQ(QueuePosition(q), 2) << "a record read back equals its entry";
    EXPECT_EQ(GetErrorCode(), 0);
    set(2, "changed", "variant 2");
    QueuePut(q);
    QueueClear(q, 1);
    QueueGet(q, 2);
    EXPECT_EQ(read(), "2 changed variant 2");

    // Keys compare the texts referred to: "changed" < "text 1" < "text 3".
    QueueSort(q, {-2});
    std::string order;
    for (int32_t i = 1; i <= QueueRecords(q); ++i) {
      QueueGet(q, i);
      order += read() + "; ";
    }
    EXPECT_EQ(order, "3 text 3 variant 3; 1 text 1 variant 1; 2 changed variant 2; ");
    set(0, "text 1", "");
    QueueGetByKey(q, {2});
    EXPECT_EQ(read(), "1 text 1 variant 1");
    QueueDelete(q);
    EXPECT_EQ(QueueRecords(q), 2);
    QueueFree(q);
    set(4, "text 4", "variant 4");
    QueueAdd(q);
    for (char16_t* d : decoys) platform::FreeCountedWide(d);
    text.reset();
    variant.reset();
    QueueDispose(q);  // frees the entry's strings and the buffer's
  }
}

// A string that cannot be duplicated (memory runs out) fails the add or put with error 8 and
// leaves the queue as it was. The counted string here claims 2 GiB of characters in its
// length prefix: a 32-bit process cannot allocate a copy, and none of them is read.
TEST(QueueReferences, StringsThatCannotBeDuplicatedPostEightAndChangeNothing) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "i686 only: references are plain bytes in a 64-bit build";
  alignas(8) uint32_t huge[4] = {0x7FFFFFF0u, 0, 0, 0};
  char16_t* unallocatable = reinterpret_cast<char16_t*>(huge + 1);
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "N").Add(TypeCode::kOleString, "S");
  std::vector<uint8_t> layout = b.Build();
  Queue* q = QueueNew(layout.data());
  ASSERT_NE(q, nullptr);
  uint8_t* buf = QueueBuffer(q);
  ValuePtr text(MakeValue(buf + 4, int(TypeCode::kOleString), 0, 0, false));
  const int32_t one = 1, two = 2;
  std::memcpy(buf, &one, 4);
  PushText("kept", 4);
  text->TakeText();
  QueueAdd(q);
  const uint32_t changes = QueueChanges(q);

  QueueClear(q, 0);
  std::memcpy(buf, &two, 4);
  std::memcpy(buf + 4, &unallocatable, sizeof unallocatable);
  QueueAdd(q);
  EXPECT_EQ(GetErrorCode(), 8);
  EXPECT_EQ(QueueRecords(q), 1);
  QueuePut(q);
  EXPECT_EQ(GetErrorCode(), 8);
  EXPECT_EQ(QueueChanges(q), changes);
  std::memset(buf + 4, 0, 4);  // the buffer must not free the fake string

  QueueGet(q, 1);
  int32_t n;
  std::memcpy(&n, buf, 4);
  EXPECT_EQ(n, 1);
  text->GiveText();
  EXPECT_EQ(PopText(), "kept");
  text.reset();
  QueueDispose(q);
}

TEST(QueueStorage, LargeBlankRecordsAreStoredSmallAndReadBackExactly) {
  LayoutBuilder b;
  b.Add(TypeCode::kLong, "ID")
      .Add(TypeCode::kString, "NAME", FieldShape().Size(500))
      .Add(TypeCode::kCstring, "PATH", FieldShape().Size(300))
      .Add(TypeCode::kPstring, "NOTE", FieldShape().Size(196));
  std::vector<uint8_t> layout = b.Build();
  Queue* q = QueueNew(layout.data());
  ASSERT_EQ(QueueBufferSize(q), 1000u);
  uint8_t* buf = QueueBuffer(q);
  // Cleared by the layout: blanks, an empty zero-terminated and an empty counted text.
  EXPECT_EQ(buf[4], ' ');
  EXPECT_EQ(buf[504], 0);
  EXPECT_EQ(buf[804], 0);
  const int kEntries = 200;
  for (int i = 0; i < kEntries; ++i) {
    QueueClear(q, 0);
    std::memcpy(buf, &i, 4);
    std::string name = "entry " + std::to_string(i);
    std::memcpy(buf + 4, name.data(), name.size());
    std::strcpy(reinterpret_cast<char*>(buf + 504), "C:\\data");
    buf[804] = 3;
    std::memcpy(buf + 805, "abc", 3);
    QueueAdd(q);
  }
  EXPECT_LT(QueueStorageBytes(q), size_t(kEntries) * 100);
  for (int i = 0; i < kEntries; i += 37) {
    QueueClear(q, 1);
    QueueGet(q, i + 1);
    int32_t id;
    std::memcpy(&id, buf, 4);
    EXPECT_EQ(id, i);
    std::string name = "entry " + std::to_string(i);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 4), name.size()), name);
    EXPECT_EQ(buf[4 + name.size()], ' ');
    EXPECT_EQ(buf[503], ' ');
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 504), "C:\\data");
    EXPECT_EQ(buf[804], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 805), 3), "abc");
  }
  // An incompressible record is stored as it is and still reads back. (Adding tidies
  // the text tails in the buffer itself, outside the texts' values.)
  for (int i = 0; i < 1000; ++i) buf[i] = uint8_t(i * 7 + i / 13);
  QueueAdd(q);
  std::vector<uint8_t> noisy(buf, buf + 1000);
  QueueClear(q, 0);
  QueueGet(q, kEntries + 1);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 1000), noisy);
  QueueDispose(q);
}

}  // namespace
}  // namespace tsl::core
