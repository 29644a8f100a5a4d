// frmQuorvel's colours under the desktop's theme.
#include "platform/qt/qt_readout_widget.h"

#include <QGuiApplication>
#include <QPalette>

#include "mainwindow/contrast.h"

namespace quorvel::qt {

namespace {

// The light palette a dark theme's window gets: the colours the readout was designed on.
QPalette ReadoutPalette() {
  return QPalette(QColor(239, 239, 239));
}

}  // namespace

void QuorvelWidget::FollowTheme() {
  // The numbers keep their fixed colour, which a dark theme's window colour leaves unreadable;
  // the window then keeps a light palette of its own (its labels, opaque or not, take their
  // background from it), and otherwise follows the theme.
  const QColor theme = QGuiApplication::palette().color(QPalette::Window);
  const Colour background = MakeColour(theme.red(), theme.green(), theme.blue());
  if (ContrastRatio(kNumberColour, background) >= kReadableContrast) {
    setPalette(QPalette());
  } else {
    setPalette(ReadoutPalette());
  }
}

}  // namespace quorvel::qt
