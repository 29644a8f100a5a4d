// The X events this program follows itself, read from Qt's own xcb connection.
#include "platform/qt/x11_watch.h"

#include "platform/qt/x11_connection.h"

#include <xcb/res.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace quorvel::x11 {
namespace {

// The atoms of one connection, asked for once.
struct Atoms {
  // Null until the first fill, so the first real connection always differs from it.
  xcb_connection_t* connection = nullptr;
  xcb_atom_t tray_selection = XCB_ATOM_NONE;
  xcb_atom_t manager = XCB_ATOM_NONE;
  xcb_atom_t allowed_actions = XCB_ATOM_NONE;
  xcb_atom_t action_minimise = XCB_ATOM_NONE;
};

// The result points at the one static copy, which is refilled when the connection changes. An atom
// that could not be had stays XCB_ATOM_NONE until then, which Present() and MinimiseAllowed()
// check for.
const Atoms* AtomsOf(xcb_connection_t* c) {
  static Atoms atoms;
  if (!c) return nullptr;
  if (atoms.connection != c) {
    // NOTE: screen 0's tray; Qt itself docks its icon on the primary screen's, which is screen 0
    // on every desktop this program is used on.
    atoms = Atoms{c, Atom(c, "_NET_SYSTEM_TRAY_S0"), Atom(c, "MANAGER"),
                  Atom(c, "_NET_WM_ALLOWED_ACTIONS"), Atom(c, "_NET_WM_ACTION_MINIMIZE")};
  }
  return &atoms;
}

// The filters must pass this test before they cast the message, whose layout depends on the type.
bool IsXcbEvent(const QByteArray& type) {
  return type == QByteArrayLiteral("xcb_generic_event_t");
}

// The id of the local process that made `window`, asked of the X-Resource extension; 0 when the
// server cannot tell (no extension, or a client on another machine).
std::uint32_t ProcessOf(xcb_connection_t* c, xcb_window_t window) {
  // NOTE: xcb closes the whole connection, Qt's own, on a request of an extension the server
  // does not have; its presence is asked first.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
  if (!extension || !extension->present) return 0;
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  xcb_res_query_client_ids_reply_t* reply =
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
  if (!reply) return 0;
  std::uint32_t pid = 0;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
       xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(it.data) == 1) {
      pid = *xcb_res_client_id_value_value(it.data);
    }
  }
  std::free(reply);
  return pid;
}

// NOTE: KDE's xembedsniproxy owns the XEmbed tray selection beside Plasma's D-Bus tray and turns
// every icon docked in it into a StatusNotifierItem; while no StatusNotifierWatcher is there it
// cannot register that item ("could not register SNI") and the icon is shown nowhere. Its manager
// window carries no name or class, so it is known by its process's name.
bool MadeByStatusNotifierProxy(xcb_connection_t* c, xcb_window_t window) {
  const std::uint32_t pid = ProcessOf(c, window);
  if (pid == 0) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  return std::getline(comm, name) && name == "xembedsniproxy";
}

}  // namespace

TrayManagerWatch::TrayManagerWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayManagerWatch::~TrayManagerWatch() {
  // The application object may already be gone when the watch is destroyed.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TrayManagerWatch::Present() {
  xcb_connection_t* c = Connection();
  const Atoms* atoms = AtomsOf(c);
  if (!atoms || atoms->tray_selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms->tray_selection), nullptr);
  const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  if (owner != manager_ && owner != XCB_WINDOW_NONE) {
    // Its destruction is how the tray's going shows; Qt asks for the same events on it.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, owner, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
  }
  if (owner != manager_) proxy_ = owner != XCB_WINDOW_NONE && MadeByStatusNotifierProxy(c, owner);
  manager_ = owner;
  return owner != XCB_WINDOW_NONE;
}

bool TrayManagerWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (!IsXcbEvent(type)) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const Atoms* atoms = AtomsOf(Connection());
  if (!atoms) return false;
  switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (m->type == atoms->manager && m->data.data32[1] == atoms->tray_selection) changed_();
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (manager_ != XCB_WINDOW_NONE && destroyed->window == manager_) {
        manager_ = XCB_WINDOW_NONE;
        proxy_ = false;
        changed_();
      }
      break;
    }
    default:
      break;
  }
  return false;  // Qt handles every event as before
}

Allowed MinimiseAllowed(std::uintptr_t window) {
  xcb_connection_t* c = Connection();
  const Atoms* atoms = AtomsOf(c);
  if (!atoms || atoms->allowed_actions == XCB_ATOM_NONE) return Allowed::kUnknown;
  const auto actions =
      ReadValues(c, static_cast<xcb_window_t>(window), atoms->allowed_actions, XCB_ATOM_ATOM, 64);
  // No list means the window manager has not said; a list without the action, even an empty one,
  // means no.
  if (!actions) return Allowed::kUnknown;
  return std::find(actions->begin(), actions->end(), atoms->action_minimise) != actions->end()
             ? Allowed::kYes
             : Allowed::kNo;
}

bool WindowManagerNamed(const char* name) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t wm_name = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
  if (!screen || check == XCB_ATOM_NONE || wm_name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
    return false;
  // The root's property gives the id of the window manager's own check window, and the name is
  // read from that window, not from the root.
  const auto wm = ReadValues(c, screen->root, check, XCB_ATOM_WINDOW, 1);
  if (!wm || wm->size() != 1) return false;
  // ReadText() asks for 64 units of four bytes, so at most 256 bytes of the name are compared, and
  // the match is exact.
  return ReadText(c, wm->front(), wm_name, utf8) == name;
}

// No events are selected here, so `window` must be one whose property changes this connection
// already receives, as it does for Qt's own windows.
AllowedActionsWatch::AllowedActionsWatch(std::uintptr_t window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

AllowedActionsWatch::~AllowedActionsWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool AllowedActionsWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (!IsXcbEvent(type)) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
  const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  const Atoms* atoms = AtomsOf(Connection());
  // The event carries no value and its state is not looked at, so removing the property calls
  // changed_ too; the listener has to read the list again, for instance with MinimiseAllowed().
  if (atoms && p->window == window_ && p->atom == atoms->allowed_actions) changed_();
  return false;
}

}  // namespace quorvel::x11
