// The contrast of two colours, and the readout's colours under a theme.
#include "mainwindow/contrast.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

double Linear(int channel) {
  // Clamping keeps an out-of-range channel from giving a luminance outside 0 to 1.
  const double c = std::clamp(channel, 0, 255) / 255.0;
  // Channels up to 10 (10/255 is about 0.039) take the straight segment, and 11 and above the
  // power curve.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(int red, int green, int blue) {
  return 0.2126 * Linear(red) + 0.7152 * Linear(green) + 0.0722 * Linear(blue);
}

double ContrastRatio(double luminance_a, double luminance_b) {
  // Sorting first makes the argument order irrelevant and the ratio at least 1.
  const double lighter = std::max(luminance_a, luminance_b);
  const double darker = std::min(luminance_a, luminance_b);
  return (lighter + 0.05) / (darker + 0.05);
}

ReadoutColours ReadoutColoursFor(Colour theme_window, Colour theme_text) {
  if (ContrastRatio(kNumberColour, theme_window) >= kReadableContrast &&
      ContrastRatio(theme_text, theme_window) >= kReadableContrast) {
    return {theme_window, kNumberColour, theme_text, true};
  }
  // Window and word colours are replaced together, so a theme's pale text never lands on the light
  // window.
  return {kDesignedWindowColour, kNumberColour, kDesignedWordColour, false};
}

}  // namespace quorvel
