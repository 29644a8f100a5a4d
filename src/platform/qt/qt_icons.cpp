// The icons, compiled in from their XPM sources.
#include "platform/qt/qt_icons.h"

#include <QPixmap>

#include "app-16.xpm"
#include "app-32.xpm"
#include "tray-16.xpm"
#include "tray-32.xpm"

namespace quorvel::qt {

QIcon AppIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(app_16_xpm));
  icon.addPixmap(QPixmap(app_32_xpm));
  return icon;
}

QIcon TrayIconImage() {
  QIcon icon;
  icon.addPixmap(QPixmap(tray_16_xpm));
  icon.addPixmap(QPixmap(tray_32_xpm));
  return icon;
}

}  // namespace quorvel::qt
