// The Window operations on Qt top-level widgets: made, shown, hidden, minimised, raised, closed,
// and their EWMH states.
#include "platform/qt/qt_window.h"

#include <QWindow>

#include "platform/qt/qt_wayland.h"
#include "platform/qt/x11_state.h"

namespace quorvel::qt {

bool ExposeWatch::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Expose) exposed_();
  return false;
}

QtWindow::QtWindow(std::unique_ptr<QWidget> widget, Twips twips)
    : widget_(widget.release()), twips_(twips) {
  if (OnWayland()) PrepareWayland();
  // The native window exists from here on, so its states can be set before it is first mapped.
  widget_->winId();
  // Asked of the X server a moment after the window is shown or moved, so a drag costs one look,
  // not one for every step. Elsewhere there is no server to ask and the timer never runs: a
  // started QTimer without an interval would wake the event loop at every turn.
  remember_place_.setSingleShot(true);
  remember_place_.setInterval(300);
  if (x11::Available()) {
    QObject::connect(&remember_place_, &QTimer::timeout, [this] { RememberPlace(); });
    first_expose_ = std::make_unique<ExposeWatch>([this] {
      if (widget_ && widget_->windowHandle()->isExposed()) on_screen_since_shown_ = true;
      KeepAskedPlace();
    });
    widget_->windowHandle()->installEventFilter(first_expose_.get());
    const auto start = qOverload<>(&QTimer::start);
    QObject::connect(widget_->windowHandle(), &QWindow::xChanged, &remember_place_, start);
    QObject::connect(widget_->windowHandle(), &QWindow::yChanged, &remember_place_, start);
    // A window waiting for its frame to be told (KeepAskedPlace) is framed by a move of its own.
    const auto framed = [this] {
      if (asked_place_) KeepAskedPlace();
    };
    QObject::connect(widget_->windowHandle(), &QWindow::xChanged, widget_, framed);
    QObject::connect(widget_->windowHandle(), &QWindow::yChanged, widget_, framed);
  }
  if (OnWayland()) {
    title_bar_states_ =
        QObject::connect(widget_->windowHandle(), &QWindow::windowStateChanged, widget_,
                         [this](Qt::WindowState s) { AnswerTitleBarState(s); });
  }
}

// NOTE: xfwm4 gives a window without a taskbar button no minimise button, menu entry or key,
// and says so by leaving _NET_WM_ACTION_MINIMIZE out of its allowed actions; there the window
// asks for no skip-taskbar state, so the user can still hide it in the tray by minimising.
void QtWindow::AllowedActionsChanged() {
  if (!widget_ || wm_refuses_minimise_) return;
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  if (!x11::HasState(id, x11::kSkipTaskbar) || x11::MinimiseAllowed(id) != x11::Allowed::kNo)
    return;
  wm_refuses_minimise_ = true;
  x11::SetState(id, x11::kSkipTaskbar, false, widget_->isVisible());
}

QtWindow::~QtWindow() {
  QObject::disconnect(title_bar_states_);
  // Never reached from inside the widget's own handlers, so the widget can go at once (a closed
  // one still waiting for its deferred delete too); its events must not reach handlers that are
  // gone.
  delete widget_.data();
}

WindowState QtWindow::State() const {
  if (!widget_ || !widget_->isMinimized()) return WindowState::kNormal;
  // NOTE: mutter 48 keeps a newly mapped window back, marked iconic in its WM_STATE, until the
  // separate program that draws its frames has made one, and Qt reads that mark as minimised.
  // Nobody minimises a window that has not been on screen since it was shown, so until then the
  // mark counts only where the program asked for it.
  if (x11::Available() && !on_screen_since_shown_ && !minimise_asked_) return WindowState::kNormal;
  return WindowState::kMinimised;
}

void QtWindow::SetState(WindowState state) {
  if (!widget_) return;
  minimise_asked_ = state == WindowState::kMinimised;
  // NOTE: a Wayland compositor minimises a window (KWin's task bar, its title bar) without telling
  // the program, which still counts it as shown and normal; the one way to bring it back that
  // every compositor honours is a new map of the window.
  if (OnWayland() && state == WindowState::kNormal && !closed_) {
    widget_->hide();
    widget_->show();
    return;
  }
  const Qt::WindowStates states = widget_->windowState();
  widget_->setWindowState(state == WindowState::kMinimised ? states | Qt::WindowMinimized
                                                           : states & ~Qt::WindowMinimized);
}

void QtWindow::SetVisible(bool visible) {
  if (!widget_ || closed_ || visible == widget_->isVisible()) return;
  if (!visible) {
    offscreen_place_ = AskedPlace{OuterOrigin()};
    widget_->hide();
    return;
  }
  WriteStatesBeforeMap();
  // Shown in the normal state: a window hidden as minimised still has Qt's minimised state.
  const Qt::WindowStates states = widget_->windowState();
  if (states.testFlag(Qt::WindowMinimized)) widget_->setWindowState(states & ~Qt::WindowMinimized);
  const std::optional<AskedPlace> place = offscreen_place_;
  offscreen_place_.reset();
  if (place && x11::Available()) PlaceBeforeMap(*place);
  on_screen_since_shown_ = false;
  widget_->show();
  if (x11::Available()) {
    framed_before_ = true;
    asked_place_ = place;
    wm_placed_outer_.reset();
    moved_by_user_ = false;
    remember_place_.start();
  }
}

void QtWindow::WriteStatesBeforeMap() {
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  // NOTE: the window manager drops _NET_WM_STATE when a window is withdrawn, so the states are
  // written again before every map (the handlers tell the taskbar button's just before); Qt merges
  // its own into what it finds there.
  // NOTE: icewm never lets go of an above state that a window brought with it when mapped, so that
  // state is asked for once the window is mapped, as a change the window manager can undo.
  x11::SetState(id, x11::kAbove, false, false);
  x11::SetState(id, x11::kHidden, false, false);
}

void QtWindow::SetTopmost(bool topmost) {
  if (!widget_) return;
  // NOTE: not Qt::WindowStaysOnTopHint: changing window flags re-creates the native window and
  // shows a hidden one again.
  x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kAbove, topmost,
                widget_->isVisible());
}

void QtWindow::SetTaskbarButton(bool shown) {
  if (!widget_) return;
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  if (!shown && !allowed_actions_ && x11::Available()) {
    allowed_actions_ =
        std::make_unique<x11::AllowedActionsWatch>(id, [this] { AllowedActionsChanged(); });
  }
  // NOTE: xfwm4 writes a window's allowed actions only when it maps it, so a window already on
  // screen when its taskbar button goes (a panel started after the program) would lose its
  // minimise button with nothing said; there xfwm4 is known by its name.
  if (!shown && !wm_refuses_minimise_ && widget_->isVisible() && x11::Available() &&
      x11::WindowManagerNamed("Xfwm4")) {
    wm_refuses_minimise_ = true;
  }
  x11::SetState(id, x11::kSkipTaskbar, !shown && !wm_refuses_minimise_, widget_->isVisible());
}

void QtWindow::Activate() {
  if (!widget_ || closed_) return;
  widget_->raise();
  widget_->activateWindow();
}

void QtWindow::Close() {
  if (!widget_ || closed_) return;
  closed_ = true;
  widget_->hide();
  // The close usually comes from inside one of the widget's own event handlers.
  widget_->deleteLater();
}

}  // namespace quorvel::qt
