// Qt's own connection to the X server and the atoms asked of it, for the code in this folder that
// speaks X11 itself.
#pragma once

#include <xcb/xcb.h>

namespace quorvel::x11 {

// The connection Qt opened, or null off X11.
xcb_connection_t* Connection();

// The atom of `name`, a text that lives as long as the program (a literal), asked of the server
// once per connection; XCB_ATOM_NONE when it cannot be had.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

}  // namespace quorvel::x11
