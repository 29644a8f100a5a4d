// Twips and pixels at the pixel densities of plain and scaled screens: the one rounding rule, and
// that a stored window edge does not creep at any density.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/layout.h"
#include "settings/settings.h"

namespace quorvel {
namespace {

// 96 dpi; Xft.dpi 120, 144 and 192 or QT_SCALE_FACTOR 1.25, 1.5 and 2; both at once (3); and
// ratios whose twips per pixel have no short fraction.
constexpr double kDensities[] = {96, 120, 144, 192, 288, 96 * 1.1, 96 * 1.75};

TEST(Twips, ToPixelsRoundsHalfAwayFromZero) {
  struct Case {
    double twips;
    double pixels_per_inch;
    int pixels;
  };
  const Case cases[] = {
      {3000, 192, 400},  // Left=3000 at scale 2: 400 device pixels from the screen's edge
      {1500, 96, 100},    {1500, 144, 150},
      {-1500, 144, -150}, {4455, 144, 446},  // 445.5: the client width at 1.5
      {4455, 120, 371},                      // 371.25
      {3.75, 192, 1},     {-3.75, 192, -1},  // exactly half a device pixel at 2
      {3.74, 192, 0},     {-3.74, 192, 0},
      {1507, 192, 201},   {0, 288, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.pixels_per_inch), c.pixels)
        << c.twips << " twips at " << c.pixels_per_inch;
  }
  EXPECT_DOUBLE_EQ(PixelsToTwips(400, 192), 3000);
  EXPECT_DOUBLE_EQ(PixelsToTwips(-201, 192), -1507.5);
  EXPECT_DOUBLE_EQ(PixelsToTwips(151, 144), 1510);
}

// A place is converted edge by edge: the day number at 120 dpi is 28 pixels wide (from 2.5 to
// 31.25), not the 29 its width alone would round to, and two places that meet in twips meet in
// pixels at every density.
TEST(Twips, APlaceKeepsItsEdges) {
  struct Case {
    Rect place;
    double pixels_per_inch;
    PixelRect pixels;
  };
  const Case cases[] = {
      {{30, 180, 345, 255}, 120, {3, 15, 28, 21}},    // outputd, reaching into Frame1's margin
      {{30, 180, 345, 255}, 96, {2, 12, 23, 17}},     // whole pixels: nothing to round
      {{60, -60, 4335, 495}, 144, {6, -6, 434, 50}},  // Frame1 at 1.5: edges 6 and 439.5
      {{-7, -7, 14, 14}, 192, {-1, -1, 2, 2}},        // half a pixel each way rounds outwards
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectToPixels(c.place, c.pixels_per_inch), c.pixels)
        << c.place.left << "," << c.place.top << " " << c.place.width << "x" << c.place.height
        << " at " << c.pixels_per_inch;
  }
  for (const double density : kDensities) {
    for (int left = -100; left <= 100; ++left) {
      const PixelRect a = RectToPixels({left, left, 317, 211}, density);
      const PixelRect b = RectToPixels({left + 317, left + 211, 29, 31}, density);
      ASSERT_EQ(a.left + a.width, b.left) << left << " at " << density;
      ASSERT_EQ(a.top + a.height, b.top) << left << " at " << density;
    }
  }
}

// A stored edge is placed in device pixels, read back from them and stored again as a number
// text at each start and Exit: the first may move it by half a device pixel at most, the later
// ones not at all, or the window creeps across the screen start by start.
TEST(Twips, AStoredEdgeMovesAtMostHalfAPixelOnceThenStays) {
  const auto start_and_exit = [](float stored, double density) {
    const int placed = TwipsToPixels(stored, density);
    const auto read = static_cast<float>(PixelsToTwips(placed, density));
    return ParseNumberText(FormatNumberText(read, "."), ".").value_or(NAN);
  };
  for (const double density : kDensities) {
    const double half_pixel = kTwipsPerInch / density / 2;
    for (float stored = -40000; stored <= 40000; stored += 0.25f) {
      const float first = start_and_exit(stored, density);
      ASSERT_LE(std::fabs(first - stored), half_pixel + 1e-3) << stored << " at " << density;
      ASSERT_EQ(start_and_exit(first, density), first) << stored << " at " << density;
    }
  }
}

}  // namespace
}  // namespace quorvel
