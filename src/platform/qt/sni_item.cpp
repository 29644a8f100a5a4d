// The StatusNotifierItem.
#include "platform/qt/sni_item.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/qt/qt_icons.h"

namespace quorvel::qt {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kIconName = "quorvel-tray";
constexpr const char* kBus = "org.freedesktop.DBus";
// The most messages, and the longest time, spent on the bus in one turn of the event loop.
constexpr int kSlice = 64;
constexpr auto kSliceTime = std::chrono::milliseconds(5);

// How long after the watcher dropped the item each new registration is made; after the last, the
// item waits for a new watcher. A host that held it for kHeldForLong counts as holding it well,
// and a later drop starts again from the first.
constexpr int kRetryMs[] = {500, 1500, 4000, 10000};
constexpr std::chrono::seconds kHeldForLong{30};

// The folder under which a host finds kIconName as a hicolor icon: the installed share/icons
// beside bin/, or the build tree's icons/ beside the program; "" when neither has it.
std::string FindIconThemePath() {
  // The calls that take this error code report failure through it instead of throwing, so a
  // missing /proc or an unreadable folder ends in "" and the item falls back to sending its
  // pixmaps.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  // The build tree is tried first. For a program in /opt/q/bin the candidates are /opt/q/bin/icons
  // and /opt/q/bin/../share/icons.
  for (const std::filesystem::path& candidate :
       {folder / "icons", folder / ".." / "share" / "icons"}) {
    const std::filesystem::path icon =
        candidate / "hicolor" / "32x32" / "apps" / (std::string(kIconName) + ".png");
    if (std::filesystem::is_regular_file(icon, error)) {
      // The host gets this path as text, so the ".." is resolved: /opt/q/bin/../share/icons
      // becomes /opt/q/share/icons. If that fails the result is empty, which counts as no theme
      // folder.
      return std::filesystem::weakly_canonical(candidate, error).string();
    }
  }
  return {};
}

// The tray picture at `size` px as IconPixmap wants it: ARGB, 32 bits a pixel, big-endian.
std::vector<std::uint8_t> PixmapBytes(int size) {
  const QImage image =
      TrayIconImage().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  std::vector<std::uint8_t> bytes;
  // Four bytes a pixel: a 16 x 16 picture takes 1024 bytes, a 32 x 32 one 4096.
  bytes.reserve(static_cast<std::size_t>(image.width() * image.height() * 4));
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // A QRgb is one number in the machine's own byte order. Taking it apart by channel and
      // pushing alpha first gives big-endian ARGB on either kind of machine, which copying the row
      // as it lies would not on a little-endian one.
      bytes.push_back(static_cast<std::uint8_t>(qAlpha(line[x])));
      bytes.push_back(static_cast<std::uint8_t>(qRed(line[x])));
      bytes.push_back(static_cast<std::uint8_t>(qGreen(line[x])));
      bytes.push_back(static_cast<std::uint8_t>(qBlue(line[x])));
    }
  }
  return bytes;
}

// A session bus address that only stands for "no bus" (see NeverAutolaunchSessionBus).
bool NoBusMeant() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && std::strcmp(address, "disabled:") == 0;
}

// Refuses a call of the bus's standard interfaces whose arguments are not exactly theirs: sd-bus
// answers these itself, reading the arguments it needs and overlooking any more. Run on every
// message before sd-bus looks at it; 0 lets the message go on.
int RefuseLooseStandardCall(sd_bus_message* m, void*, sd_bus_error* error) {
  static constexpr struct {
    const char* interface;
    const char* member;
    const char* signature;
  } kCalls[] = {
      {"org.freedesktop.DBus.Properties", "Get", "ss"},
      {"org.freedesktop.DBus.Properties", "GetAll", "s"},
      {"org.freedesktop.DBus.Properties", "Set", "ssv"},
      {"org.freedesktop.DBus.Peer", "Ping", ""},
      {"org.freedesktop.DBus.Peer", "GetMachineId", ""},
      {"org.freedesktop.DBus.Introspectable", "Introspect", ""},
  };
  for (const auto& call : kCalls) {
    if (sd_bus_message_is_method_call(m, call.interface, call.member) > 0 &&
        !sd_bus_message_has_signature(m, call.signature)) {
      return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "%s.%s takes '%s', not '%s'",
                               call.interface, call.member, call.signature,
                               sd_bus_message_get_signature(m, 1));
    }
  }
  return 0;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QtPopupMenu& menu, std::string_view tip, SniEvents events)
    : events_(std::move(events)),
      service_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      icon_theme_path_(FindIconThemePath()),
      pixmap_16_(icon_theme_path_.empty() ? PixmapBytes(16) : std::vector<std::uint8_t>{}),
      pixmap_32_(icon_theme_path_.empty() ? PixmapBytes(32) : std::vector<std::uint8_t>{}),
      tip_(tip) {
  if (!NoBusMeant()) {
    const int r = sd_bus_open_user(&bus_);
    if (r < 0) {
      // No session bus at all is a desktop without a D-Bus tray, and says nothing.
      if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        std::fprintf(stderr, "quorvel: cannot connect to the session bus: %s\n", std::strerror(-r));
      bus_ = nullptr;
    }
  }
  menu_ = std::make_unique<DBusMenu>(bus_, menu,
                                     DBusMenu::Events{
                                         .open_changed = [this] { HoldTip(held_); },
                                         .about_to_show = events_.menu_about_to_show,
                                         .sent = [this] { WatchWrites(); },
                                     });
  if (!bus_) return;

  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("Category", "s", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Id", "s", &StatusNotifierItem::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Title", "s", &StatusNotifierItem::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Status", "s", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconName", "s", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconThemePath", "s", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &StatusNotifierItem::Property, 0, 0),
      SD_BUS_PROPERTY("ItemIsMenu", "b", &StatusNotifierItem::Property, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Menu", "o", &StatusNotifierItem::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("Activate", "ii", "", &StatusNotifierItem::Activate,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("SecondaryActivate", "ii", "", &StatusNotifierItem::Ignore,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("ContextMenu", "ii", "", &StatusNotifierItem::ContextMenu,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Scroll", "is", "", &StatusNotifierItem::Ignore, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("NewTitle", "", 0),
      SD_BUS_SIGNAL("NewIcon", "", 0),
      SD_BUS_SIGNAL("NewToolTip", "", 0),
      SD_BUS_SIGNAL("NewStatus", "s", 0),
      SD_BUS_VTABLE_END,
  };
  vtable_ = kVtable;
  int r = sd_bus_add_filter(bus_, &filter_slot_, &RefuseLooseStandardCall, nullptr);
  // The watcher's word on the items it holds; believed from its owner alone (WatcherSignal).
  if (r >= 0) {
    r = sd_bus_add_match(bus_, &watcher_signal_slot_,
                         "type='signal',interface='org.kde.StatusNotifierWatcher',"
                         "path='/StatusNotifierWatcher'",
                         &StatusNotifierItem::WatcherSignal, this);
  }
  if (r >= 0) {
    const char* unique = nullptr;
    r = sd_bus_get_unique_name(bus_, &unique);
    if (r >= 0) unique_name_ = unique;
  }
  // The watcher's coming and going; only its own name's changes wake the program.
  if (r >= 0) {
    r = sd_bus_add_match(bus_, &watch_slot_,
                         "type='signal',sender='org.freedesktop.DBus',"
                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                         "arg0='org.kde.StatusNotifierWatcher'",
                         &StatusNotifierItem::NameOwnerChanged, this);
  }
  if (r >= 0) {
    // The watcher's owner, whose signals alone speak for the watcher.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus_, kBus, "/org/freedesktop/DBus", kBus, "GetNameOwner", &error,
                           &reply, "s", kWatcher);
    const char* owner = nullptr;
    if (r >= 0) r = sd_bus_message_read(reply, "s", &owner);
    if (r >= 0) {
      watcher_owner_ = owner;
    } else if (sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner")) {
      r = 0;
    }
    watcher_present_ = !watcher_owner_.empty();
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  if (r < 0) {
    Lost(r);
    return;
  }
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { Register(); });
  AskWatcherHost();
  const int fd = sd_bus_get_fd(bus_);
  reading_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  writing_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  QObject::connect(reading_.get(), &QSocketNotifier::activated, reading_.get(),
                   [this] { Dispatch(); });
  QObject::connect(writing_.get(), &QSocketNotifier::activated, writing_.get(),
                   [this] { Dispatch(); });
  // The calls above may have read further messages into sd-bus's queue, past the socket's notice.
  Dispatch();
}

StatusNotifierItem::~StatusNotifierItem() {
  reading_.reset();
  writing_.reset();
  menu_.reset();
  for (sd_bus_slot* slot :
       {register_slot_, name_slot_, watch_slot_, properties_slot_, object_slot_, filter_slot_})
    sd_bus_slot_unref(slot);
  for (sd_bus_slot* slot : {watcher_signal_slot_, items_slot_, owner_pid_slot_})
    sd_bus_slot_unref(slot);
  if (bus_) sd_bus_flush_close_unref(bus_);
}

void StatusNotifierItem::Dispatch() {
  if (!bus_) return;
  int r = 0;
  int handled = 0;
  // A slice at a time: clients that call as fast as the bus carries their calls would otherwise
  // keep this loop going for seconds, and the readout's timer, the window and a later start's
  // knock would all wait for it.
  const auto slice_end = std::chrono::steady_clock::now() + kSliceTime;
  while (handled < kSlice && (r = sd_bus_process(bus_, nullptr)) > 0) {
    if (std::chrono::steady_clock::now() >= slice_end) handled = kSlice;
    ++handled;
  }
  if (r < 0 || sd_bus_is_open(bus_) <= 0) {
    Lost(r < 0 ? r : -ECONNRESET);
    return;
  }
  // What sd-bus has read already no longer shows on the socket: the rest is asked for once the
  // event loop has had its turn.
  if (handled >= kSlice && !more_pending_) {
    more_pending_ = true;
    QMetaObject::invokeMethod(
        reading_.get(),
        [this] {
          more_pending_ = false;
          Dispatch();
        },
        Qt::QueuedConnection);
  }
  WatchWrites();
}

// Turns the write notifier on just while sd-bus has output it could not send yet.
// sd_bus_get_events gives a negative number on failure; its bits would look like POLLOUT, hence
// the test for more than 0.
void StatusNotifierItem::WatchWrites() {
  if (!bus_ || !writing_) return;
  const int events = sd_bus_get_events(bus_);
  writing_->setEnabled(events > 0 && (events & POLLOUT) != 0);
}

void StatusNotifierItem::Lost(int error) {
  std::fprintf(stderr, "quorvel: the session bus connection failed: %s\n", std::strerror(-error));
  reading_.reset();
  writing_.reset();
  menu_->Detach();
  for (sd_bus_slot** slot : {&register_slot_, &name_slot_, &watch_slot_, &properties_slot_,
                             &object_slot_, &filter_slot_}) {
    sd_bus_slot_unref(*slot);
    *slot = nullptr;
  }
  for (sd_bus_slot** slot : {&watcher_signal_slot_, &items_slot_, &owner_pid_slot_}) {
    sd_bus_slot_unref(*slot);
    *slot = nullptr;
  }
  retry_.stop();
  host_holds_ = false;
  sd_bus_close_unref(bus_);
  bus_ = nullptr;
  const bool had_watcher = watcher_present_;
  watcher_present_ = registered_ = name_owned_ = false;
  watcher_owner_.clear();
  if (had_watcher && events_.watcher_changed) events_.watcher_changed();
}

void StatusNotifierItem::SetShown(bool shown) {
  shown_ = shown;
  if (!bus_) return;
  if (shown) {
    if (!name_owned_ && !name_slot_) {
      sd_bus_request_name_async(bus_, &name_slot_, service_.c_str(), 0,
                                &StatusNotifierItem::NameAcquired, this);
    }
  } else {
    sd_bus_slot_unref(name_slot_);
    name_slot_ = nullptr;
    Unexport();
    if (name_owned_) sd_bus_release_name(bus_, service_.c_str());
    name_owned_ = registered_ = host_holds_ = false;
    retry_.stop();
    sd_bus_flush(bus_);
  }
  WatchWrites();
}

int StatusNotifierItem::NameAcquired(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.name_slot_ = sd_bus_slot_unref(item.name_slot_);
  if (sd_bus_message_is_method_error(m, nullptr)) {
    std::fprintf(stderr, "quorvel: cannot own %s on the session bus: %s\n", item.service_.c_str(),
                 sd_bus_message_get_error(m)->message);
    return 0;
  }
  item.name_owned_ = true;
  if (!item.shown_) {  // hidden meanwhile
    sd_bus_release_name(item.bus_, item.service_.c_str());
    item.name_owned_ = false;
    return 0;
  }
  if (!item.Export()) return 0;
  item.Register();
  return 0;
}

bool StatusNotifierItem::Export() {
  // NOTE: GNOME Shell's AppIndicator extension (46, 59), each time it starts, looks through the bus
  // for objects with the item's interface and takes each one it finds as an item: under the service
  // name its connection owns at that moment or, owning none, under its unique name and path. An
  // item it found that way before its service name was owned, and registered by that name
  // afterwards, is listed twice and drawn as two icons. So the object is there only while the
  // service name is ours, and the name is kept for as long as the icon is to be shown, also
  // while no watcher is there (a shell that restarts): whichever way a watcher finds the item,
  // it finds it under the one name it is registered by.
  if (object_slot_) return true;
  int r = sd_bus_add_object_vtable(bus_, &object_slot_, kPath, kInterface, vtable_, this);
  // The host's GetAll at every tip change, answered in one go instead of property by property.
  if (r >= 0)
    r = sd_bus_add_object(bus_, &properties_slot_, kPath, &StatusNotifierItem::PropertiesCall,
                          this);
  if (r < 0) {
    std::fprintf(stderr, "quorvel: cannot offer the tray icon on the session bus: %s\n",
                 std::strerror(-r));
    Unexport();
    return false;
  }
  return true;
}

void StatusNotifierItem::Unexport() {
  object_slot_ = sd_bus_slot_unref(object_slot_);
  properties_slot_ = sd_bus_slot_unref(properties_slot_);
}

void StatusNotifierItem::Register() {
  if (!bus_ || !shown_ || !name_owned_ || !watcher_present_ || registered_) return;
  retry_.stop();
  // The host reads every property when the item comes, so it gets the latest tip.
  tip_unsent_ = false;
  sd_bus_slot_unref(register_slot_);
  register_slot_ = nullptr;
  const int r =
      sd_bus_call_method_async(bus_, &register_slot_, kWatcher, "/StatusNotifierWatcher", kWatcher,
                               "RegisterStatusNotifierItem", &StatusNotifierItem::RegisterReply,
                               this, "s", service_.c_str());
  registered_ = r >= 0;
  WatchWrites();
}

int StatusNotifierItem::RegisterReply(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.register_slot_ = sd_bus_slot_unref(item.register_slot_);
  if (sd_bus_message_is_method_error(m, nullptr)) {
    std::fprintf(stderr, "quorvel: the notification area refused the tray icon: %s\n",
                 sd_bus_message_get_error(m)->message);
    item.registered_ = false;
    return 0;
  }
  // Held once the watcher lists the item; some answer before they have taken it for good.
  item.items_slot_ = sd_bus_slot_unref(item.items_slot_);
  sd_bus_call_method_async(item.bus_, &item.items_slot_, kWatcher, "/StatusNotifierWatcher",
                           "org.freedesktop.DBus.Properties", "Get",
                           &StatusNotifierItem::ItemsReply, &item, "ss", kWatcher,
                           "RegisteredStatusNotifierItems");
  item.WatchWrites();
  return 0;
}

int StatusNotifierItem::ItemsReply(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.items_slot_ = sd_bus_slot_unref(item.items_slot_);
  if (!item.registered_) return 0;  // dropped or gone meanwhile
  // A watcher without the list has said all it says in its answer.
  if (sd_bus_message_is_method_error(m, nullptr)) {
    item.SetHostHolds(true);
    return 0;
  }
  bool listed = false;
  int r = sd_bus_message_enter_container(m, 'v', "as");
  if (r >= 0) r = sd_bus_message_enter_container(m, 'a', "s");
  const char* entry = nullptr;
  while (r >= 0 && (r = sd_bus_message_read(m, "s", &entry)) > 0) {
    listed = listed || item.NamesUs(entry);
  }
  if (r < 0 || listed) {
    item.SetHostHolds(true);
  } else {
    item.Dropped();
  }
  return 0;
}

bool StatusNotifierItem::NamesUs(std::string_view entry) const {
  // Watchers list an item as its service, as service and path ("name/StatusNotifierItem") or as
  // a unique name and path (":1.5@/StatusNotifierItem").
  for (const std::string& name : {service_, unique_name_}) {
    if (name.empty() || entry.substr(0, name.size()) != name) continue;
    if (entry.size() == name.size() || entry[name.size()] == '/' || entry[name.size()] == '@')
      return true;
  }
  return false;
}

int StatusNotifierItem::WatcherSignal(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  if (!item.FromWatcher(m) || !item.registered_) return 0;
  const bool dropped = sd_bus_message_is_signal(m, kWatcher, "StatusNotifierItemUnregistered") > 0;
  const bool taken = sd_bus_message_is_signal(m, kWatcher, "StatusNotifierItemRegistered") > 0;
  if (!dropped && !taken) return 0;
  const char* entry = nullptr;
  if (sd_bus_message_read(m, "s", &entry) < 0 || !item.NamesUs(entry)) return 0;
  if (dropped) {
    item.Dropped();
  } else {
    item.SetHostHolds(true);
  }
  return 0;
}

void StatusNotifierItem::SetHostHolds(bool holds) {
  if (holds == host_holds_) return;
  host_holds_ = holds;
  if (holds) held_since_ = std::chrono::steady_clock::now();
  if (events_.watcher_changed) events_.watcher_changed();
}

void StatusNotifierItem::Dropped() {
  if (host_holds_ && std::chrono::steady_clock::now() - held_since_ >= kHeldForLong) tries_ = 0;
  registered_ = false;
  register_slot_ = sd_bus_slot_unref(register_slot_);
  items_slot_ = sd_bus_slot_unref(items_slot_);
  menu_->HostGone();
  held_ = false;
  SetHostHolds(false);
  if (tries_ >= static_cast<int>(std::size(kRetryMs))) {
    std::fprintf(stderr, "quorvel: the notification area keeps dropping the tray icon\n");
    return;
  }
  retry_.start(kRetryMs[tries_++]);
}

void StatusNotifierItem::AskWatcherHost() {
  owner_pid_slot_ = sd_bus_slot_unref(owner_pid_slot_);
  if (!bus_ || watcher_owner_.empty()) return;
  sd_bus_call_method_async(bus_, &owner_pid_slot_, kBus, "/org/freedesktop/DBus", kBus,
                           "GetConnectionUnixProcessID", &StatusNotifierItem::OwnerPidReply, this,
                           "s", watcher_owner_.c_str());
}

int StatusNotifierItem::OwnerPidReply(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  item.owner_pid_slot_ = sd_bus_slot_unref(item.owner_pid_slot_);
  std::uint32_t pid = 0;
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &pid) < 0) return 0;
  char comm[32] = {};
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  if (std::FILE* file = std::fopen(path.c_str(), "r")) {
    if (!std::fgets(comm, sizeof comm, file)) comm[0] = '\0';
    std::fclose(file);
  }
  // NOTE: GNOME Shell's AppIndicator extension, the watcher where gnome-shell owns it, draws no
  // tooltip for an item at all: there the tip line is the menu's first line instead.
  item.tip_in_menu_ = std::strcmp(comm, "gnome-shell\n") == 0;
  item.menu_->ShowTipLine(item.tip_in_menu_ ? &item.tip_ : nullptr);
  item.WatchWrites();
  return 0;
}

bool StatusNotifierItem::FromBus(sd_bus_message* m) {
  // NOTE: the match rule's sender= only filters what the bus broadcasts; a signal any client sends
  // straight to our unique name reaches the same handler, so the sender is checked here.
  const char* sender = sd_bus_message_get_sender(m);
  return sender && std::strcmp(sender, kBus) == 0;
}

bool StatusNotifierItem::FromWatcher(sd_bus_message* m) const {
  const char* sender = sd_bus_message_get_sender(m);
  return sender && !watcher_owner_.empty() && watcher_owner_ == sender;
}

int StatusNotifierItem::NameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  if (!FromBus(m)) return 0;
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return 0;
  // A new watcher (a panel that restarted) knows nothing of the item: it is registered anew.
  item.watcher_owner_ = new_owner ? new_owner : "";
  item.watcher_present_ = !item.watcher_owner_.empty();
  item.registered_ = item.host_holds_ = false;
  item.register_slot_ = sd_bus_slot_unref(item.register_slot_);
  item.items_slot_ = sd_bus_slot_unref(item.items_slot_);
  item.retry_.stop();
  item.tries_ = 0;
  item.AskWatcherHost();
  item.menu_->HostGone();
  item.held_ = false;
  item.Register();
  if (item.events_.watcher_changed) item.events_.watcher_changed();
  return 0;
}

void StatusNotifierItem::SetTip(std::string_view tip) {
  tip_.assign(tip);
  menu_->TipChanged();
  tip_unsent_ = true;
  if (menu_->Open() || held_) return;  // told when the host's menu closes
  SendTip();
}

// The hold and the open menu block the signal independently: ending one sends nothing while the
// other lasts.
void StatusNotifierItem::HoldTip(bool hold) {
  held_ = hold;
  if (!held_ && !menu_->Open()) SendTip();
}

// The mark is cleared even when the item is not registered, since Register makes the host read
// every property anyway. The signal carries no text; the host answers it by reading the properties
// again.
void StatusNotifierItem::SendTip() {
  if (!tip_unsent_) return;
  tip_unsent_ = false;
  if (!bus_ || !registered_) return;
  sd_bus_emit_signal(bus_, kPath, kInterface, "NewToolTip", "");
  WatchWrites();
}

// The click's position is left unread.
int StatusNotifierItem::Activate(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  const int r = sd_bus_reply_method_return(m, "");
  // Run from the event loop once the host has its answer, like any other event.
  if (item.events_.activate) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), item.events_.activate,
                              Qt::QueuedConnection);
  }
  return r;
}

int StatusNotifierItem::ContextMenu(sd_bus_message* m, void* self, sd_bus_error*) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  std::int32_t x = 0;
  std::int32_t y = 0;
  int r = sd_bus_message_read(m, "ii", &x, &y);
  if (r < 0) return r;
  r = sd_bus_reply_method_return(m, "");
  if (item.events_.context_menu) {
    // The queued call carries its own copy of the function and the two numbers, so it does not
    // reach back into the item when it runs later.
    auto open = item.events_.context_menu;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [open, x, y] { open(x, y); }, Qt::QueuedConnection);
  }
  return r;
}

// The empty reply matters: without it the host's call would wait until it timed out.
int StatusNotifierItem::Ignore(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

// After the first failure r stays negative and the remaining steps are skipped, so the caller gets
// the first error. With a theme folder the array is still opened and closed, because the property
// must have its type even when empty.
int StatusNotifierItem::AppendIconPixmap(sd_bus_message* reply) const {
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  // A picture only where no host could find the themed icon: it is most of what GetAll returns.
  if (icon_theme_path_.empty()) {
    for (const auto& [size, bytes] :
         {std::pair<int, const std::vector<std::uint8_t>&>{16, pixmap_16_}, {32, pixmap_32_}}) {
      if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
      if (r >= 0) r = sd_bus_message_append(reply, "ii", size, size);
      if (r >= 0) r = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

void StatusNotifierItem::SendBeforeGet(sd_bus_message* m) const {
  const char* interface = nullptr;
  const char* property = nullptr;
  const int read = sd_bus_message_read(m, "ss", &interface, &property);
  sd_bus_message_rewind(m, 1);
  if (read < 0 || std::strcmp(interface, kInterface) != 0) return;
  const bool id = std::strcmp(property, "Id") == 0;
  if (!id && std::strcmp(property, "Menu") != 0) return;
  sd_bus_message* signal = nullptr;
  int r = sd_bus_message_new_signal(bus_, &signal, kPath, "org.freedesktop.DBus.Properties",
                                    "PropertiesChanged");
  if (r < 0) return;
  // To the asker alone: no other host needs it.
  r = sd_bus_message_set_destination(signal, sd_bus_message_get_sender(m));
  if (r >= 0) r = sd_bus_message_append(signal, "s", kInterface);
  if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "{sv}");
  if (r >= 0) {
    r = id ? sd_bus_message_append(signal, "{sv}", "Id", "s", "quorvel")
           : sd_bus_message_append(signal, "{sv}", "Menu", "o", DBusMenu::kPath);
  }
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_append(signal, "as", 0);
  if (r >= 0) sd_bus_send(bus_, signal, nullptr);
  sd_bus_message_unref(signal);
}

int StatusNotifierItem::PropertiesCall(sd_bus_message* m, void* self, sd_bus_error*) {
  const auto& item = *static_cast<const StatusNotifierItem*>(self);
  // NOTE: GNOME Shell's AppIndicator extension (46) follows an item registered by its service
  // name twice: through its proxy, whose GetAll fills its copy of the properties, and through a
  // watch of the name, whose first answer (its own GetNameOwner) clears Id and Menu from that
  // copy. An item that answers GetAll before that GetNameOwner comes back has them cleared after
  // they came; a second later the extension asks for each with a Get and compares the answer
  // with its cleared copy, which throws ("Argument two may not be null" while initialising the
  // proxy) and drops the item. Sent as changed to the asker just before each such Get is
  // answered, they are in its copy again by the time it compares, whichever answer came first.
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get") > 0) {
    item.SendBeforeGet(m);
    return 0;
  }
  // A picture is answered property by property, by the table above; so is anything but GetAll.
  if (item.icon_theme_path_.empty() ||
      !sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "GetAll")) {
    return 0;
  }
  const char* interface = nullptr;
  if (sd_bus_message_read(m, "s", &interface) < 0 || std::strcmp(interface, kInterface) != 0) {
    sd_bus_message_rewind(m, 1);
    return 0;
  }
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  // The same values as the table's getters give, in its order, but IconPixmap, which a host
  // with IconName needs not. Built container by container: sd_bus_message_append's parse of a
  // format is most of what a long one costs.
  const struct {
    const char* name;
    const char* value;
  } texts[] = {
      {"Category", "ApplicationStatus"},
      {"Id", "quorvel"},
      {"Title", "Quorvel"},
      {"Status", "Active"},
      {"IconName", kIconName},
      {"IconThemePath", item.icon_theme_path_.c_str()},
  };
  r = sd_bus_message_open_container(reply, 'a', "{sv}");
  for (const auto& text : texts) {
    if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append_basic(reply, 's', text.name);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "s");
    if (r >= 0) r = sd_bus_message_append_basic(reply, 's', text.value);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  // ToolTip: no icon of its own, the tip line as its title.
  const char* const empty = "";
  if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', "ToolTip");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "(sa(iiay)ss)");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', empty);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', item.tip_.c_str());
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', empty);
  for (int close = 0; close < 3 && r >= 0; ++close) r = sd_bus_message_close_container(reply);
  const int no = 0;
  if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', "ItemIsMenu");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "b");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 'b', &no);
  for (int close = 0; close < 2 && r >= 0; ++close) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', "Menu");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "o");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 'o', DBusMenu::kPath);
  for (int close = 0; close < 3 && r >= 0; ++close) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

// Answers single reads, and GetAll when PropertiesCall passes it on. ToolTip is the case left at
// the end without a test of its name, so a new property needs its own branch above it or it would
// be answered with the tooltip's value and type.
int StatusNotifierItem::Property(sd_bus*, const char*, const char*, const char* property,
                                 sd_bus_message* reply, void* self, sd_bus_error*) {
  const auto& item = *static_cast<const StatusNotifierItem*>(self);
  const std::string_view name = property;
  if (name == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
  if (name == "Id") return sd_bus_message_append(reply, "s", "quorvel");
  if (name == "Title") return sd_bus_message_append(reply, "s", "Quorvel");
  if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
  // Without a theme folder the name is empty, so that the host turns to IconPixmap instead of
  // looking for an icon it cannot find.
  if (name == "IconName")
    return sd_bus_message_append(reply, "s", item.icon_theme_path_.empty() ? "" : kIconName);
  if (name == "IconThemePath")
    return sd_bus_message_append(reply, "s", item.icon_theme_path_.c_str());
  if (name == "IconPixmap") return item.AppendIconPixmap(reply);
  if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
  if (name == "Menu") return sd_bus_message_append(reply, "o", DBusMenu::kPath);
  // ToolTip: no icon of its own, the tip line as its title.
  return sd_bus_message_append(reply, "(sa(iiay)ss)", "", 0, item.tip_.c_str(), "");
}

}  // namespace quorvel::qt
