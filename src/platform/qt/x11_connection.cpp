// Qt's own connection to the X server, and the atoms asked of it once each.
#include "platform/qt/x11_connection.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace quorvel::x11 {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// An atom's number never changes while the X server runs, so each name is asked for once per
// connection; before the first map that saves a round trip to the server for every state written.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  struct Known {
    std::string_view name;
    xcb_atom_t atom;
  };
  static xcb_connection_t* known_for = nullptr;
  static std::vector<Known> known;
  if (known_for != c) {
    known.clear();
    known_for = c;
  }
  for (const Known& k : known) {
    if (k.name == name) return k.atom;
  }
  const auto length = static_cast<std::uint16_t>(std::strlen(name));
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  if (atom != XCB_ATOM_NONE) known.push_back({name, atom});
  return atom;
}

std::optional<std::vector<std::uint32_t>> ReadValues(xcb_connection_t* c, xcb_window_t window,
                                                     xcb_atom_t property, xcb_atom_t type,
                                                     std::uint32_t most) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, most), nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::vector<std::uint32_t>> values;
  if (reply->type == type && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.emplace(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

std::string ReadText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type) {
  std::string text;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 64), nullptr);
  if (!reply) return text;
  if (reply->type == type && reply->format == 8) {
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return text;
}

}  // namespace quorvel::x11
