// How readable one colour is on another: the contrast ratio of their relative luminances, 1:1
// for equal colours up to 21:1 for black on white, as accessibility guidelines measure it.
#pragma once

#include "layout/layout.h"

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

// The colour value of red, green and blue from 0 to 255.
constexpr Colour MakeColour(int red, int green, int blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
         static_cast<Colour>(blue) << 16;
}

}  // namespace quorvel
