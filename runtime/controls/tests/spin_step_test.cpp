// SPIN stepping: clamping to the range, moving through a list (reversed by the attribute
// bits), re-deriving the position from typed text, and when NewSelection is posted.
#include "runtime/controls/spin_step.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tsl::controls {
namespace {

class TextVariable : public EditVariable {
 public:
  explicit TextVariable(std::string v) : value(std::move(v)) {}
  std::string Read() const override { return value; }
  bool Write(std::string_view v) override {
    value = std::string(v);
    return true;
  }
  std::string value;
};

class Events : public FieldEventSink {
 public:
  void Post(FieldEvent event, int) override {
    if (event == FieldEvent::kNewSelection) ++new_selections;
  }
  int new_selections = 0;
};

class Items : public SpinList {
 public:
  explicit Items(std::vector<std::string> items) : m_items(std::move(items)) {}
  int Count() const override { return int(m_items.size()); }
  std::string Item(int i) const override { return m_items[size_t(i)]; }

 private:
  std::vector<std::string> m_items;
};

TEST(SpinStepTest, RangeStepsClampAndPostOnlyOnChange) {
  TextVariable var("9");
  Events events;
  EditCore edit(EditOptions{}, &var, &events);
  edit.SetPicture("@N3");
  SpinSettings s;
  s.low = 0;
  s.high = 10;
  s.step = 3;
  SpinStepper spin(s, &edit, &var, &events);
  EXPECT_TRUE(spin.Step(true, 1));  // 12 held at the upper bound
  EXPECT_EQ(var.value, "10");
  EXPECT_EQ(edit.text(), " 10");
  EXPECT_FALSE(spin.Step(true, 1));  // already there: nothing posted
  EXPECT_EQ(events.new_selections, 1);
  EXPECT_TRUE(spin.Step(false, 5));  // 10 - 15 held at the lower bound
  EXPECT_EQ(var.value, "0");
  EXPECT_EQ(events.new_selections, 2);
}

TEST(SpinStepTest, FractionalStepsDoNotAccumulateBinaryError) {
  TextVariable var("0");
  SpinSettings s;
  s.high = 1;
  s.step = 0.1;
  SpinStepper spin(s, nullptr, &var, nullptr);
  for (int i = 0; i < 3; ++i) spin.Step(true, 1);
  EXPECT_EQ(var.value, "0.3");
}

TEST(SpinStepTest, TypedTextIsTakenBeforeTheStep) {
  TextVariable var("2");
  Events events;
  EditCore edit(EditOptions{}, &var, &events);
  edit.SetPicture("@N3");
  SpinSettings s;
  s.high = 100;
  SpinStepper spin(s, &edit, &var, &events);
  edit.SetSelection(0, -1);
  for (char c : std::string("50")) edit.Char(c, false);
  EXPECT_TRUE(spin.Step(true, 1));
  EXPECT_EQ(var.value, "51");
  EXPECT_FALSE(edit.modified());

  // Text that does not check is left out: the step starts from the variable.
  edit.SetSelection(0, -1);
  for (char c : std::string("5x")) edit.Char(c, false);
  spin.Step(true, 1);
  EXPECT_EQ(var.value, "52");
}

TEST(SpinStepTest, ListPositionMoves) {
  struct Case {
    const char* start;
    bool reversed;
    bool up;
    int count;
    const char* after;
    bool changed;
  } cases[] = {
      {"b", false, true, 1, "a", true},    // Up towards the first entry
      {"b", false, false, 1, "c", true},   // Down towards the last
      {"b", true, true, 1, "c", true},     // reversed by the attribute bits
      {"a", false, true, 1, "a", false},   // held at the first entry
      {"b", false, false, 5, "d", true},   // held at the last entry
      {"zz", false, false, 1, "a", true},  // no entry matched: from before the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.up ? " up" : " down"));
    TextVariable var(c.start);
    Events events;
    Items items({"a", "b", "c", "d"});
    SpinSettings s;
    s.reversed = c.reversed;
    SpinStepper spin(s, nullptr, &var, &events, &items);
    EXPECT_EQ(spin.Step(c.up, c.count), c.changed);
    EXPECT_EQ(var.value, c.after);
    EXPECT_EQ(events.new_selections, c.changed ? 1 : 0);
  }
}

TEST(SpinStepTest, EmptyListChangesNothing) {
  TextVariable var("x");
  Events events;
  Items items({});
  SpinStepper spin(SpinSettings{}, nullptr, &var, &events, &items);
  EXPECT_FALSE(spin.Step(true, 1));
  EXPECT_FALSE(spin.Step(false, 1));
  EXPECT_EQ(var.value, "x");
  EXPECT_EQ(events.new_selections, 0);
}

TEST(SpinStepTest, TypedTextReDerivesTheListPosition) {
  struct Case {
    std::vector<std::string> items;
    bool numeric;
    bool upper;
    const char* typed;
    bool up;
    const char* after;
  } cases[] = {
      {{"Apple", "Banana", "Cherry"}, false, false, "Banana", false, "Cherry"},  // equal, stepped
      {{"Apple", "Banana", "Cherry"}, false, false, "Ch", false, "Cherry"},      // prefix, no step
      {{"Apple", "Banana", "Cherry"}, false, true, "banana", false, "Cherry"},   // upper case
      {{"Apple", "Banana", "Cherry"}, false, false, "banana", false, "Banana"},  // case counts
      {{"10", "20", "30", "40"}, true, false, "30", true, "20"},   // equal, stepped
      {{"10", "20", "30", "40"}, true, false, "35", true, "30"},   // nearest below, no step
      {{"10", "20", "30", "40"}, true, false, "5", false, "20"},   // none below: stepped on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TextVariable var(c.items[0]);
    Items items(c.items);
    EditCore edit(EditOptions{}, &var, nullptr);
    edit.SetPicture("@s10");
    SpinSettings s;
    s.numeric_list = c.numeric;
    s.upper_compare = c.upper;
    SpinStepper spin(s, &edit, &var, nullptr, &items);
    edit.SetSelection(0, -1);
    for (char ch : std::string(c.typed)) edit.Char(ch, false);
    spin.Step(c.up, 1);
    EXPECT_EQ(var.value, c.after);
  }
}

TEST(SpinStepTest, RepeatTiming) {
  SpinSettings s;
  s.delay = 50;
  s.interval = 5;
  EXPECT_EQ(SpinRepeatMilliseconds(s, 0), 500);
  EXPECT_EQ(SpinRepeatMilliseconds(s, 1), 50);
  EXPECT_EQ(SpinRepeatMilliseconds(s, 7), 50);
}

}  // namespace
}  // namespace tsl::controls
