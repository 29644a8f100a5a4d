// What the program sets in its own environment before the QApplication exists: the X11
// platform where there is a choice, and no session bus of its own.
#pragma once

namespace quorvel::qt {

// Chooses Qt's X11 platform when an X display exists and the user has chosen none: a native
// Wayland client can neither read nor place its window. Call before the QApplication exists.
void PreferX11();

// Where no session bus is running (no address, no bus socket in the runtime folder), tells D-Bus
// so, which fails at once instead of starting a bus of our own. Call before the QApplication
// exists.
void NeverAutolaunchSessionBus();

}  // namespace quorvel::qt
