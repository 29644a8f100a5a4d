// TrayIcon1 in the protocol the notification area speaks: our own StatusNotifierItem while a
// StatusNotifierWatcher is on the session bus, Qt's XEmbed icon otherwise, never both. The tip is
// kept exactly as written, the clicks go to the handlers, and the area's coming and going is
// reported.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <string>

#include "mainwindow/frm_quorvel.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/sni_item.h"
#include "platform/qt/x11_popup_watch.h"
#include "platform/qt/x11_watch.h"
#include "tray/tray_icon.h"

namespace quorvel::qt {

class QtTrayIcon : public TrayIcon {
 public:
  // The icon shows from here on, or, with show_now false, once Show() is called. `menu` is what a
  // D-Bus host shows for a right click, exported to it, and what its ContextMenu opens.
  QtTrayIcon(const QIcon& icon, QtPopupMenu& menu, bool show_now = true);
  // Shows an icon held back at construction, unless it has been withdrawn since.
  void Show();
  void Bind(FrmQuorvel* form);

  // The tip the icon carries now.
  const std::string& TipText() const { return item_.Tip(); }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  bool Available() const override;
  bool Held() const override;

  // True while the icon is the StatusNotifierItem, false while it is Qt's XEmbed icon.
  bool OverDBus() const { return item_.WatcherPresent(); }
  // Qt's XEmbed icon, or null while the StatusNotifierItem stands in for it.
  QSystemTrayIcon* xembed() { return icon_.get(); }
  StatusNotifierItem& item() { return item_; }

 private:
  // Puts the icon in the protocol the host speaks now.
  void Follow();
  void MakeXEmbedIcon();

  QIcon image_;
  QtPopupMenu& menu_;
  FrmQuorvel* form_ = nullptr;
  bool shown_ = false;
  StatusNotifierItem item_;
  // NOTE: Qt makes a QSystemTrayIcon a D-Bus item of its own when a StatusNotifierWatcher is on
  // the bus at the first icon it makes, and keeps that choice for the process: it is only ever
  // made while no watcher is there, and so is always an XEmbed icon.
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<x11::TrayManagerWatch> xembed_;   // the XEmbed tray's manager, on X11
  std::unique_ptr<x11::PopupMenuWatch> host_menu_;  // the D-Bus host's menu window, on X11
  QTimer host_changed_;  // gathers the notices of one change into one call, after Qt's own
};

}  // namespace quorvel::qt
