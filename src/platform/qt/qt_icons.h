// The application icon and the tray icon, each with its 16 x 16 and 32 x 32 images.
#pragma once

#include <QIcon>

namespace quorvel::qt {

QIcon AppIcon();
QIcon TrayIconImage();

}  // namespace quorvel::qt
