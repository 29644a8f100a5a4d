// TrayIcon1 as a StatusNotifierItem on the session bus (sd-bus), with mnuPopUp exported beside it,
// served from the Qt event loop through the bus connection's socket: no thread and no timer, so
// the item wakes the program only when a host asks it something.
#pragma once

#include <systemd/sd-bus.h>

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/qt_menu.h"
#include "platform/qt/sni_menu.h"

namespace quorvel::qt {

// What a host asks of the item, and the watcher coming or going.
struct SniEvents {
  std::function<void()> activate;
  // The host's screen point, in device pixels; (0, 0) when it gave none.
  std::function<void(int x, int y)> context_menu;
  // The watcher came or went, or took the item or dropped it.
  std::function<void()> watcher_changed;
  // The host is about to show the exported menu.
  std::function<void()> menu_about_to_show;
};

class StatusNotifierItem {
 public:
  static constexpr const char* kPath = "/StatusNotifierItem";

  // Connects to the session bus and follows the StatusNotifierWatcher; nothing is registered with
  // it until SetShown(true). Without a session bus the item stays unconnected and silent.
  StatusNotifierItem(QtPopupMenu& menu, std::string_view tip, SniEvents events);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void Bind(FrmQuorvel* form) { menu_->Bind(form); }

  // Whether a StatusNotifierWatcher is on the bus, which takes this item.
  bool WatcherPresent() const { return watcher_present_; }
  // Whether the watcher has been asked to show the item.
  bool Registered() const { return registered_; }
  // Whether the watcher has taken the item and not dropped it since: it answered the
  // registration and lists the item.
  bool HostHolds() const { return host_holds_; }
  // Whether the watcher's host draws no tooltip, so the exported menu carries the tip line.
  bool TipInMenu() const { return tip_in_menu_; }
  // The item's name on the bus, which the watcher lists.
  const std::string& Service() const { return service_; }

  // Shown: the item's name is owned and it is registered with every watcher that comes; hidden:
  // the name is given up, so the host drops the item at once.
  void SetShown(bool shown);
  // The tip the host reads; each new one is told with one NewToolTip, held back while the host's
  // menu is open.
  void SetTip(std::string_view tip);
  // The tip, for the XEmbed icon that stands in for the item.
  const std::string& Tip() const { return tip_; }
  // Holds tip changes back while the host shows its menu by a sign of its own (HoldTip(true)),
  // and sends the latest once it has gone.
  void HoldTip(bool hold);
  // Where the host finds IconName, or "" when it is sent as a picture.
  const std::string& IconThemePath() const { return icon_theme_path_; }

 private:
  static int PropertiesCall(sd_bus_message* m, void* self, sd_bus_error* error);
  static int NameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);
  static int NameAcquired(sd_bus_message* m, void* self, sd_bus_error* error);
  static int RegisterReply(sd_bus_message* m, void* self, sd_bus_error* error);
  static int ItemsReply(sd_bus_message* m, void* self, sd_bus_error* error);
  static int WatcherSignal(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OwnerPidReply(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Activate(sd_bus_message* m, void* self, sd_bus_error* error);
  static int ContextMenu(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Ignore(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Property(sd_bus* bus, const char* path, const char* interface, const char* property,
                      sd_bus_message* reply, void* self, sd_bus_error* error);

  // Whether a signal comes from the bus itself, or from the watcher's current owner: only they
  // may say that the watcher came, went or dropped the item.
  static bool FromBus(sd_bus_message* m);
  bool FromWatcher(sd_bus_message* m) const;
  // Runs the messages the connection holds, a slice in each turn of the event loop.
  void Dispatch();
  // Asks for the socket's writability only while sd-bus has messages queued to write.
  void WatchWrites();
  void Lost(int error);
  // The item's object on the bus, offered while its service name is owned.
  bool Export();
  void Unexport();
  void Register();
  // Whether an entry of the watcher's list, or of its signals, names this item.
  bool NamesUs(std::string_view entry) const;
  void SetHostHolds(bool holds);
  // The watcher dropped the item while it stays: registered again, after a growing delay.
  void Dropped();
  // A new watcher owner: which host it is, for what that host does not draw.
  void AskWatcherHost();
  // Sends Id or Menu as changed just before a Get of it is answered (see the NOTE there).
  void SendBeforeGet(sd_bus_message* m) const;
  void SendTip();
  int AppendIconPixmap(sd_bus_message* reply) const;

  sd_bus* bus_ = nullptr;
  std::unique_ptr<QSocketNotifier> reading_;
  std::unique_ptr<QSocketNotifier> writing_;
  const sd_bus_vtable* vtable_ = nullptr;
  sd_bus_slot* filter_slot_ = nullptr;
  sd_bus_slot* object_slot_ = nullptr;
  sd_bus_slot* properties_slot_ = nullptr;
  sd_bus_slot* watch_slot_ = nullptr;
  sd_bus_slot* name_slot_ = nullptr;
  sd_bus_slot* register_slot_ = nullptr;
  sd_bus_slot* watcher_signal_slot_ = nullptr;
  sd_bus_slot* items_slot_ = nullptr;
  sd_bus_slot* owner_pid_slot_ = nullptr;
  std::unique_ptr<DBusMenu> menu_;
  SniEvents events_;
  std::string service_;
  std::string unique_name_;  // ours on the bus, which a watcher may list instead
  // The unique name that owns the watcher's name, "" while none does.
  std::string watcher_owner_;
  std::string icon_theme_path_;
  // The tray picture at 16 and 32 px, made once, only where no themed icon is found.
  std::vector<std::uint8_t> pixmap_16_, pixmap_32_;
  // The tip the icon carries, in either protocol: the one the host reads at any time.
  std::string tip_;
  bool tip_unsent_ = false;    // changed since the host was last told
  bool more_pending_ = false;  // a slice of messages is still to be handled
  bool shown_ = false;
  bool held_ = false;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  bool registered_ = false;
  bool host_holds_ = false;
  bool tip_in_menu_ = false;
  // Registering again after a drop: the tries made since the host last held the item for long,
  // and the timer of the next one.
  int tries_ = 0;
  QTimer retry_;
  std::chrono::steady_clock::time_point held_since_;
};

}  // namespace quorvel::qt
