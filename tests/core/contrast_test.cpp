// The contrast of two colours, at the ends of the scale and for the readout's own colours.
#include <gtest/gtest.h>

#include "mainwindow/contrast.h"
#include "mainwindow/layout.h"

namespace quorvel {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    Colour a;
    Colour b;
    double ratio;
  };
  const Case cases[] = {
      {MakeColour(0, 0, 0), MakeColour(255, 255, 255), 21.0},
      {MakeColour(255, 255, 255), MakeColour(0, 0, 0), 21.0},  // either order
      {MakeColour(119, 119, 119), MakeColour(119, 119, 119), 1.0},
      {MakeColour(118, 118, 118), MakeColour(255, 255, 255), 4.54},  // the grey at the threshold
      {kNumberColour, MakeColour(50, 50, 50), 1.08},                 // a dark theme's window
      {kNumberColour, MakeColour(239, 239, 239), 10.37},             // the designed window
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
  }
  EXPECT_EQ(Blue(kNumberColour), 192);
  EXPECT_EQ(MakeColour(0, 0, 192), kNumberColour);
}

}  // namespace
}  // namespace quorvel
