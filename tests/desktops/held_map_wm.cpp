// A window manager that keeps each window a client maps back for a moment, marked iconic in its
// WM_STATE, before it maps it and marks it normal, as mutter 48 does while the separate program
// that draws its frames makes one. No frames, no focus, no stacking: a client's configure
// requests are granted as asked. It names itself on the root window as an EWMH window manager
// does, and runs until killed.
// Usage: quorvel_held_map_wm [HOLD_MS]   (DISPLAY names the X server; HOLD_MS is 400 unless given)
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

constexpr std::uint32_t kWithdrawn = 0;
constexpr std::uint32_t kNormal = 1;
constexpr std::uint32_t kIconic = 3;

void SetWmState(xcb_connection_t* c, xcb_atom_t wm_state, xcb_window_t w, std::uint32_t state) {
  const std::uint32_t data[2] = {state, XCB_WINDOW_NONE};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wm_state, wm_state, 32, 2, data);
}

// Grants a configure request as asked, value for value in the order of its mask.
void Configure(xcb_connection_t* c, const xcb_configure_request_event_t& e) {
  std::uint32_t values[7];
  int n = 0;
  const std::uint16_t mask = e.value_mask;
  if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(e.x);
  if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(e.y);
  if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = e.width;
  if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = e.height;
  if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = e.border_width;
  if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = e.sibling;
  if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = e.stack_mode;
  xcb_configure_window(c, e.window, mask, values);
}

}  // namespace

int main(int argc, char** argv) {
  const int hold_ms = argc > 1 ? std::atoi(argv[1]) : 400;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "held_map_wm: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  const std::unique_ptr<xcb_generic_error_t, FreeReply> refused(xcb_request_check(
      c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, events)));
  if (refused) {
    std::fprintf(stderr, "held_map_wm: another window manager runs on this display\n");
    return 1;
  }
  const xcb_atom_t wm_state = Atom(c, "WM_STATE");
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t net_wm_name = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
  // The EWMH check window, which says a window manager runs and what it is called.
  const xcb_window_t self = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string name = "held-map";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, net_wm_name, utf8, 8,
                      static_cast<std::uint32_t>(name.size()), name.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
  xcb_flush(c);

  // Windows asked to be mapped and still held back, with the moment each is let go.
  std::map<xcb_window_t, Clock::time_point> held;
  for (;;) {
    int timeout = -1;
    const Clock::time_point now = Clock::now();
    for (auto it = held.begin(); it != held.end();) {
      if (it->second <= now) {
        xcb_map_window(c, it->first);
        SetWmState(c, wm_state, it->first, kNormal);
        it = held.erase(it);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second - now);
      if (timeout < 0 || left.count() + 1 < timeout) timeout = static_cast<int>(left.count()) + 1;
      ++it;
    }
    xcb_flush(c);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&fd, 1, timeout) < 0) continue;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const std::unique_ptr<xcb_generic_event_t, FreeReply> owned(event);
      switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
          const auto* e = reinterpret_cast<xcb_map_request_event_t*>(event);
          SetWmState(c, wm_state, e->window, kIconic);
          held.emplace(e->window, Clock::now() + std::chrono::milliseconds(hold_ms));
          break;
        }
        case XCB_CONFIGURE_REQUEST:
          Configure(c, *reinterpret_cast<xcb_configure_request_event_t*>(event));
          break;
        case XCB_UNMAP_NOTIFY: {
          // A client's own unmap, or the synthetic one it sends for a window never mapped: the
          // window is withdrawn, and one still held back is not mapped after all.
          const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
          held.erase(e->window);
          SetWmState(c, wm_state, e->window, kWithdrawn);
          break;
        }
        case XCB_DESTROY_NOTIFY:
          held.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
          break;
        default:
          break;
      }
    }
    if (xcb_connection_has_error(c)) {
      std::fprintf(stderr, "held_map_wm: the display went away\n");
      return 1;
    }
  }
}
