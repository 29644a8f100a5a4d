// A top-level window's EWMH states, frame extents and place, through the xcb connection that Qt
// opened.
#include "platform/qt/x11_state.h"

#include "layout/layout.h"
#include "platform/qt/x11_connection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quorvel::x11 {

namespace {

// Reads and changes properties of single windows over Qt's connection, which each public function
// fetches anew; those given a window id give up without a connection or with id 0. Reads wait for
// the server's reply, while changes are queued and flushed, so a refused change is not noticed
// here. Requests meant for the window manager travel as client messages to the root that RootOf()
// finds, and their effect shows only in a later read. The one thing remembered between calls is
// the window last asked for its frame extents.
xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!reply) return XCB_WINDOW_NONE;
  const xcb_window_t root = reply->root;
  std::free(reply);
  return root;
}

// A missing property and one of another type both read as an empty list, so callers see a window
// without states.
std::vector<xcb_atom_t> ReadStates(xcb_connection_t* c, xcb_window_t window, xcb_atom_t net_state) {
  return ReadValues(c, window, net_state, XCB_ATOM_ATOM, 1024).value_or(std::vector<xcb_atom_t>{});
}

// Leaves `out` untouched unless exactly four values came back; their order, left, right, top,
// bottom, is that of the fields of FrameExtents.
bool GetExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, FrameExtents& out) {
  const auto values = ReadValues(c, window, atom, XCB_ATOM_CARDINAL, 4);
  if (!values || values->size() != 4) return false;
  const std::vector<std::uint32_t>& v = *values;
  out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
         static_cast<int>(v[3])};
  return true;
}

}  // namespace

bool ReadFrameExtents(std::uintptr_t window_id, FrameExtents& extents) {
  xcb_connection_t* c = Connection();
  if (!c || window_id == 0) return false;
  const auto window = static_cast<xcb_window_t>(window_id);
  const xcb_atom_t atom = Atom(c, "_NET_FRAME_EXTENTS");
  if (atom == XCB_ATOM_NONE) return false;
  if (GetExtents(c, window, atom, extents)) return true;

  // The window manager is asked once per window and never waited for: one that answers writes
  // the property for a later read, and KWin never answers for a window it has not framed.
  static xcb_window_t asked = XCB_WINDOW_NONE;
  if (window == asked) return false;
  // Noted before the lookups that may fail, so repeated reads of the same window do not try again
  // each time.
  asked = window;
  const xcb_window_t root = RootOf(c, window);
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = request;
  // A window manager selects substructure redirection on the root, so an event sent there with
  // these masks reaches it.
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  return false;
}

bool ReadClientOrigin(std::uintptr_t window_id, int& x, int& y) {
  xcb_connection_t* c = Connection();
  if (!c || window_id == 0) return false;
  const auto window = static_cast<xcb_window_t>(window_id);
  const xcb_window_t root = RootOf(c, window);
  if (root == XCB_WINDOW_NONE) return false;
  // The window's own (0, 0) is translated to the root, because under a window manager that
  // reparents, the position in its geometry is relative to the frame and not to the screen.
  xcb_translate_coordinates_reply_t* reply =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  if (!reply) return false;
  x = reply->dst_x;
  y = reply->dst_y;
  std::free(reply);
  return true;
}

namespace {

// The win_gravity of the window's WM_NORMAL_HINTS: how the window manager reads a place asked of
// it. North-west (the frame's outer corner) where the hints name none.
std::uint32_t WindowGravity(xcb_connection_t* c, xcb_window_t window) {
  constexpr std::uint32_t kPWinGravity = 1u << 9;
  constexpr int kGravityField = 17;  // flags, 4 obsolete, 2 min, 2 max, 2 inc, 4 aspect, 2 base
  // The fields before the gravity add up to 1 + 4 + 2 + 2 + 2 + 4 + 2 = 17, so it has index 17 and
  // 18 values must be read to reach it.
  const auto hints =
      ReadValues(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, kGravityField + 1);
  if (!hints || hints->size() < kGravityField + 1 || !((*hints)[0] & kPWinGravity))
    return XCB_GRAVITY_NORTH_WEST;
  return (*hints)[kGravityField];
}

}  // namespace

void MoveWindow(std::uintptr_t window_id, int x, int y, const FrameExtents& frame) {
  xcb_connection_t* c = Connection();
  if (!c || window_id == 0) return;
  const auto window = static_cast<xcb_window_t>(window_id);
  // With static gravity the place asked for is that of the client area, so the frame is added to
  // bring its outer corner to (x, y): (100, 50) with 4 on the left and 30 on top is sent as (104,
  // 80).
  if (WindowGravity(c, window) == XCB_GRAVITY_STATIC) {
    x += frame.left;
    y += frame.top;
  }
  // Stored as 32-bit numbers, read by the server as 16-bit ones: a larger value would wrap.
  const auto coordinate = [](int value) {
    // A negative place survives the cast: -5 becomes 0xFFFFFFFB, whose low 16 bits the server
    // reads as -5 again.
    return static_cast<std::uint32_t>(std::clamp(value, kMinEdgePixels, kMaxEdgePixels));
  };
  const std::uint32_t values[] = {coordinate(x), coordinate(y)};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(c);
}

bool Available() {
  return Connection() != nullptr;
}

bool ConnectionLost() {
  xcb_connection_t* c = Connection();
  // No connection at all counts as not lost, so off X11 this is false.
  return c && xcb_connection_has_error(c) != 0;
}

bool HasState(std::uintptr_t window_id, const char* state_atom) {
  xcb_connection_t* c = Connection();
  if (!c || window_id == 0) return false;
  const xcb_atom_t net_state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t state = Atom(c, state_atom);
  if (net_state == XCB_ATOM_NONE || state == XCB_ATOM_NONE) return false;
  const std::vector<xcb_atom_t> states =
      ReadStates(c, static_cast<xcb_window_t>(window_id), net_state);
  return std::find(states.begin(), states.end(), state) != states.end();
}

void SetState(std::uintptr_t window_id, const char* state_atom, bool on, bool mapped) {
  xcb_connection_t* c = Connection();
  if (!c || window_id == 0) return;
  const auto window = static_cast<xcb_window_t>(window_id);
  const xcb_atom_t net_state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t state = Atom(c, state_atom);
  if (net_state == XCB_ATOM_NONE || state == XCB_ATOM_NONE) return;

  if (mapped) {
    const xcb_window_t root = RootOf(c, window);
    if (root == XCB_WINDOW_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = net_state;
    // data32[2], a second state to change in the same message, stays 0 for none.
    event.data.data32[0] = on ? 1u : 0u;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    event.data.data32[1] = state;
    event.data.data32[3] = 1;  // the request comes from an application
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  } else {
    std::vector<xcb_atom_t> states = ReadStates(c, window, net_state);
    // Every copy is taken out before one is added, so switching on twice does not list the state
    // twice, and the window's other states are kept.
    std::erase(states, state);
    if (on) states.push_back(state);
    if (states.empty()) {
      xcb_delete_property(c, window, net_state);
    } else {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, net_state, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(states.size()), states.data());
    }
  }
  // Nothing after the queued request waits for a reply, so without the flush it could stay in
  // xcb's buffer.
  xcb_flush(c);
}

}  // namespace quorvel::x11
