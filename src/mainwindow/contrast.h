// How readable one colour is on another: the contrast ratio of their relative luminances, 1:1
// for equal colours up to 21:1 for black on white, as accessibility guidelines measure it.
#pragma once

#include "layout/layout.h"
#include "mainwindow/layout.h"

namespace quorvel {

// The least ratio at which text of the readout's size reads well.
inline constexpr double kReadableContrast = 4.5;

// Relative luminance of an sRGB colour given as red, green and blue from 0 to 255: 0 to 1.
double RelativeLuminance(int red, int green, int blue);

// The ratio of the lighter colour's luminance to the darker one's, each plus 0.05.
double ContrastRatio(double luminance_a, double luminance_b);

inline double ContrastRatio(Colour a, Colour b) {
  return ContrastRatio(RelativeLuminance(Red(a), Green(a), Blue(a)),
                       RelativeLuminance(Red(b), Green(b), Blue(b)));
}

// The colours the readout draws in: the window's background, the numbers and the words.
struct ReadoutColours {
  Colour window;
  Colour number;
  Colour word;
  bool follows_theme;  // false: the window keeps light colours of its own
};

// The light window the readout was designed on, and the words' colour on it.
inline constexpr Colour kDesignedWindowColour = 0x00EFEFEF;
inline constexpr Colour kDesignedWordColour = 0x00000000;

// The readout's colours under a theme of these window and text colours, which the About box's
// texts take too. The numbers keep their fixed colour; where it or the theme's own text is
// unreadable on the theme's window (a dark or high-contrast theme, or one whose text and window
// colours come out alike), the window keeps the designed light colours, and otherwise it follows
// the theme.
ReadoutColours ReadoutColoursFor(Colour theme_window, Colour theme_text);

// The colour value of red, green and blue from 0 to 255.
constexpr Colour MakeColour(int red, int green, int blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
         static_cast<Colour>(blue) << 16;
}

}  // namespace quorvel
