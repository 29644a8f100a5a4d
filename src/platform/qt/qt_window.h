// The Window operations on a Qt top-level widget.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/qt/qt_twips.h"
#include "platform/qt/x11_state.h"
#include "platform/qt/x11_watch.h"

namespace quorvel::qt {

// Calls `exposed` at every expose event of the window it filters.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(std::function<void()> exposed) : exposed_(std::move(exposed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> exposed_;
};

// Where a window not on screen is to stand, in device pixels: each edge the frame's outer one, or,
// on a window never framed where no edge was asked for, its client area's own (the designed
// place), since the frame the window manager will give it is not known yet.
struct AskedPlace {
  QPoint point;
  bool client_x = false;
  bool client_y = false;
  // The frame's outer corner, for a window manager whose frame is `m`.
  QPoint Outer(const x11::FrameExtents& m) const {
    return {client_x ? point.x() - m.left : point.x(), client_y ? point.y() - m.top : point.y()};
  }
};

// The Window operations on one top-level QWidget, which this object owns: it is deleted with it,
// or soon after Close().
class QtWindow : public Window {
 public:
  // The window has a taskbar button until SetTaskbarButton(false).
  QtWindow(std::unique_ptr<QWidget> widget, Twips twips);
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;
  ~QtWindow() override;

  WindowState State() const override;
  void SetState(WindowState state) override;
  void SetVisible(bool visible) override;
  float Top() const override;
  float Left() const override;
  void Move(std::optional<float> left, std::optional<float> top) override;
  bool PositionKnown() const override;
  float MaxEdgeTwips() const override;
  float OuterWidth() const override;
  float OuterHeight() const override;
  void SetTopmost(bool topmost) override;
  void SetTaskbarButton(bool shown) override;
  void Activate() override;
  void Close() override;
  // Runs `resize` and puts a shown window's client area back where it stood.
  void KeepingCorner(const std::function<void()>& resize);

  QWidget* widget() const { return widget_; }
  // True while hidden by Close(); the widget is deleted soon after.
  bool closed() const { return closed_; }

 private:
  void WriteStatesBeforeMap();
  void AllowedActionsChanged();
  // Puts a shown window's client area's top-left corner at `client`, in device pixels.
  void PlaceClient(QPoint client);
  // Asks for a window about to be mapped to stand at `place`.
  void PlaceBeforeMap(const AskedPlace& place);
  // Where the client area's top-left corner stands, in device pixels.
  QPoint ClientOrigin() const;
  // Where the frame's outer top-left corner stands, in device pixels.
  QPoint OuterOrigin() const;
  void AnswerTitleBarState(Qt::WindowState state);
  void KeepAskedPlace();
  void RememberPlace();

  QPointer<QWidget> widget_;
  Twips twips_;
  // The window manager will not minimise a window without a taskbar button (xfwm4), so this
  // window keeps its button there: being able to hide it in the tray comes first.
  bool wm_refuses_minimise_ = false;
  std::unique_ptr<x11::AllowedActionsWatch> allowed_actions_;
  bool closed_ = false;
  // While the window is not on screen: where it was asked to stand, or its frame's outer corner
  // stood when it was hidden. Qt's own record of it is only as exact as a logical pixel.
  std::optional<AskedPlace> offscreen_place_;
  // X11: where the window was asked to stand when it was last mapped, until the window manager has
  // placed it.
  std::optional<AskedPlace> asked_place_;
  bool framed_before_ = false;
  // X11: the window manager puts every window where it likes (Xwayland on weston and sway); the
  // place it gave at the last map, and whether the user has moved the window from there since.
  bool wm_ignores_place_ = false;
  std::optional<QPoint> wm_placed_outer_;
  bool moved_by_user_ = false;
  std::unique_ptr<ExposeWatch> first_expose_;  // X11: mapped at least once
  // X11: whether the window has been on screen since it was last shown, and whether the program
  // itself last asked for it minimised (State).
  bool on_screen_since_shown_ = false;
  bool minimise_asked_ = false;
  QMetaObject::Connection title_bar_states_;  // Wayland only
  bool answering_ = false;
  // X11: the outer place last seen, for a shutdown after the X server has gone.
  QTimer remember_place_;
  bool place_remembered_ = false;
  float remembered_top_ = 0;
  float remembered_left_ = 0;
};

}  // namespace quorvel::qt
