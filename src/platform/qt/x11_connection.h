// Qt's own connection to the X server and the atoms asked of it, for the code in this folder that
// speaks X11 itself.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::x11 {

// The connection Qt opened, or null off X11.
xcb_connection_t* Connection();

// The atom of `name`, a text that lives as long as the program (a literal), asked of the server
// once per connection; XCB_ATOM_NONE when it cannot be had.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

// The 32-bit values (atoms, cardinals, window ids) of a window's property of `type`, at most
// `most` of them; nothing when the window has no such property or has it of another type.
std::optional<std::vector<std::uint32_t>> ReadValues(xcb_connection_t* c, xcb_window_t window,
                                                     xcb_atom_t property, xcb_atom_t type,
                                                     std::uint32_t most);

// A window's text property of `type` (UTF8_STRING, STRING); empty when it has none.
std::string ReadText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type);

}  // namespace quorvel::x11
