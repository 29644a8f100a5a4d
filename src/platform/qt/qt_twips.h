// Twips and Qt's pixels on one screen: the one conversion for the Qt backend's windows.
#pragma once

#include <QRect>

#include "layout/layout.h"

namespace quorvel::qt {

// Twips to pixels and back on one screen. Widgets are laid out in Qt's logical pixels; every
// window edge, frame extent and size that the window system reports or is told is in its device
// pixels, `device_ratio` of them to a logical pixel, and never mixed with logical ones.
struct Twips {
  int dpi = 96;  // Qt's logical pixels per logical inch
  double device_ratio = 1.0;
  int ToPixels(double twips) const { return TwipsToPixels(twips, dpi); }
  // A control's place from a layout table, in Qt's logical pixels.
  QRect ToPixels(const Rect& place) const;
  float FromPixels(int pixels) const { return static_cast<float>(PixelsToTwips(pixels, dpi)); }
  double DevicePixelsPerInch() const { return dpi * device_ratio; }
  int ToDevicePixels(double twips) const { return TwipsToPixels(twips, DevicePixelsPerInch()); }
  float FromDevicePixels(int pixels) const {
    return static_cast<float>(PixelsToTwips(pixels, DevicePixelsPerInch()));
  }
  // A length Qt gives only in logical pixels (a widget's or the screen's size), in device pixels
  // the way Qt itself scales it.
  int LogicalToDevice(int pixels) const;
  static Twips OfPrimaryScreen();
};

}  // namespace quorvel::qt
