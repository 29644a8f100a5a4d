// TrayIcon1 on a QSystemTrayIcon: the tip text kept exactly as written, the clicks forwarded to
// the handlers as the host gives them, and the notification area's coming and going reported.
#pragma once

#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <string>

#include "mainwindow/frm_quorvel.h"
#include "platform/qt/x11_watch.h"
#include "tray/tray_icon.h"

namespace quorvel::qt {

class QtTrayIcon : public TrayIcon {
 public:
  // The icon shows from here on, or, with show_now false, once Show() is called. `menu` is what a
  // D-Bus tray host shows for a right click, since such a host never asks the program for one.
  QtTrayIcon(const QIcon& icon, QMenu* menu, bool show_now = true);
  // Shows an icon held back at construction, unless it has been withdrawn since.
  void Show();
  void Bind(FrmQuorvel* form);

  // The tip the icon carries now, kept so an unchanged tip costs no conversion.
  const std::string& TipText() const { return tip_; }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  bool Available() const override;

  // True when the icon is a StatusNotifierItem on the session bus, false for an XEmbed icon.
  bool OverDBus() const { return dbus_; }
  QSystemTrayIcon& icon() { return icon_; }

 private:
  bool dbus_;
  QSystemTrayIcon icon_;
  std::string tip_{kInitialTipText};
  bool shown_ = true;
  QDBusServiceWatcher watcher_;  // the D-Bus host's watcher, for an item on the bus
  std::unique_ptr<x11::TrayManagerWatch> xembed_;  // the XEmbed tray's manager, for an icon
  QTimer host_changed_;  // gathers the notices of one change into one call, after Qt's own
};

}  // namespace quorvel::qt
