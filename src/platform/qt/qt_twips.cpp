// Twips and Qt's pixels on the primary screen.
#include "platform/qt/qt_twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quorvel::qt {

QRect Twips::ToPixels(const Rect& r) const {
  const PixelRect place = RectToPixels(r, dpi);
  return {place.left, place.top, place.width, place.height};
}

int Twips::LogicalToDevice(int pixels) const {
  return static_cast<int>(std::lround(pixels * device_ratio));
}

// NOTE: Qt 6 on X11 turns Xft.dpi into a device-pixel ratio (Xft.dpi / 96, times QT_SCALE_FACTOR)
// and then reports a logical dpi of 96, or less where it rounds the ratio up; so the device
// pixels of an inch are the logical dpi times the ratio, never the logical dpi alone.
Twips Twips::OfPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  return Twips{dpi >= 1.0 ? static_cast<int>(std::lround(dpi)) : 96, ratio > 0.0 ? ratio : 1.0};
}

}  // namespace quorvel::qt
