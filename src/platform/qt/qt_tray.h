// TrayIcon1 on a QSystemTrayIcon: the tip text kept exactly as written, the right click and the
// left double-click forwarded to the handlers, a single left click left alone.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <string>

#include "mainwindow/frm_quorvel.h"
#include "tray/tray_icon.h"

namespace quorvel::qt {

class QtTrayIcon : public TrayIcon {
 public:
  // The icon shows from here on, or, with show_now false, once Show() is called.
  explicit QtTrayIcon(const QIcon& icon, bool show_now = true);
  // Shows an icon held back at construction, unless it has been withdrawn since.
  void Show();
  void Bind(FrmQuorvel* form);

  std::string TipText() const override { return tip_; }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  bool Available() const override;

  QSystemTrayIcon& icon() { return icon_; }

 private:
  QSystemTrayIcon icon_;
  std::string tip_{kInitialTipText};
  bool shown_ = true;
};

}  // namespace quorvel::qt
