// What the Qt backend does differently on a native Wayland session.
#pragma once

namespace quorvel::qt {

// True when the application runs on Qt's Wayland platform plugin.
bool OnWayland();

// Once for the program, before its first window on Wayland.
void PrepareWayland();

}  // namespace quorvel::qt
