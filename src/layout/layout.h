// The words both windows' layout tables are written in: twips and their one conversion to pixels,
// places, fonts, colours and a window's frame. Standard C++ only; it includes no other room.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

inline constexpr int kTwipsPerInch = 1440;

// The one conversion between twips and whole pixels, at `pixels_per_inch` pixels per logical
// inch: a monitor's DPI on Windows; on Qt, the screen's logical DPI for Qt's own pixels, times the
// screen's device-pixel ratio for the device pixels that the window system reports and places.
// A half pixel rounds away from zero; every whole pixel comes back unchanged from its twips.
constexpr int TwipsToPixels(double twips, double pixels_per_inch) {
  const double pixels = twips * pixels_per_inch / kTwipsPerInch;
  return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}
constexpr double PixelsToTwips(int pixels, double pixels_per_inch) {
  return static_cast<double>(pixels) * kTwipsPerInch / pixels_per_inch;
}

// The farthest a window edge can stand from the screen's corner, in pixels either way: both the
// X protocol and Windows' messages carry a window's place in 16 bits.
inline constexpr int kMinEdgePixels = -32768;
inline constexpr int kMaxEdgePixels = 32767;

// A place relative to the client area of the container.
struct Rect {
  int left;
  int top;
  int width;
  int height;
};

// A place in whole pixels, as a window system takes it.
struct PixelRect {
  int left;
  int top;
  int width;
  int height;

  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The one rule for a place: each of its four edges converted by itself, so places that meet in
// twips meet in pixels, and a label ends where its twips say at any density.
constexpr PixelRect RectToPixels(const Rect& place, double pixels_per_inch) {
  const int left = TwipsToPixels(place.left, pixels_per_inch);
  const int top = TwipsToPixels(place.top, pixels_per_inch);
  return {left, top, TwipsToPixels(place.left + place.width, pixels_per_inch) - left,
          TwipsToPixels(place.top + place.height, pixels_per_inch) - top};
}

struct Font {
  std::string_view face;
  double points;
  int weight;  // 400 regular, 700 bold
  bool italic;
  bool underline;
  bool strikeout;
  int charset;
};

enum class Align { kLeft, kCentre, kRight };

// A colour as red in the lowest byte, then green, then blue.
using Colour = std::uint32_t;
constexpr int Red(Colour c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int Green(Colour c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int Blue(Colour c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

struct WindowSpec {
  std::string_view caption;
  int client_width;
  int client_height;
  int client_left;  // designed place of the client area's top-left corner on the screen
  int client_top;
  bool fixed_border;
  bool control_box;
  bool min_button;
  bool max_button;
  bool taskbar_button;
};

}  // namespace quorvel
