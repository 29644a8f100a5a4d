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
