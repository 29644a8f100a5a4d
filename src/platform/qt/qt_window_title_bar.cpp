// The answers to the states that Qt's own title bar asks for on Wayland.
#include "platform/qt/qt_window.h"

#include <QWindow>

namespace quorvel::qt {

// NOTE: on Wayland Qt draws the title bar itself, with maximise and minimise buttons whatever the
// window's flags say, and they ask the compositor directly. A maximised window must take the size
// the compositor gives, which a fixed-size window cannot (the compositor then ends the connection,
// and with it the program), and a minimised one is never handed back to the program. So a state
// the window does not offer is taken back, and a minimise is put to the program's own rule (hide
// to the tray); a window that rule keeps shown is mapped anew, the one way Wayland gives to bring
// it back. Taking a state back from a mapped window sends the compositor nothing, so the window is
// mapped anew for a maximise too, before the compositor answers: the new surface was never
// maximised. The compositor chooses where a new surface goes, so the window may move.
void QtWindow::AnswerTitleBarState(Qt::WindowState state) {
  if (answering_ || closed_ || !widget_) return;
  if (state != Qt::WindowMaximized && state != Qt::WindowMinimized) return;
  answering_ = true;
  if (state == Qt::WindowMinimized && widget_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
    widget_->setWindowState(widget_->windowState() | Qt::WindowMinimized);
  if (widget_->isVisible()) {
    constexpr Qt::WindowStates kTakenBack = Qt::WindowMinimized | Qt::WindowMaximized;
    widget_->setWindowState(widget_->windowState() & ~kTakenBack);
    QWindow* window = widget_->windowHandle();
    window->setWindowStates(window->windowStates() & ~kTakenBack);
    widget_->hide();
    widget_->show();
  }
  answering_ = false;
}

}  // namespace quorvel::qt
