// Image placement: modes and their properties, stretching, tiles, scrolling and angles.
#include "runtime/controls/image_placement.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

TEST(ImageMode, FromTheByteAndTheProperties) {
  EXPECT_EQ(ImageModeOf(0x00), ImageMode::kNormal);
  EXPECT_EQ(ImageModeOf(0x01), ImageMode::kCentred);
  EXPECT_EQ(ImageModeOf(0x06), ImageMode::kTiled);
  EXPECT_EQ(ImageModeOf(0x03), ImageMode::kNormal);
  // Tiled on, then Centered off: still tiled. Tiled off while centred: still centred.
  EXPECT_EQ(SetCentred(SetTiled(ImageMode::kNormal, true), false), ImageMode::kTiled);
  EXPECT_EQ(SetTiled(ImageMode::kCentred, false), ImageMode::kCentred);
  EXPECT_EQ(SetTiled(ImageMode::kTiled, false), ImageMode::kNormal);
  EXPECT_EQ(SetCentred(ImageMode::kTiled, true), ImageMode::kCentred);
}

TEST(ImagePlacement, ModesInsideTheClient) {
  const core::Rect client{0, 0, 100, 60};
  const Size pic{40, 20};
  EXPECT_EQ(PlaceImage(ImageMode::kNormal, pic, client, 0, 0, false),
            (std::vector<core::Rect>{{0, 0, 40, 20}}));
  // A scalable picture (a metafile) fills the client.
  EXPECT_EQ(PlaceImage(ImageMode::kNormal, pic, client, 0, 0, true),
            (std::vector<core::Rect>{client}));
  EXPECT_EQ(PlaceImage(ImageMode::kCentred, pic, client, 0, 0, false),
            (std::vector<core::Rect>{{30, 20, 70, 40}}));
  // Larger than the client: centred overhangs on both sides, the caller clips.
  EXPECT_EQ(PlaceImage(ImageMode::kCentred, {140, 80}, client, 0, 0, false),
            (std::vector<core::Rect>{{-20, -10, 120, 70}}));
  // Tiles cover the client, the last ones cut by it.
  const auto tiles = PlaceImage(ImageMode::kTiled, pic, client, 0, 0, false);
  ASSERT_EQ(tiles.size(), 9u);
  EXPECT_EQ(tiles.front(), (core::Rect{0, 0, 40, 20}));
  EXPECT_EQ(tiles.back(), (core::Rect{80, 40, 120, 60}));
  // Scrolled: the picture moves up and left by the origin.
  EXPECT_EQ(PlaceImage(ImageMode::kNormal, {300, 200}, client, 50, 30, false),
            (std::vector<core::Rect>{{-50, -30, 250, 170}}));
  // Nothing to draw.
  EXPECT_TRUE(PlaceImage(ImageMode::kNormal, {0, 20}, client, 0, 0, false).empty());
  EXPECT_TRUE(PlaceImage(ImageMode::kTiled, pic, {0, 0, 0, 0}, 0, 0, false).empty());
}

TEST(ImagePlacement, TilesOfADegeneratePictureAreBounded) {
  const auto tiles = PlaceImage(ImageMode::kTiled, {1, 1}, {0, 0, 4000, 4000}, 0, 0, false);
  EXPECT_LE(tiles.size(), 65536u);
}

TEST(ImagePlacement, StretchScrollAndAngle) {
  EXPECT_EQ(DrawnSize({40, 20}, 0, 0), (Size{40, 20}));
  EXPECT_EQ(DrawnSize({40, 20}, 80, -1), (Size{80, 20}));
  EXPECT_EQ(DrawnSize({40, 20}, 0, 10), (Size{40, 10}));

  EXPECT_EQ(ScrollRange(300, 100), 200);
  EXPECT_EQ(ScrollRange(80, 100), 0);
  EXPECT_EQ(ClampScroll(-5, 200), 0);
  EXPECT_EQ(ClampScroll(250, 200), 200);
  EXPECT_EQ(ClampScroll(120, 200), 120);
  EXPECT_EQ(ClampScroll(10, 0), 0);

  struct Case {
    std::int32_t in, out;
  };
  for (const Case& c : {Case{3700, 100}, Case{0, 0}, Case{3599, 3599}, Case{3600, 0},
                        Case{-100, 3500}, Case{-3700, 3500}, Case{-7200, 0}})
    EXPECT_EQ(NormaliseAngle(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tsl::controls
