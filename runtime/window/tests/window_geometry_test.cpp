// Tests of window placement: client size plus frame, parent origin, clamping, centring.
#include "runtime/window/window_geometry.h"

#include "runtime/window/description_layout.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

// Serves as both work area and reference: 1024 by 740 pixels.
constexpr Rect kWork{0, 0, 1024, 740};

// Every coordinate starts as kNotGiven. Dialog units on a 6 by 13 font at 96 dpi turn 200 by 100
// into 300 by 163 pixels, and the frame adds 8 across and 27 down, giving the 308 by 190 used
// below.
PlacementInput Base() {
  PlacementInput in{};
  in.x = in.y = in.width = in.height = kNotGiven;
  in.scale = MakeUnitScale(0, false, {6, 13}, {96, 96});
  in.frame = {4, 23, 4, 4};  // a sizing frame with a caption, as measured data
  in.work_area = kWork;
  in.reference = kWork;
  return in;
}

struct Case {
  const char* name;
  PlacementInput in;
  Placement expected;
};

template <class F>
PlacementInput Make(F f) {
  PlacementInput in = Base();
  f(in);
  return in;
}

// Too wide: 800 units is 1200 pixels plus 8, beyond 1024, so the width becomes 1024 and x becomes
// 0. Too tall: 600 units is 975 pixels plus 27 = 1002, so the height becomes 740 and y 0. Centring
// a window with a size gives (1024 - 308) / 2 = 358 and (740 - 190) / 2 = 275.
const Case kCases[] = {
    {"nothing given: the system chooses", Base(), {}},
    {"size only: client plus frame",
     Make([](PlacementInput& i) { i.width = 200, i.height = 100; }),
     {kUseDefault, kUseDefault, 308, 190}},
    {"status bar adds to the height",
     Make([](PlacementInput& i) { i.width = 200, i.height = 100, i.status_height = 20; }),
     {kUseDefault, kUseDefault, 308, 210}},
    {"position relative to the parent's window rectangle",
     Make([](PlacementInput& i) {
       // x 8 and y 16 become 12 and 26 pixels, which are added to the parent's 100 and 50 to give
       // 112 and 76.
       i.x = 8, i.y = 16, i.width = 200, i.height = 100;
       i.parent_origin = {100, 50, 600, 400};
     }),
     {112, 76, 308, 190}},
    {"too wide: reduced to the work area and moved to its edge",
     Make([](PlacementInput& i) { i.x = 40, i.y = 8, i.width = 800, i.height = 100; }),
     {0, 13, 1024, 190}},
    {"too tall, nothing else given",
     Make([](PlacementInput& i) { i.height = 600; }),
     {kUseDefault, 0, kUseDefault, 740}},
    {"CENTER with a size",
     Make([](PlacementInput& i) { i.center = true, i.width = 200, i.height = 100; }),
     {358, 275, 308, 190}},
    {"CENTER without a size: half the reference",
     Make([](PlacementInput& i) { i.center = true; }),
     {256, 185, 512, 370}},
    {"CENTER keeps an explicit x",
     Make([](PlacementInput& i) { i.center = true, i.x = 4, i.width = 200, i.height = 100; }),
     {6, 275, 308, 190}},
    {"CENTER keeps an explicit y",
     Make([](PlacementInput& i) { i.center = true, i.y = 8, i.width = 200, i.height = 100; }),
     {358, 13, 308, 190}},
    {"CENTER on an owner partly off the work area stays inside it",
     Make([](PlacementInput& i) {
       i.center = true, i.width = 200, i.height = 100;
       // Centring on this rectangle would give a negative x and y, and both are raised to the work
       // area's 0.
       i.reference = {-300, -200, 100, 100};
     }),
     {0, 0, 308, 190}},
    {"CENTER of an MDI child larger than its client: not below 0",
     Make([](PlacementInput& i) {
       i.center = i.mdi_child = true, i.width = 200, i.height = 100;
       i.work_area = {0, 0, 2000, 2000};
       i.reference = {0, 0, 200, 100};
     }),
     {0, 0, 308, 190}},
    {"CENTER of an MDI child within its client",
     Make([](PlacementInput& i) {
       // 100 by 50 units are 150 by 81 pixels, or 158 by 108 with the frame, centred at (800 -
       // 158) / 2 = 321 and (600 - 108) / 2 = 246.
       i.center = i.mdi_child = true, i.width = 100, i.height = 50;
       i.work_area = {0, 0, 800, 600};
       i.reference = {0, 0, 800, 600};
     }),
     {321, 246, 158, 108}},
};

// Each field is checked on its own, so a failure names both the field and the case.
TEST(Placement, Table) {
  for (const Case& c : kCases) {
    const Placement p = ComputePlacement(c.in);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
    EXPECT_EQ(p.width, c.expected.width) << c.name;
    EXPECT_EQ(p.height, c.expected.height) << c.name;
  }
}

}  // namespace
}  // namespace tsl::window
