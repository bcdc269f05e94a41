// The event name table, the private message table and the key code helpers.
#include "runtime/window/events.h"
#include "runtime/window/key_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tsl::window {
namespace {

// The table has 65 entries with distinct codes, and each name and code round-trips through both
// lookups. Code 14 is absent from the table.
TEST(EventNames, TableHoldsSixtyFiveCodesEachFoundByItsName) {
  ASSERT_EQ(EventNames().size(), 65u);
  std::set<std::uint16_t> codes;
  for (const EventName& e : EventNames()) {
    codes.insert(e.code);
    EXPECT_EQ(NameOfEvent(e.code), e.name);
    EXPECT_EQ(EventFromName(e.name), e.code) << e.name;
  }
  EXPECT_EQ(codes.size(), 65u);
  EXPECT_EQ(codes.count(14), 0u);  // no name, never generated
}

// Name lookup ignores case and accepts the name with or without the "EVENT:" prefix. The bare
// prefix, an empty string, an unknown name, and a trailing space all give nullopt, so no trimming
// is done.
TEST(EventNames, LookUpsByCodeAndName) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {"EVENT:Sized", 561},      {"event:sized", 561},      {"Sized", 561},
      {"ACCEPTED", 1},           {"EVENT:DDErequest", 524}, {"EVENT:UnDocked", 566},
      {"EVENT:", std::nullopt},  {"", std::nullopt},        {"EVENT:Nothing", std::nullopt},
      {"EVENT:Sized ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EventFromName(c.name), c.code) << c.name;
  // 0x231 is 561 and 0x242 is 578, the same codes that Sized and BuildDone have elsewhere.
  EXPECT_EQ(NameOfEvent(0x231), "EVENT:Sized");
  EXPECT_EQ(NameOfEvent(0x242), "EVENT:BuildDone");
  // A code with no entry gives an empty name rather than failing.
  EXPECT_EQ(NameOfEvent(14), "");
  EXPECT_EQ(NameOfEvent(1023), "");
  EXPECT_EQ(Internal(EventCode::kOpenWindow), 0xA203u);
}

// Field events are the two ranges 1 to 0x1F and 0x101 to 0x102. The checks just past each end
// (0x20 and 0x103), plus 0x201, fall outside.
TEST(EventCodes, FieldEventsAreTheControlRanges) {
  EXPECT_TRUE(IsFieldEvent(1));
  EXPECT_TRUE(IsFieldEvent(0x1F));
  EXPECT_TRUE(IsFieldEvent(0x101));
  EXPECT_TRUE(IsFieldEvent(0x102));
  EXPECT_FALSE(IsFieldEvent(0x20));
  EXPECT_FALSE(IsFieldEvent(0x103));
  EXPECT_FALSE(IsFieldEvent(0x201));
}

// 45103 - 45057 + 1 = 47, so the table holds every number in the range once, in ascending order.
// Unnamed slots skip the reverse lookup, since an empty name finds nothing.
TEST(PrivateMessages, EveryNumberFrom45057To45103WithFourUnnamed) {
  ASSERT_EQ(PrivateMessageNames().size(), 47u);
  std::set<unsigned> unnamed;
  unsigned expected = 45057;
  for (const PrivateMessageName& m : PrivateMessageNames()) {
    EXPECT_EQ(m.number, expected++);
    if (m.name.empty()) {
      unnamed.insert(m.number);
    } else {
      EXPECT_EQ(PrivateMessageFromName(m.name), m.number) << m.name;
    }
  }
  EXPECT_EQ(unnamed, (std::set<unsigned>{45076, 45077, 45084, 45093}));
  struct Case {
    unsigned number;
    const char* name;
  } cases[] = {{45057, "QUERY_SETUSE"},     {45062, "QUERY_QUIT"},
               {45067, "QUERY_DOCKQUERY"},  {45078, "QUERY_TIMER"},
               {45083, "QUERY_EVENT"},      {45091, "QUERY_DESTROY"},
               {45095, "QUERY_DIRTYBARS"},  {45096, "QUERY_MERGE"},
               {45103, "QUERY_TABBARCHANGE"}, {45102, "QUERY_SIZEMOVE"},
               {45056, ""},                 {45104, ""}};
  for (const Case& c : cases) EXPECT_EQ(NameOfPrivateMessage(c.number), c.name) << c.number;
  // Private message names are also found regardless of case.
  EXPECT_EQ(PrivateMessageFromName("query_event"), 45083u);
  EXPECT_EQ(PrivateMessageFromName(""), std::nullopt);
}

TEST(KeyCodes, ModifiersMouseCodesStateAndAlerts) {
  // Modifiers add bits above the key's low byte: shift 0x100 (0x141), ctrl 0x200 (513 = 0x200 +
  // 1), so ctrl+alt 0x670 leaves 0x400 for alt.
  EXPECT_EQ(KeyCodeOf(0x41, {}), 0x41u);
  EXPECT_EQ(KeyCodeOf(0x41, {.shift = true}), 0x141u);
  EXPECT_EQ(KeyCodeOf(0x70, {.ctrl = true, .alt = true}), 0x670u);
  struct Mouse {
    MouseButton b;
    MouseAction a;
    std::uint32_t code;
  } mice[] = {{MouseButton::kLeft, MouseAction::kPress, 1},
              {MouseButton::kRight, MouseAction::kPress, 2},
              {MouseButton::kCenter, MouseAction::kPress, 3},
              {MouseButton::kLeft, MouseAction::kDoubleClick, 5},
              {MouseButton::kCenter, MouseAction::kDoubleClick, 7},
              {MouseButton::kLeft, MouseAction::kRelease, 129},
              {MouseButton::kCenter, MouseAction::kRelease, 131}};
  for (const Mouse& m : mice) EXPECT_EQ(MouseKeyCode(m.b, m.a, {}), m.code);
  EXPECT_EQ(MouseKeyCode(MouseButton::kLeft, MouseAction::kPress, {.ctrl = true}), 513u);
  // The low byte 0x41 is dropped and the 0x300 modifier bits are kept. The three true flags add
  // 4096, 16384 and 32768, and the false second flag leaves 8192 clear.
  EXPECT_EQ(KeyStateOf(0x341, true, false, true, true), 0x300u | 4096 | 16384 | 32768);

  // Alert slots holding 0 are empty. A match compares the key with its modifier bits, so 0x70 does
  // not match 0x170, and 0 never matches despite the zero slot.
  const std::uint32_t alerts[] = {0, 0x170, 1};
  EXPECT_TRUE(IsAlerted(0x170, alerts));
  EXPECT_TRUE(IsAlerted(0x8170, alerts));  // bits above the modifiers do not count
  EXPECT_TRUE(IsAlerted(1, alerts));
  EXPECT_FALSE(IsAlerted(0x70, alerts));
  EXPECT_FALSE(IsAlerted(0, alerts));  // empty slots alert nothing
}

}  // namespace
}  // namespace tsl::window
