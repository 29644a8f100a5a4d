// frmQuorvel's colours under the desktop's theme.
#include "platform/qt/qt_readout_widget.h"

#include <QGuiApplication>
#include <QPalette>

#include "mainwindow/contrast.h"

namespace quorvel::qt {

namespace {

QColor ToQColor(Colour colour) {
  return QColor(Red(colour), Green(colour), Blue(colour));
}

Colour FromQColor(const QColor& colour) {
  return MakeColour(colour.red(), colour.green(), colour.blue());
}

}  // namespace

void QuorvelWidget::FollowTheme() {
  // The window either follows the theme or keeps a light palette of its own (its labels, opaque
  // or not, take their background from it); the number labels keep their own text colour.
  const QPalette theme = QGuiApplication::palette();
  const ReadoutColours colours = ReadoutColoursFor(FromQColor(theme.color(QPalette::Window)),
                                                   FromQColor(theme.color(QPalette::WindowText)));
  if (colours.follows_theme) {
    setPalette(QPalette());
  } else {
    QPalette own(ToQColor(colours.window));
    own.setColor(QPalette::WindowText, ToQColor(colours.word));
    setPalette(own);
  }
}

}  // namespace quorvel::qt
