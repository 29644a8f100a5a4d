// The host's popup menu, seen as a window on the X server.
#include "platform/qt/x11_popup_watch.h"

#include "platform/qt/x11_connection.h"

#include <QCoreApplication>
#include <cstdlib>

namespace quorvel::x11 {
namespace {

// Begin() asks for the root's substructure events and then searches the windows already there, so
// a menu is found whether it was mapped before or after the call. nativeEventFilter() picks up a
// later map, then waits for that window to be unmapped or destroyed, which leads to Stop() and
// closed_. Tick() ends a wait that no menu answered. While Open() holds, root_mask_ keeps the
// root's earlier mask for Stop() to put back.
xcb_window_t Root(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The mask replaces all that this connection had selected on the window, so callers pass the full
// set with Qt's own bits in it; a lone new bit would cut Qt off from its events.
void SetEventMask(xcb_connection_t* c, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

}  // namespace

PopupMenuWatch::PopupMenuWatch(std::function<void()> closed) : closed_(std::move(closed)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

PopupMenuWatch::~PopupMenuWatch() {
  Stop();
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool PopupMenuWatch::IsMenu(std::uint32_t window) {
  xcb_connection_t* c = Connection();
  const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t kinds[] = {Atom(c, "_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                              Atom(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
                              Atom(c, "_NET_WM_WINDOW_TYPE_MENU")};
  const auto atoms = ReadValues(c, window, type, XCB_ATOM_ATOM, 8);
  if (!atoms) return false;
  for (const xcb_atom_t atom : *atoms) {
    for (const xcb_atom_t kind : kinds) {
      // An atom that could not be had is 0 and must not match a 0 in the window's list.
      if (kind != XCB_ATOM_NONE && atom == kind) return true;
    }
  }
  return false;
}

void PopupMenuWatch::Begin() {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t root = Root(c);
  // When already open the saved mask is kept: read again now, it would hold the added bit, and
  // Stop() would leave that bit on.
  if (!Open()) {
    // The maps of top-level windows, only while the menu is awaited or open.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    if (!attributes) return;
    root_mask_ = attributes->your_event_mask;
    std::free(attributes);
    SetEventMask(c, root, root_mask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  }
  waiting_ = true;
  ticks_waited_ = 0;
  menu_ = 0;
  // A menu the host mapped before the events were asked for: the topmost such window.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(static_cast<std::size_t>(count));
  // Every request goes out before the first reply is read, so the list costs about one round trip
  // instead of one per window.
  for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(c, children[i]));
  for (int i = 0; i < count; ++i) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, cookies[static_cast<std::size_t>(i)], nullptr);
    const bool candidate = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    // The server lists children from bottom to top, so the last match is the topmost.
    if (candidate && IsMenu(children[i])) menu_ = children[i];
  }
  std::free(tree);
  if (menu_) waiting_ = false;
}

void PopupMenuWatch::Tick() {
  // Begin() sets the count to 0; the first tick makes it 1 and returns, the second makes it 2 and
  // gives up.
  if (!waiting_ || ++ticks_waited_ < 2) return;
  Stop();
  if (closed_) closed_();
}

void PopupMenuWatch::Stop() {
  // A watch that never began still has a root_mask_ of 0, which would wipe Qt's selection on the
  // root.
  if (!Open()) return;
  waiting_ = false;
  menu_ = 0;
  if (xcb_connection_t* c = Connection()) SetEventMask(c, Root(c), root_mask_);
}

bool PopupMenuWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (!Open() || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      if (map->override_redirect && IsMenu(map->window)) {
        menu_ = map->window;
        waiting_ = false;
      }
      break;
    }
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
      // Both events carry the window at the same place.
      const auto* gone = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      if (menu_ && gone->window == menu_) {
        Stop();
        if (closed_) closed_();
      }
      break;
    }
    default:
      break;
  }
  return false;  // Qt handles every event as before
}

}  // namespace quorvel::x11
