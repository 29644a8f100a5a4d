// The frame a window manager puts around a window, from _NET_FRAME_EXTENTS.
#pragma once

#include <QWidget>

#include "platform/qt/x11_state.h"

namespace quorvel::qt {

// The widget's frame extents in device pixels: its own, or the last frame seen where it has none
// yet, or none at all.
x11::FrameExtents Extents(const QWidget& widget);

}  // namespace quorvel::qt
