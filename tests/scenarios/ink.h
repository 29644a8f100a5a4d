// Where the readout's blue number colour lies in a picture, for the backends' tests that compare
// what a label shows with the same text drawn with room to spare.
#pragma once

#include <cstdint>

namespace quorvel::scenarios {

// The first and last columns that hold the number colour's ink; none: left stays -1. `core` is
// the ink's purest pixel (0xRRGGBB), where blue stands farthest above red and green: the colour
// the digits are drawn in, away from their anti-aliased edges.
struct Ink {
  int left = -1;
  int right = -1;
  std::uint32_t core = 0;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};

// Scans the columns from `left` up to `right` and the rows from `top` up to `bottom` (both ends
// excluded); `rgb_at(x, y)` gives a pixel as 0xRRGGBB. A pixel is ink where blue stands well
// above red and green, whatever the anti-aliasing.
template <typename RgbAt>
Ink NumberInk(int left, int top, int right, int bottom, RgbAt rgb_at) {
  Ink ink;
  int purest = 0;
  for (int x = left; x < right; ++x) {
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t pixel = rgb_at(x, y);
      const int red = static_cast<int>(pixel >> 16 & 0xFF);
      const int green = static_cast<int>(pixel >> 8 & 0xFF);
      const int blue = static_cast<int>(pixel & 0xFF);
      if (blue > red + 60 && blue > green + 60) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        const int purity = blue - (red > green ? red : green);
        if (purity > purest) purest = purity, ink.core = pixel;
      }
    }
  }
  return ink;
}

}  // namespace quorvel::scenarios
