// What the program sets in its own environment before the QApplication exists: the platform
// that keeps its promises on this session, and no session bus of its own.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::qt {

// What a session says of itself before Qt starts.
struct SessionFacts {
  std::string_view chosen;       // QT_QPA_PLATFORM as the user set it
  bool x_display = false;        // DISPLAY names an X server
  bool wayland_display = false;  // a compositor answers at WAYLAND_DISPLAY
  std::string_view compositor;   // the name of the process that serves the Wayland socket
  std::string_view desktops;     // XDG_CURRENT_DESKTOP (or XDG_SESSION_DESKTOP), ':'-separated
  int output_scale = 0;          // the outputs' greatest scale; 0 where unknown
};

// Qt's platforms for this start, in the order to try them; empty to leave the choice to the
// user's QT_QPA_PLATFORM or, with no display at all, to Qt.
std::string PlatformFor(const SessionFacts& session);

// Sets QT_QPA_PLATFORM from PlatformFor and this session, unless the user has set it; true when
// it set it. Call before the QApplication exists.
bool ChoosePlatform();

// Where no session bus is running (no address, no bus socket in the runtime folder), tells D-Bus
// so, which fails at once instead of starting a bus of our own. Call before the QApplication
// exists.
void NeverAutolaunchSessionBus();

}  // namespace quorvel::qt
