// Tests of the portable parts of a window's scroll bars, layout direction, palette and
// drop identifiers.
#include "runtime/window/drop_ids.h"
#include "runtime/window/palette_model.h"
#include "runtime/window/tests/test_bytes.h"
#include "runtime/window/window_scroll.h"
#include "runtime/window/window_style.h"

#include <gtest/gtest.h>

#include <climits>

namespace tsl::window {
namespace {

// thumb is the position handed to the thumb requests; the other cases pass 0.
struct ScrollCase {
  const char* name;
  ScrollAxis axis;
  ScrollRequest request;
  int thumb;
  int expected;
};

// Content 1000 px in a 300 px view: positions 0..700.
constexpr ScrollAxis At(int position, int line = 13) { return {1000, 300, position, line}; }

// With content 1000 and view 300 the largest position is 700, and results past either end clamp:
// 695 plus a line of 13 is 708, kept at 700, and page up from 250 gives -50, kept at 0. A line of
// 0 still moves by 1, a view of 0 pages by one line, and content shorter than the view allows only
// 0. In the INT_MAX row, a page down from INT_MAX - 400 lands on the maximum INT_MAX - 300 without
// wrapping.
const ScrollCase kScrollCases[] = {
    {"line down", At(0), ScrollRequest::kLineDown, 0, 13},
    {"line up from a line", At(13), ScrollRequest::kLineUp, 0, 0},
    {"line up at the top stays", At(0), ScrollRequest::kLineUp, 0, 0},
    {"line down at the end stays", At(700), ScrollRequest::kLineDown, 0, 700},
    {"line down near the end stops at it", At(695), ScrollRequest::kLineDown, 0, 700},
    {"page down is the view", At(0), ScrollRequest::kPageDown, 0, 300},
    {"page up from 250 stops at 0", At(250), ScrollRequest::kPageUp, 0, 0},
    {"page down near the end", At(600), ScrollRequest::kPageDown, 0, 700},
    {"thumb track", At(0), ScrollRequest::kThumbTrack, 420, 420},
    {"thumb position beyond the end", At(0), ScrollRequest::kThumbPosition, 9999, 700},
    {"negative thumb", At(100), ScrollRequest::kThumbPosition, -5, 0},
    {"top", At(333), ScrollRequest::kTop, 0, 0},
    {"bottom", At(0), ScrollRequest::kBottom, 0, 700},
    {"end of scrolling keeps the place", At(123), ScrollRequest::kEndScroll, 0, 123},
    {"a line of 0 still moves", At(0, 0), ScrollRequest::kLineDown, 0, 1},
    {"content that fits never moves", {200, 300, 0, 13}, ScrollRequest::kPageDown, 0, 0},
    {"a stale position beyond a shrunk extent comes back", {400, 300, 350, 13},
     ScrollRequest::kEndScroll, 0, 100},
    {"a page from far out does not wrap", {INT_MAX, 300, INT_MAX - 400, 13},
     ScrollRequest::kPageDown, 0, INT_MAX - 300},
    {"a view of 0 pages by a line", {1000, 0, 0, 13}, ScrollRequest::kPageDown, 0, 13},
};

TEST(WindowScroll, RequestsMoveTheViewWithinTheContent) {
  for (const ScrollCase& c : kScrollCases)
    EXPECT_EQ(NextScrollPosition(c.axis, c.request, c.thumb), c.expected) << c.name;
  // Content of 100 in a view of 300 gives 0, not a negative maximum.
  EXPECT_EQ(MaxScrollPosition({100, 300, 0, 1}), 0);
  // 701 is one past the maximum of 700.
  EXPECT_EQ(ClampScrollPosition(At(0), 701), 700);
}

TEST(WindowStyle, ScrollBarsAndLayoutDirectionOfAWindow) {
  // Attributes 0x3 give both bars and 0x2 only the vertical one, so 0x1 is the horizontal bar;
  // 0x10 adds nothing to the extended style.
  NativeWindowStyleInput in{{0x1000, false, false, false, false}, true, false, false};
  in.attributes = 0x3 | 0x10;  // both bars, centred
  NativeWindowStyle s = ComputeNativeWindowStyle(in);
  EXPECT_EQ(s.style & (ws::kHScroll | ws::kVScroll), ws::kHScroll | ws::kVScroll);
  EXPECT_EQ(s.ex_style, 0u);
  in.attributes = 0x2;
  // Right to left shows only as kExLayoutRtl in the extended style.
  in.right_to_left = true;
  s = ComputeNativeWindowStyle(in);
  EXPECT_EQ(s.style & (ws::kHScroll | ws::kVScroll), ws::kVScroll);
  EXPECT_EQ(s.ex_style, ws::kExLayoutRtl);
}

// Layout 0 follows the inherited direction, 1 gives left to right even when right to left is
// inherited, and 2 and 3 give right to left without inheritance. With support false, both 0 and 2
// give false.
TEST(WindowStyle, LayoutByteResolution) {
  struct Case {
    std::uint8_t layout;
    bool inherited, support, expected;
  } cases[] = {
      {0, false, true, false}, {0, true, true, true},   {1, true, true, false},
      {2, false, true, true},  {3, false, true, true},  {2, true, false, false},
      {0, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveRightToLeft(c.layout, c.inherited, c.support), c.expected)
        << int(c.layout) << " inherited " << c.inherited << " support " << c.support;
}

// Enter returns an entry's index. A colour already there gets its existing index, and once every
// entry is used the answer is -1. Only the low 24 bits are compared, so 0xAB0000FF matches
// 0x0000FF.
TEST(PaletteModel, EntersColoursUntilFull) {
  PaletteModel p(3);
  EXPECT_EQ(p.Size(), 3);
  EXPECT_EQ(p.Enter(0x0000FF), 0);
  EXPECT_EQ(p.Enter(0x00FF00), 1);
  EXPECT_EQ(p.Enter(0x0000FF), 0) << "an entered colour keeps its entry";
  EXPECT_EQ(p.Enter(0xAB0000FF), 0) << "the high byte is not part of the colour";
  EXPECT_EQ(p.Enter(0xFF0000), 2);
  EXPECT_EQ(p.Enter(0x123456), -1) << "full";
  EXPECT_EQ(p.Used(), 3);
  // Shrinking to 2 keeps the first two colours; growing to 4 then leaves index 2 as the next free
  // one.
  p.Resize(2);
  EXPECT_EQ(p.Colours(), (std::vector<std::uint32_t>{0x0000FF, 0x00FF00}));
  p.Resize(4);
  EXPECT_EQ(p.Enter(0x123456), 2);

  // Sizes are clamped: 0 becomes 1, and anything above kMaxEntries becomes kMaxEntries.
  EXPECT_EQ(PaletteModel(0).Size(), 1);
  EXPECT_EQ(PaletteModel(100000).Size(), PaletteModel::kMaxEntries);
}

// Each 8-byte node holds a string offset followed by the next node's offset. The nodes are built
// from the tail so that each next offset is known when it is written, giving Files, then the empty
// string, then Colours, then 0.
TEST(DropIds, ListsAreReadBoundedAndRegisteredPerTarget) {
  testing::BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  const std::uint32_t a = b.String("Files");
  const std::uint32_t empty = b.String("");
  const std::uint32_t c = b.String("Colours");
  // Its next word stays 0 from Record, which ends the list.
  const std::uint32_t n3 = b.Record(0, 8);
  b.Put32(n3, c);
  const std::uint32_t n2 = b.Record(0, 8);
  b.Put32(n2, empty);
  b.Put32(n2 + 4, n3);
  const std::uint32_t n1 = b.Record(0, 8);
  b.Put32(n1, a);
  b.Put32(n1 + 4, n2);
  const std::uint32_t loop = b.Record(0, 8);  // a node that names itself as next
  b.Put32(loop, a);
  b.Put32(loop + 4, loop);
  // Offset 9 of the window record holds the list's first node.
  b.Put32(w + 9, n1);
  const auto d = Description::FromResource(b.Resource("M"));
  ASSERT_TRUE(d);
  const std::vector<std::string> ids = ReadDropIdList(*d, d->ULong(w + 9));
  // The empty string at n2 is left out of the result.
  EXPECT_EQ(ids, (std::vector<std::string>{"Files", "Colours"}));
  EXPECT_TRUE(ReadDropIdList(*d, 0).empty());
  // The self-linked node repeats until the kMaxDropIds bound stops the walk.
  EXPECT_EQ(ReadDropIdList(*d, loop).size(), kMaxDropIds);
  EXPECT_TRUE(ReadDropIdList(*d, 0xFFFFFFF0u).empty()) << "a node outside the buffer";

  // The registry is shared by the whole process, so counts are compared with the count taken
  // before.
  const std::size_t before = DropTargetCount();
  RegisterDropIds(0x1234, ids);
  // A second registration for the same handle appends to its list. The empty list for 0x5678 adds
  // no target, hence before + 1.
  RegisterDropIds(0x1234, {"Second"});
  RegisterDropIds(0x5678, {});
  EXPECT_EQ(DropIdsOf(0x1234), (std::vector<std::string>{"Files", "Colours", "Second"}));
  EXPECT_TRUE(DropIdsOf(0x5678).empty());
  EXPECT_EQ(DropTargetCount(), before + 1);
  UnregisterDropIds(0x1234);
  EXPECT_TRUE(DropIdsOf(0x1234).empty());
  EXPECT_EQ(DropTargetCount(), before);
}

}  // namespace
}  // namespace tsl::window
