// The place a window stood at last, for a shutdown after the X server has gone, and whether the
// user has moved it where the window manager chooses every place.
#include "platform/qt/qt_window.h"

#include "platform/qt/x11_state.h"

namespace quorvel::qt {

void QtWindow::RememberPlace() {
  if (!widget_ || !widget_->isVisible() || x11::ConnectionLost()) return;
  // Where a window manager that places every window put it, once the moves that follow a map
  // (sway centres the window after it is mapped) have settled; moved from there: by the user.
  if (wm_ignores_place_) {
    if (!wm_placed_outer_)
      wm_placed_outer_ = OuterOrigin();
    else if (OuterOrigin() != *wm_placed_outer_)
      moved_by_user_ = true;
  }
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
