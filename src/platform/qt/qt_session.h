// How Quorvel meets its desktop session on Qt: a start with no display to open, and an end that
// Qt itself brings about (the X server gone), which must still keep the settings.
#pragma once

#include <functional>

namespace quorvel::qt {

// Holds back Qt's messages while the QApplication opens the display. When no display can be
// opened, prints one line that says so and exits with status 1, where Qt would print several
// and abort; once Opened() is called, the messages held back go out as Qt would have sent them.
// Make one before the QApplication, and call Opened() once it exists.
class DisplayOpening {
 public:
  DisplayOpening();
  ~DisplayOpening();
  DisplayOpening(const DisplayOpening&) = delete;
  DisplayOpening& operator=(const DisplayOpening&) = delete;

  void Opened();
};

// When the X server has gone under a program on Qt's X11 platform while the Wayland compositor
// that ran it as Xwayland is still there (Xwayland crashed; the session goes on), starts the
// program anew in this process: natively where ChoosePlatform chose the platform
// (`chosen_here`), else on the platform the user chose, the next Xwayland. Returns only where it
// does not: the X server was not the compositor's Xwayland at the start (`of_compositor`: an X11
// session's end), or no compositor answers now. Call from the exit that Qt's X11 plugin makes,
// once the settings are written.
void StartAgainIfSessionGoesOn(char** argv, bool chosen_here, bool of_compositor);

// Runs `on_exit` if the process is ended by exit() while this object lives: Qt's X11 plugin ends
// the program that way when its connection to the X server breaks.
class ExitHook {
 public:
  explicit ExitHook(std::function<void()> on_exit);
  ~ExitHook();
  ExitHook(const ExitHook&) = delete;
  ExitHook& operator=(const ExitHook&) = delete;
};

}  // namespace quorvel::qt
