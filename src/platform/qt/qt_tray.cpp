// The tray icon.
#include "platform/qt/qt_tray.h"
#include "platform/qt/qt_text.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel::qt {
namespace {

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

QtTrayIcon::QtTrayIcon(const QIcon& icon, QtPopupMenu& menu, bool show_now)
    : image_(icon),
      menu_(menu),
      item_(menu, kInitialTipText,
            SniEvents{
                .activate =
                    [this] {
                      if (form_) form_->TrayIcon1_Activate(TrayActivation::kHostActivate);
                    },
                .context_menu =
                    [this](int x, int y) {
                      if (!form_) return;
                      if (x != 0 || y != 0) {
                        // The host's point is in device pixels; the menu is placed in Qt's.
                        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
                        menu_.PlaceNextAt(QPoint(qRound(x / ratio), qRound(y / ratio)));
                      }
                      form_->TrayIcon1_RightClick();
                    },
                .watcher_changed = [this] { Follow(); },
                // NOTE: xfce4-panel raises its tooltip over its open menu at each tip change,
                // and says only that it is about to show the menu: its menu window tells when
                // the menu has gone.
                .menu_about_to_show =
                    [this] {
                      if (!host_menu_) return;
                      host_menu_->Begin();
                      item_.HoldTip(host_menu_->Open());
                    },
            }) {
  host_changed_.setSingleShot(true);
  host_changed_.setInterval(0);
  if (OnX11()) {
    xembed_ = std::make_unique<x11::TrayManagerWatch>([this] { host_changed_.start(); });
    xembed_->Present();
    host_menu_ = std::make_unique<x11::PopupMenuWatch>([this] { item_.HoldTip(false); });
  }
  if (show_now) Show();
}

void QtTrayIcon::Show() {
  shown_ = true;
  Follow();
}

void QtTrayIcon::MakeXEmbedIcon() {
  icon_ = std::make_unique<QSystemTrayIcon>(image_);
  icon_->setToolTip(ToQString(item_.Tip()));
  if (!form_) return;
  FrmQuorvel* form = form_;
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                   [form](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Context:
                         form->TrayIcon1_RightClick();
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         form->TrayIcon1_Activate(TrayActivation::kDoubleClick);
                         break;
                       case QSystemTrayIcon::Trigger:
                         form->TrayIcon1_Activate(TrayActivation::kClick);
                         break;
                       default:  // the middle button: nothing
                         break;
                     }
                   });
}

void QtTrayIcon::Follow() {
  const bool dbus = item_.WatcherPresent();
  // The item's name is kept while no watcher is there, for the one that comes (see Export).
  item_.SetShown(shown_);
  if (dbus) {
    icon_.reset();  // its window leaves the XEmbed tray, so a proxy never shows it twice
  } else if (OnX11() && shown_) {
    if (!icon_) MakeXEmbedIcon();
    icon_->show();  // docks in an XEmbed tray now, or by itself in one that comes later
  } else if (icon_) {
    icon_->hide();
  }
  host_changed_.start();
}

void QtTrayIcon::Bind(FrmQuorvel* form) {
  form_ = form;
  item_.Bind(form);
  QObject::connect(&host_changed_, &QTimer::timeout, &host_changed_,
                   [form] { form->TrayIcon1_HostChanged(); });
  if (icon_) {  // made before the handlers were known
    const bool visible = icon_->isVisible();
    MakeXEmbedIcon();
    if (visible) icon_->show();
  }
}

void QtTrayIcon::SetTipText(std::string_view text) {
  item_.SetTip(text);
  if (host_menu_) host_menu_->Tick();  // after the tip, so a menu given up sends only the latest
  if (icon_) icon_->setToolTip(ToQString(text));
}

void QtTrayIcon::SetIconVisible(bool visible) {
  shown_ = visible;
  Follow();
}

bool QtTrayIcon::Available() const {
  // Either protocol's host takes the icon: the item while a watcher is there, else Qt's icon in
  // an XEmbed tray, unless that tray is a proxy for a watcher that has gone.
  const bool xembed_tray = xembed_ && xembed_->Present();
  return IconCanBeSeen(TrayHosts{.watcher = item_.WatcherPresent(),
                                 .xembed_tray = xembed_tray,
                                 .xembed_tray_is_proxy = xembed_tray && xembed_->Proxy()});
}

bool QtTrayIcon::Held() const {
  // While a watcher is there, the item alone: a watcher that has not taken it, or dropped it,
  // holds nothing the user could come back through.
  if (item_.WatcherPresent()) return item_.HostHolds();
  return Available();  // an XEmbed tray holds what docks in it, unless it is a watcherless proxy
}

}  // namespace quorvel::qt
