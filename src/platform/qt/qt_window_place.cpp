// Where a Qt top-level window stands and is put, in the X server's device pixels, and its outer
// size.
#include "platform/qt/qt_window.h"

#include <QWindow>
#include <cmath>

#include "platform/qt/qt_frame_extents.h"
#include "platform/qt/qt_wayland.h"
#include "platform/qt/x11_state.h"

namespace quorvel::qt {

// NOTE: under icewm Qt's idea of a framed window's position can be off by the title bar's height,
// so a shown window's place is asked of the X server.
QPoint QtWindow::ClientOrigin() const {
  int x = 0;
  int y = 0;
  if (widget_->isVisible() && x11::ReadClientOrigin(widget_->winId(), x, y)) return {x, y};
  const x11::FrameExtents m = Extents(*widget_);
  if (offscreen_place_) return offscreen_place_->Outer(m) + QPoint(m.left, m.top);
  const QPoint logical = widget_->geometry().topLeft();
  return {twips_.LogicalToDevice(logical.x()), twips_.LogicalToDevice(logical.y())};
}

QPoint QtWindow::OuterOrigin() const {
  const x11::FrameExtents m = Extents(*widget_);
  if (!widget_->isVisible() && offscreen_place_) return offscreen_place_->Outer(m);
  return ClientOrigin() - QPoint(m.left, m.top);
}

// NOTE: the frame a window manager will put around a window is not known before it first frames
// it, and KWin never tells it for a window not yet mapped. So a window never framed asks for its
// frame's outer corner (ICCCM's north-west window gravity, which Qt writes into the size hints for
// a frame position), and the window manager puts the frame there, whatever its size. A window
// framed before knows its frame, and Qt, which then knows it too, places its client area.
// A window never framed that keeps its designed place on one edge asks for the corner the last
// frame seen (or none) gives, and is put right once framed (KeepAskedPlace).
void QtWindow::PlaceBeforeMap(const AskedPlace& place) {
  const auto logical = [this](QPoint device) {
    return QPoint(static_cast<int>(std::lround(device.x() / twips_.device_ratio)),
                  static_cast<int>(std::lround(device.y() / twips_.device_ratio)));
  };
  const x11::FrameExtents m = Extents(*widget_);
  const QPoint outer = place.Outer(m);
  if (framed_before_) {
    widget_->setGeometry(QRect(logical(outer + QPoint(m.left, m.top)), widget_->size()));
    return;
  }
  // Qt's own record first, so that showing the widget sends no other place.
  widget_->setGeometry(QRect(logical(outer), widget_->size()));
  widget_->windowHandle()->setFramePosition(logical(outer));
}

// NOTE: a window manager may put a new window elsewhere than it was asked: Qt's grid of logical
// pixels at a device-pixel ratio above 1 passes over most device pixels, and xfwm4, KWin and
// marco pull a window that would stand partly off the screen onto it. xfwm4 then still lets the
// program move it there, while icewm, which keeps a new window where it asks, pulls a window
// moved after its map onto the screen. So the window is moved once it is mapped only where it
// does not stand where it was asked to.
// A window that keeps its client area's designed place on one edge is looked at once the window
// manager has told its frame: KWin draws it first, and frames and places it only after.
void QtWindow::KeepAskedPlace() {
  // Looked at when the mapped window is first drawn: the window manager has framed and placed it
  // by then, and nobody has moved it yet.
  if (!asked_place_ || !widget_ || !widget_->isVisible() || x11::ConnectionLost()) {
    asked_place_.reset();
    return;
  }
  x11::FrameExtents m;
  if (!x11::ReadFrameExtents(static_cast<std::uintptr_t>(widget_->winId()), m)) {
    if (asked_place_->client_x || asked_place_->client_y) return;  // once framed
    m = Extents(*widget_);
  }
  const AskedPlace asked = *asked_place_;
  asked_place_.reset();
  const QPoint outer = asked.Outer(m);
  if (OuterOrigin() == outer) return;
  x11::MoveWindow(static_cast<std::uintptr_t>(widget_->winId()), outer.x(), outer.y(), m);
}

void QtWindow::PlaceClient(QPoint client) {
  // The client's own place, so the window manager puts it exactly there.
  const QPoint logical(static_cast<int>(std::lround(client.x() / twips_.device_ratio)),
                       static_cast<int>(std::lround(client.y() / twips_.device_ratio)));
  widget_->setGeometry(QRect(logical, widget_->size()));
  // NOTE: Qt places a window only on its grid of logical pixels, which at a device-pixel ratio
  // above 1 passes over most device pixels, so the exact place is asked of the X server as well.
  const x11::FrameExtents m = Extents(*widget_);
  x11::MoveWindow(static_cast<std::uintptr_t>(widget_->winId()), client.x() - m.left,
                  client.y() - m.top, m);
}

void QtWindow::KeepingCorner(const std::function<void()>& resize) {
  if (!widget_ || !widget_->isVisible()) return resize();
  const QPoint origin = ClientOrigin();
  resize();
  // NOTE: under icewm Qt's idea of a framed window's place can be a title bar off, and a resize
  // sends that place along; a shown window is put back where the X server said it stood. A window
  // not on screen keeps the corner it is to be shown at.
  PlaceClient(origin);
}

bool QtWindow::PositionKnown() const {
  // A native Wayland session neither tells a client where its window stands nor lets it choose.
  return !OnWayland();
}

// NOTE: the X protocol carries a window's place in 16 bits; MoveWindow holds a farther one at the
// end, so a stored edge beyond it would only put the window somewhere else.
float QtWindow::MaxEdgeTwips() const {
  return twips_.FromDevicePixels(kMaxEdgePixels);
}

float QtWindow::OuterWidth() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromDevicePixels(twips_.LogicalToDevice(widget_->width()) + m.left + m.right);
}

float QtWindow::OuterHeight() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromDevicePixels(twips_.LogicalToDevice(widget_->height()) + m.top + m.bottom);
}

void QtWindow::Move(std::optional<float> left, std::optional<float> top) {
  if (!widget_) return;
  if (widget_->isVisible()) {
    QPoint outer = OuterOrigin();
    if (left) outer.setX(twips_.ToDevicePixels(*left));
    if (top) outer.setY(twips_.ToDevicePixels(*top));
    const x11::FrameExtents m = Extents(*widget_);
    PlaceClient(outer + QPoint(m.left, m.top));
    return;
  }
  // Placed when it is shown. A window never framed keeps its client area's designed place on an
  // edge not given; one framed before keeps its frame's.
  AskedPlace place = offscreen_place_ ? *offscreen_place_
                     : framed_before_ ? AskedPlace{OuterOrigin()}
                                      : AskedPlace{ClientOrigin(), true, true};
  if (left) {
    place.point.setX(twips_.ToDevicePixels(*left));
    place.client_x = false;
  }
  if (top) {
    place.point.setY(twips_.ToDevicePixels(*top));
    place.client_y = false;
  }
  offscreen_place_ = place;
  // Asks the window manager for the frame it will give (KWin does not answer before the map), so
  // the ask at the map is already exact where it answers in time.
  if (!framed_before_ && x11::Available()) Extents(*widget_);
}

}  // namespace quorvel::qt
