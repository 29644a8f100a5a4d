// The place a window stood at last, for a shutdown after the X server has gone.
#include "platform/qt/qt_window.h"

#include "platform/qt/x11_state.h"

namespace quorvel::qt {

void QtWindow::RememberPlace() {
  if (!widget_ || !widget_->isVisible() || x11::ConnectionLost()) return;
  remembered_top_ = Top();
  remembered_left_ = Left();
  place_remembered_ = true;
}

float QtWindow::Top() const {
  if (place_remembered_ && x11::ConnectionLost()) return remembered_top_;
  return widget_ ? twips_.FromDevicePixels(OuterOrigin().y()) : 0;
}

float QtWindow::Left() const {
  if (place_remembered_ && x11::ConnectionLost()) return remembered_left_;
  return widget_ ? twips_.FromDevicePixels(OuterOrigin().x()) : 0;
}

}  // namespace quorvel::qt
