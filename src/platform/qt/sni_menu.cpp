// The exported menu.
#include "platform/qt/sni_menu.h"

#include <systemd/sd-bus.h>

#include <QObject>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::qt {
namespace {

// Answers a tray host's com.canonical.dbusmenu calls from the static table kPopUpItems, so the
// layout is fixed and only the Always On Top mark varies. sd-bus calls the static handlers with
// the DBusMenu as `self`; they read the arguments, build a reply with the shared append helpers
// and pass it to SendReply. Host events go through Dispatch, which records open and closed or
// queues the click handler on the Qt event loop. In the other direction, the menu item's OnSet
// callback reaches CheckChanged, which raises revision_ and signals the host. Helpers return
// negative sd-bus errors, and each step runs only while the result so far is not negative.
constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr std::int32_t kRootId = 0;

// The host's item id of each entry of the layout table: its place there, from 1.
constexpr std::int32_t ItemId(std::size_t index) {
  // Ids start at 1 because 0 is the root: table index 0 becomes id 1, index 4 becomes id 5.
  // ItemSpec does the reverse.
  return static_cast<std::int32_t>(index) + 1;
}

// The tip line and its separator, above the layout table's items where the host draws no
// tooltip: ids past every id of the table.
constexpr std::int32_t kTipLineId = 100;
constexpr std::int32_t kTipSeparatorId = 101;
static_assert(kPopUpItems.size() < kTipLineId, "the tip line's ids must not be the table's");

bool IsTipLine(std::int32_t id) {
  return id == kTipLineId || id == kTipSeparatorId;
}

const MenuItemSpec* ItemSpec(std::int32_t id) {
  // The root has no table entry, so id 0 gives null here too; callers that accept the root must
  // test for kRootId themselves. The lower bound is tested first, so the cast never sees a
  // negative number.
  if (id < 1 || static_cast<std::size_t>(id) > kPopUpItems.size()) return nullptr;
  return &kPopUpItems[static_cast<std::size_t>(id - 1)];
}

// A caption as dbusmenu writes it: "_" before the access key instead of "&", a literal "_"
// doubled, and "&&" a literal "&".
std::string DBusMenuLabel(std::string_view caption) {
  // For example, "&Keep_it && go" becomes "_Keep__it & go": the single "&" marks K, the underscore
  // is doubled and the pair collapses to one. A lone "&" at the very end also becomes "_".
  std::string label;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        label += '&';
        ++i;
      } else {
        label += '_';
      }
    } else if (c == '_') {
      label += "__";
    } else {
      label += c;
    }
  }
  return label;
}

// The item properties a host may ask for, a bit each, so a list of names is read once and each
// property then looked up at once, however long the list.
enum PropertyBit : unsigned {
  kChildrenDisplay = 1u << 0,
  kType = 1u << 1,
  kLabel = 1u << 2,
  kToggleType = 1u << 3,
  kToggleState = 1u << 4,
};
using Names = unsigned;  // PropertyBits
constexpr Names kAllNames = kChildrenDisplay | kType | kLabel | kToggleType | kToggleState;

// The most ids or names one call may list. A host asks for a handful; a longer list is refused
// rather than worked through, so no call holds the event loop for long.
constexpr std::size_t kMaxListed = 1024;

Names NameBit(std::string_view name) {
  if (name == "children-display") return kChildrenDisplay;
  if (name == "type") return kType;
  if (name == "label") return kLabel;
  if (name == "toggle-type") return kToggleType;
  if (name == "toggle-state") return kToggleState;
  return 0;
}

// Reads an "as" argument: the property names a host asks for; empty means all of them.
int ReadNames(sd_bus_message* m, Names& names, sd_bus_error* error) {
  int r = sd_bus_message_enter_container(m, 'a', "s");
  if (r < 0) return r;
  names = 0;
  std::size_t count = 0;
  const char* name = nullptr;
  while ((r = sd_bus_message_read(m, "s", &name)) > 0) {
    if (++count > kMaxListed) {
      return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "more than %zu property names",
                               kMaxListed);
    }
    names |= NameBit(name);
  }
  if (r < 0) return r;
  if (count == 0) names = kAllNames;
  return sd_bus_message_exit_container(m);
}

bool Wanted(Names names, PropertyBit name) {
  return (names & name) != 0;
}

}  // namespace

DBusMenu::DBusMenu(sd_bus* bus, QtPopupMenu& menu, Events events)
    : bus_(bus), menu_(menu), events_(std::move(events)) {
  // Static because sd-bus keeps a pointer to the table for as long as the slot lives, rather than
  // copying it. The signatures here must match what each handler reads and appends.
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("Version", "u", &DBusMenu::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("TextDirection", "s", &DBusMenu::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Status", "s", &DBusMenu::Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &DBusMenu::GetLayout,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", &DBusMenu::GetGroupProperties,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetProperty", "is", "v", &DBusMenu::GetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Event", "isvu", "", &DBusMenu::Event, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &DBusMenu::EventGroup,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("AboutToShow", "i", "b", &DBusMenu::AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &DBusMenu::AboutToShowGroup,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
      SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
      SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
      SD_BUS_VTABLE_END,
  };
  // Without a bus nothing is served, yet the OnSet callback below is still installed; CheckChanged
  // then only counts the revision.
  if (bus_) sd_bus_add_object_vtable(bus_, &slot_, kPath, kInterface, kVtable, this);

  // The mark follows the handlers, wherever the choice was made (this menu or the window's).
  menu_.item(MenuId::kAlwaysTop).OnSet([this](bool checked) { CheckChanged(checked); });
}

DBusMenu::~DBusMenu() {
  // The callback captures `this` while the QtPopupMenu is only referenced, so it has to be cleared
  // before this object goes.
  menu_.item(MenuId::kAlwaysTop).OnSet(nullptr);
  sd_bus_slot_unref(slot_);
}

void DBusMenu::Detach() {
  // The unref returns null, which leaves slot_ empty and makes the destructor's later unref do
  // nothing. With bus_ null, CheckChanged sends no more signals. open_ is cleared without calling
  // open_changed.
  slot_ = sd_bus_slot_unref(slot_);
  bus_ = nullptr;
  open_ = false;
}

int DBusMenu::Property(sd_bus*, const char*, const char*, const char* property,
                       sd_bus_message* reply, void*, sd_bus_error*) {
  // The vtable registers three properties with this getter, so whatever is left after the first
  // two tests is Status.
  const std::string_view name = property;
  if (name == "Version") return sd_bus_message_append(reply, "u", 3u);
  if (name == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
  return sd_bus_message_append(reply, "s", "normal");
}

namespace {

// Appends the a{sv} of one item, limited to `names`.
int AppendProperties(sd_bus_message* reply, std::int32_t id, bool checked, Names names) {
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r < 0) return r;
  if (id == kRootId) {
    if (Wanted(names, kChildrenDisplay))
      r = sd_bus_message_append(reply, "{sv}", "children-display", "s", "submenu");
  } else if (const MenuItemSpec* spec = ItemSpec(id)) {
    if (spec->kind == MenuKind::kSeparator) {
      if (Wanted(names, kType)) r = sd_bus_message_append(reply, "{sv}", "type", "s", "separator");
    } else {
      if (Wanted(names, kLabel)) {
        const std::string label = DBusMenuLabel(spec->caption);
        r = sd_bus_message_append(reply, "{sv}", "label", "s", label.c_str());
      }
      if (r >= 0 && spec->kind == MenuKind::kCheckable) {
        if (Wanted(names, kToggleType))
          r = sd_bus_message_append(reply, "{sv}", "toggle-type", "s", "checkmark");
        if (r >= 0 && Wanted(names, kToggleState))
          r = sd_bus_message_append(reply, "{sv}", "toggle-state", "i", checked ? 1 : 0);
      }
    }
  }
  if (r < 0) return r;
  return sd_bus_message_close_container(reply);
}

// Appends (ia{sv}av) for item `id` and, `depth` levels down (-1: all), its children; `first`, when
// given, appends the root's first children (the tip line) before the table's.
int AppendLayout(sd_bus_message* reply, std::int32_t id, int depth, bool checked, Names names,
                 const std::function<int(sd_bus_message*)>& first = nullptr) {
  int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(reply, "i", id);
  if (r >= 0) r = AppendProperties(reply, id, checked, names);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
  if (id == kRootId && depth != 0 && first && r >= 0) r = first(reply);
  if (id == kRootId && depth != 0) {
    for (std::size_t i = 0; r >= 0 && i < kPopUpItems.size(); ++i) {
      r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
      // Any depth below 0 means all levels; counting it down would overflow at INT_MIN.
      if (r >= 0) r = AppendLayout(reply, ItemId(i), depth < 0 ? -1 : depth - 1, checked, names);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

// Sends `reply` when it was built whole; otherwise the caller gets the error.
int SendReply(sd_bus_message* reply, int r) {
  // Takes over the caller's reference to `reply` and drops it whether or not sending worked;
  // sd-bus holds its own while the message is queued. The null bus means the one the message was
  // created on. Returning 1 marks the call as handled, while a negative result makes sd-bus answer
  // with an error.
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

}  // namespace

int DBusMenu::GetLayout(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto& menu = *static_cast<DBusMenu*>(self);
  std::int32_t parent = 0;
  std::int32_t depth = -1;
  Names names = 0;
  int r = sd_bus_message_read(m, "ii", &parent, &depth);
  if (r >= 0) r = ReadNames(m, names, error);
  if (r < 0) return r;
  const bool tip_line = menu.tip_ && IsTipLine(parent);
  if (parent != kRootId && !ItemSpec(parent) && !tip_line)
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", parent);
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  r = sd_bus_message_append(reply, "u", menu.revision_);
  // The tip line and its separator as the root's first two children.
  const auto tip_children = [&menu, names](sd_bus_message* out) {
    int s = 0;
    for (const std::int32_t id : {kTipLineId, kTipSeparatorId}) {
      if (s >= 0) s = sd_bus_message_open_container(out, 'v', "(ia{sv}av)");
      if (s >= 0) s = menu.AppendTipLineLayout(out, id, names);
      if (s >= 0) s = sd_bus_message_close_container(out);
    }
    return s;
  };
  if (r >= 0 && tip_line) {
    r = menu.AppendTipLineLayout(reply, parent, names);
  } else if (r >= 0) {
    r = AppendLayout(reply, parent, depth, menu.Checked(), names,
                     menu.tip_ ? std::function<int(sd_bus_message*)>(tip_children) : nullptr);
  }
  return SendReply(reply, r);
}

int DBusMenu::GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto& menu = *static_cast<DBusMenu*>(self);
  const void* listed = nullptr;
  std::size_t size = 0;
  int r = sd_bus_message_read_array(m, 'i', &listed, &size);
  if (r < 0) return r;
  if (size / sizeof(std::int32_t) > kMaxListed)
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "more than %zu ids", kMaxListed);
  std::vector<std::int32_t> ids(size / sizeof(std::int32_t));
  if (size > 0) std::memcpy(ids.data(), listed, size);
  Names names = 0;
  r = ReadNames(m, names, error);
  if (r < 0) return r;
  if (ids.empty()) {  // no ids: every item
    ids.push_back(kRootId);
    if (menu.tip_) ids.insert(ids.end(), {kTipLineId, kTipSeparatorId});
    for (std::size_t i = 0; i < kPopUpItems.size(); ++i) ids.push_back(ItemId(i));
  }
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
  for (const std::int32_t each : ids) {
    if (r < 0) break;
    const bool tip_line = menu.tip_ && IsTipLine(each);
    if (each != kRootId && !ItemSpec(each) && !tip_line) continue;
    r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
    if (r >= 0) r = sd_bus_message_append(reply, "i", each);
    if (r >= 0) {
      r = tip_line ? menu.AppendTipLine(reply, each, names)
                   : AppendProperties(reply, each, menu.Checked(), names);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return SendReply(reply, r);
}

int DBusMenu::GetProperty(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto& menu = *static_cast<DBusMenu*>(self);
  std::int32_t id = 0;
  const char* name = nullptr;
  int r = sd_bus_message_read(m, "is", &id, &name);
  if (r < 0) return r;
  const MenuItemSpec* spec = ItemSpec(id);
  const std::string_view property = name;
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  // These tests pair each property with the same item kinds as AppendProperties does for table
  // entries; a change to one belongs in the other as well.
  if (spec && property == "label" && spec->kind != MenuKind::kSeparator) {
    r = sd_bus_message_append(reply, "v", "s", DBusMenuLabel(spec->caption).c_str());
  } else if (spec && property == "type" && spec->kind == MenuKind::kSeparator) {
    r = sd_bus_message_append(reply, "v", "s", "separator");
  } else if (spec && property == "toggle-type" && spec->kind == MenuKind::kCheckable) {
    r = sd_bus_message_append(reply, "v", "s", "checkmark");
  } else if (spec && property == "toggle-state" && spec->kind == MenuKind::kCheckable) {
    r = sd_bus_message_append(reply, "v", "i", menu.Checked() ? 1 : 0);
  } else {
    // This branch never reaches SendReply, so the unused reply must be released here.
    sd_bus_message_unref(reply);
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no property %s of item %d", name,
                             id);
  }
  return SendReply(reply, r);
}

int DBusMenu::Event(sd_bus_message* m, void* self, sd_bus_error* error) {
  std::int32_t id = 0;
  const char* event = nullptr;
  // Only the id and the event name are read; the event's data and timestamp play no part.
  const int r = sd_bus_message_read(m, "is", &id, &event);
  if (r < 0) return r;
  if (!static_cast<DBusMenu*>(self)->Dispatch(id, event))
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
  return sd_bus_reply_method_return(m, "");
}

int DBusMenu::EventGroup(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto& menu = *static_cast<DBusMenu*>(self);
  std::vector<std::int32_t> unknown;
  std::size_t count = 0;
  int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    if (++count > kMaxListed)
      return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "more than %zu events",
                               kMaxListed);
    std::int32_t id = 0;
    const char* event = nullptr;
    r = sd_bus_message_read(m, "is", &id, &event);
    if (r >= 0 && !menu.Dispatch(id, event)) unknown.push_back(id);
    if (r >= 0) r = sd_bus_message_skip(m, "vu");
    if (r >= 0) r = sd_bus_message_exit_container(m);
  }
  if (r >= 0) r = sd_bus_message_exit_container(m);
  if (r < 0) return r;
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  r = sd_bus_message_append_array(reply, 'i', unknown.data(),
                                  unknown.size() * sizeof(std::int32_t));
  return SendReply(reply, r);
}

int DBusMenu::AboutToShow(sd_bus_message* m, void* self, sd_bus_error*) {
  std::int32_t id = -1;
  const int r = sd_bus_message_read(m, "i", &id);
  if (r < 0) return r;
  // Entries have no submenus, so a call for any other id is answered without telling the owner.
  if (id == kRootId) static_cast<DBusMenu*>(self)->AboutToShowRoot();
  // The layout never changes on its own, so the host's copy is always up to date.
  return sd_bus_reply_method_return(m, "b", 0);
}

int DBusMenu::AboutToShowGroup(sd_bus_message* m, void* self, sd_bus_error* error) {
  const void* listed = nullptr;
  std::size_t size = 0;
  const int r = sd_bus_message_read_array(m, 'i', &listed, &size);
  if (r < 0) return r;
  if (size / sizeof(std::int32_t) > kMaxListed)
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "more than %zu ids", kMaxListed);
  std::vector<std::int32_t> ids(size / sizeof(std::int32_t));
  if (size > 0) std::memcpy(ids.data(), listed, size);
  const bool root = std::find(ids.begin(), ids.end(), kRootId) != ids.end();
  if (root) static_cast<DBusMenu*>(self)->AboutToShowRoot();
  return sd_bus_reply_method_return(m, "aiai", 0, 0);
}

void DBusMenu::AboutToShowRoot() {
  // NOTE: GNOME Shell's AppIndicator extension also asks AboutToShow once when it first reads
  // the menu, and says nothing more until the user opens it: AboutToShow brings the line up to
  // date, and only the host's "opened" keeps it live, until its "closed".
  if (tip_) SendTipLine();
  if (!events_.about_to_show) return;
  // Once the host has its answer and may map its menu.
  QMetaObject::invokeMethod(&menu_.menu(), events_.about_to_show, Qt::QueuedConnection);
}

bool DBusMenu::Dispatch(std::int32_t id, const char* event) {
  const std::string_view kind = event;
  if (tip_ && IsTipLine(id)) return true;  // disabled: a click on it does nothing
  if (id == kRootId) {
    // While the host shows the menu, its tip line follows the tip.
    if (kind == "opened" || kind == "closed") {
      tip_line_live_ = kind == "opened";
      if (tip_line_live_) SendTipLine();
    }
    // A host that says when its menu opens and closes has tip changes held back meanwhile, so
    // its tooltip is not raised again over the menu.
    if (kind == "opened" || kind == "closed") {
      const bool open = kind == "opened";
      if (open != open_) {
        open_ = open;
        if (events_.open_changed) events_.open_changed();
      }
    }
    return true;
  }
  const MenuItemSpec* spec = ItemSpec(id);
  if (!spec) return false;
  const ClickHandler handler = MenuClickHandler(spec->id);
  if (kind != "clicked" || !handler || !form_) return true;
  // Queued, so the host has its answer first and the handler runs by itself from the event loop,
  // as a choice in the window's own menu does.
  FrmQuorvel* form = form_;
  QMetaObject::invokeMethod(
      &menu_.menu(), [form, handler] { (form->*handler)(); }, Qt::QueuedConnection);
  return true;
}

bool DBusMenu::Checked() const {
  return menu_.action(MenuId::kAlwaysTop)->isChecked();
}

void DBusMenu::CheckChanged(bool checked) {
  ++revision_;
  if (!bus_) return;
  std::size_t index = 0;
  while (kPopUpItems[index].id != MenuId::kAlwaysTop) ++index;
  sd_bus_message* signal = nullptr;
  int r = sd_bus_message_new_signal(bus_, &signal, kPath, kInterface, "ItemsPropertiesUpdated");
  if (r < 0) return;
  r = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
  if (r >= 0) r = sd_bus_message_open_container(signal, 'r', "ia{sv}");
  if (r >= 0) r = sd_bus_message_append(signal, "i", ItemId(index));
  if (r >= 0) r = AppendProperties(signal, ItemId(index), checked, kToggleState);
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_append(signal, "a(ias)", 0);
  if (r >= 0) sd_bus_send(bus_, signal, nullptr);
  sd_bus_message_unref(signal);
  // Some hosts keep the layout they fetched and take only a new layout.
  sd_bus_emit_signal(bus_, kPath, kInterface, "LayoutUpdated", "ui", revision_, kRootId);
  if (events_.sent) events_.sent();
}

void DBusMenu::ShowTipLine(const std::string* tip) {
  if (tip == tip_) return;
  tip_ = tip;
  tip_line_live_ = false;
  ++revision_;
  if (!bus_) return;
  sd_bus_emit_signal(bus_, kPath, kInterface, "LayoutUpdated", "ui", revision_, kRootId);
  if (events_.sent) events_.sent();
}

void DBusMenu::TipChanged() {
  if (tip_line_live_) SendTipLine();
}

int DBusMenu::AppendTipLine(sd_bus_message* reply, std::int32_t id, unsigned names) const {
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r < 0) return r;
  if (id == kTipSeparatorId) {
    if (Wanted(names, kType)) r = sd_bus_message_append(reply, "{sv}", "type", "s", "separator");
  } else {
    if (Wanted(names, kLabel)) {
      // The tip has no access key: a "_" in it is a plain one.
      std::string label;
      for (const char c : *tip_) label += c == '_' ? std::string("__") : std::string(1, c);
      r = sd_bus_message_append(reply, "{sv}", "label", "s", label.c_str());
    }
    if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "enabled", "b", 0);
  }
  if (r < 0) return r;
  return sd_bus_message_close_container(reply);
}

int DBusMenu::AppendTipLineLayout(sd_bus_message* reply, std::int32_t id, unsigned names) const {
  int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(reply, "i", id);
  if (r >= 0) r = AppendTipLine(reply, id, names);
  if (r >= 0) r = sd_bus_message_append(reply, "av", 0);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

void DBusMenu::SendTipLine() {
  if (!bus_ || !tip_) return;
  sd_bus_message* signal = nullptr;
  int r = sd_bus_message_new_signal(bus_, &signal, kPath, kInterface, "ItemsPropertiesUpdated");
  if (r < 0) return;
  r = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
  if (r >= 0) r = sd_bus_message_open_container(signal, 'r', "ia{sv}");
  if (r >= 0) r = sd_bus_message_append(signal, "i", kTipLineId);
  if (r >= 0) r = AppendTipLine(signal, kTipLineId, kLabel);
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_append(signal, "a(ias)", 0);
  if (r >= 0) sd_bus_send(bus_, signal, nullptr);
  sd_bus_message_unref(signal);
  if (events_.sent) events_.sent();
}

}  // namespace quorvel::qt
