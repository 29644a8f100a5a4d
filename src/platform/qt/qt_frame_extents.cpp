// The frame extents of our windows, with the last frame seen kept for a window not yet framed.
#include "platform/qt/qt_frame_extents.h"

namespace quorvel::qt {

namespace {

// The frame a window manager puts around our windows, learnt from the last window it framed.
x11::FrameExtents known_extents;
bool extents_known = false;

}  // namespace

// NOTE: Qt's frameGeometry() on X11 measures the window manager's innermost parent window, not
// the whole frame (icewm: 5 pixels instead of a 24-pixel title bar), so the outer edges come from
// _NET_FRAME_EXTENTS here. A window not yet mapped may have none (KWin writes them only when it
// frames the window); the last frame seen stands in for it.
x11::FrameExtents Extents(const QWidget& widget) {
  x11::FrameExtents extents;
  if (x11::ReadFrameExtents(static_cast<std::uintptr_t>(widget.winId()), extents)) {
    known_extents = extents;
    extents_known = true;
    return extents;
  }
  return extents_known ? known_extents : extents;
}

}  // namespace quorvel::qt
