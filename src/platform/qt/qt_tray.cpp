// The tray icon.
#include "platform/qt/qt_tray.h"

namespace quorvel::qt {

QtTrayIcon::QtTrayIcon(const QIcon& icon, bool show_now) : icon_(icon) {
  icon_.setToolTip(QString::fromUtf8(tip_.data(), static_cast<qsizetype>(tip_.size())));
  if (show_now) icon_.show();
}

void QtTrayIcon::Show() {
  icon_.setVisible(shown_);
}

void QtTrayIcon::Bind(FrmQuorvel* form) {
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                   [form](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Context:
                         form->TrayIcon1_RightClick();
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         form->TrayIcon1_LeftDoubleClick();
                         break;
                       default:  // a single click, the middle button: nothing
                         break;
                     }
                   });
}

void QtTrayIcon::SetTipText(std::string_view text) {
  if (text == tip_) return;
  tip_.assign(text);
  icon_.setToolTip(QString::fromUtf8(tip_.data(), static_cast<qsizetype>(tip_.size())));
}

void QtTrayIcon::SetIconVisible(bool visible) {
  shown_ = visible;
  icon_.setVisible(visible);
}

bool QtTrayIcon::Available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace quorvel::qt
