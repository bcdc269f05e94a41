// A queue as a list's rows: fields read per row without disturbing the program's record
// buffer, the chosen field loaded on selection, changes noticed, re-finding after deletes.
#include "runtime/controls/list_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"

namespace tsl::controls {
namespace {

using core::TypeCode;

struct Record {
  int32_t id;
  char name[10];
};

class ListQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::LayoutBuilder b;
    b.Add(TypeCode::kLong, "ID").Add(TypeCode::kString, "NAME", core::FieldShape().Size(10));
    m_layout = b.Build();
    m_queue = core::QueueNew(m_layout.data());
    ASSERT_NE(m_queue, nullptr);
    for (int i = 1; i <= 4; ++i) Add(i * 10, ("Name " + std::to_string(i)).c_str());
  }
  void TearDown() override { core::QueueDispose(m_queue); }
  Record* Buffer() { return reinterpret_cast<Record*>(core::QueueBuffer(m_queue)); }
  void Add(int32_t id, const char* name) {
    Buffer()->id = id;
    std::memset(Buffer()->name, ' ', sizeof Buffer()->name);
    std::memcpy(Buffer()->name, name, std::strlen(name));
    core::QueueAdd(m_queue);
  }

  std::vector<uint8_t> m_layout;
  core::Queue* m_queue = nullptr;
};

TEST_F(ListQueueTest, RowsAreReadWithoutDisturbingTheBuffer) {
  QueueRows rows(m_queue, 2);
  EXPECT_EQ(rows.Count(), 4);
  Buffer()->id = 999;  // the program's own work in progress
  EXPECT_EQ(rows.FieldText(2, 1), "30");
  EXPECT_EQ(rows.FieldText(2, 2), "Name 3");
  EXPECT_EQ(rows.FieldText(9, 1), "");
  EXPECT_EQ(rows.FieldText(0, 7), "");
  EXPECT_EQ(Buffer()->id, 999);
  // Choosing loads the record into the buffer.
  EXPECT_EQ(rows.ChosenValue(1), "Name 2");
  EXPECT_EQ(Buffer()->id, 20);
}

class Variable : public EditVariable {
 public:
  std::string Read() const override { return value; }
  bool Write(std::string_view v) override {
    value = std::string(v);
    return true;
  }
  std::string value;
};

TEST_F(ListQueueTest, ChangesAreNoticedAndTheSelectionFollows) {
  QueueRows rows(m_queue, 2);
  Variable var;
  ListSelection sel(&rows, &var, nullptr);
  sel.Select(3);
  EXPECT_EQ(var.value, "Name 4");
  EXPECT_FALSE(rows.Changed());
  core::QueueGet(m_queue, 4);
  core::QueueDelete(m_queue);  // the selected record goes
  EXPECT_TRUE(rows.Changed());
  EXPECT_TRUE(sel.SourceChanged());
  EXPECT_EQ(sel.selected(), 2);  // clamped to the last row
  EXPECT_EQ(var.value, "Name 3");
  EXPECT_FALSE(rows.Changed());
}

}  // namespace
}  // namespace tsl::controls
