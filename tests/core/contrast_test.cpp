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

TEST(Contrast, ReadoutColoursUnderThemes) {
  struct Case {
    const char* name;
    Colour theme_window;
    Colour theme_text;
    bool follows;
  };
  const Case cases[] = {
      {"designed light", MakeColour(239, 239, 239), MakeColour(0, 0, 0), true},
      {"beige light", MakeColour(246, 240, 222), MakeColour(20, 20, 20), true},
      {"white, high contrast", MakeColour(255, 255, 255), MakeColour(0, 0, 0), true},
      {"grey just readable, 4.51:1", MakeColour(159, 159, 159), MakeColour(0, 0, 0), true},
      {"grey just unreadable, 4.45:1", MakeColour(158, 158, 158), MakeColour(0, 0, 0), false},
      {"dark", MakeColour(50, 50, 50), MakeColour(220, 220, 220), false},
      {"black, high contrast", MakeColour(0, 0, 0), MakeColour(255, 255, 255), false},
      // A light window whose own text is nearly as light: the numbers would read, the words not.
      {"light text on light, 1.10:1", MakeColour(240, 240, 240), MakeColour(230, 230, 230), false},
      {"grey text just unreadable, 4.48:1", MakeColour(255, 255, 255), MakeColour(119, 119, 119),
       false},
  };
  for (const Case& c : cases) {
    const ReadoutColours colours = ReadoutColoursFor(c.theme_window, c.theme_text);
    EXPECT_EQ(colours.follows_theme, c.follows) << c.name;
    EXPECT_EQ(colours.number, kNumberColour) << c.name;
    if (c.follows) {
      EXPECT_EQ(colours.window, c.theme_window) << c.name;
      EXPECT_EQ(colours.word, c.theme_text) << c.name;
    } else {
      EXPECT_EQ(colours.window, kDesignedWindowColour) << c.name;
      EXPECT_EQ(colours.word, kDesignedWordColour) << c.name;
    }
    // Whatever the theme, the numbers and the words read well on the window they get.
    EXPECT_GE(ContrastRatio(colours.number, colours.window), kReadableContrast) << c.name;
    EXPECT_GE(ContrastRatio(colours.word, colours.window), kReadableContrast) << c.name;
  }
}

}  // namespace
}  // namespace quorvel
