// The tray icon.
#include "platform/qt/qt_tray.h"
#include "platform/qt/qt_text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace quorvel::qt {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether a StatusNotifierItem host is on the session bus: the same question Qt asks when it
// chooses between a D-Bus item and an XEmbed icon.
bool WatcherRegistered() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  return daemon && daemon->isServiceRegistered(kWatcher).value();
}

}  // namespace

// NOTE: Qt chooses the icon's protocol once, when the QSystemTrayIcon is made: a D-Bus item when
// a StatusNotifierWatcher is on the bus, else an XEmbed window. The same question asked just before
// tells which one this icon is.
QtTrayIcon::QtTrayIcon(const QIcon& icon, QMenu* menu, bool show_now)
    : dbus_(WatcherRegistered()), icon_(icon) {
  icon_.setToolTip(ToQString(tip_));
  // NOTE: on an XEmbed tray Qt pops a context menu set here up by itself on a right click,
  // around TrayIcon1_RightClick and its bold Exit; only the D-Bus item exports it.
  if (dbus_ && menu) icon_.setContextMenu(menu);
  host_changed_.setSingleShot(true);
  host_changed_.setInterval(0);
  if (show_now) icon_.show();
}

void QtTrayIcon::Show() {
  icon_.setVisible(shown_);
}

void QtTrayIcon::Bind(FrmQuorvel* form) {
  const bool dbus = dbus_;
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                   [form, dbus](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Context:
                         form->TrayIcon1_RightClick();
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         form->TrayIcon1_LeftDoubleClick();
                         break;
                       case QSystemTrayIcon::Trigger:
                         // A D-Bus host sends one activation per click and never a double-click:
                         // its activation is the way back to the window.
                         if (dbus) form->TrayIcon1_LeftDoubleClick();
                         break;
                       default:  // the middle button: nothing
                         break;
                     }
                   });

  QObject::connect(&host_changed_, &QTimer::timeout, &host_changed_,
                   [form] { form->TrayIcon1_HostChanged(); });
  if (dbus_) {
    watcher_.setConnection(QDBusConnection::sessionBus());
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_.addWatchedService(kWatcher);
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &host_changed_,
                     [this] { host_changed_.start(); });
  } else if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // Qt docks the icon in a new tray by itself; the window's rules follow the same change.
    xembed_ = std::make_unique<x11::TrayManagerWatch>([this] { host_changed_.start(); });
    xembed_->Present();
  }
}

void QtTrayIcon::SetTipText(std::string_view text) {
  if (text == tip_) return;
  tip_.assign(text);
  icon_.setToolTip(ToQString(tip_));
}

void QtTrayIcon::SetIconVisible(bool visible) {
  shown_ = visible;
  icon_.setVisible(visible);
}

bool QtTrayIcon::Available() const {
  // Only a host this icon's protocol can reach counts: an XEmbed icon never shows in a D-Bus-only
  // host, whatever else is on the bus.
  if (dbus_) return WatcherRegistered();
  return xembed_ ? xembed_->Present() : QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace quorvel::qt
