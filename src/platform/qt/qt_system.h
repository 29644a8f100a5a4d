// The small platform objects the handlers reach on Linux and Qt: the clipboard, the boot-time
// clock, the screen's size, the locale's decimal separator and the orderly exit.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/qt/qt_twips.h"
#include "platform/qt/wayland_data_control.h"

namespace quorvel::qt {

// On a Wayland session the text goes to the compositor's clipboard through its data control
// where it offers one, since the ordinary way needs the keyboard focus, which a copy chosen in the
// tray's menu does not have; on X11 to the X display's clipboard too; on a native Wayland session
// whose compositor offers none, Qt's clipboard.
class QtClipboard : public Clipboard {
 public:
  void SetText(std::string_view text) override;

 private:
  static void SetQtText(std::string_view text);
  std::unique_ptr<WaylandDataControl> data_control_;
};

// CLOCK_BOOTTIME: time asleep included, like the system's own count since start.
// Where the kernel has none, CLOCK_MONOTONIC stands in, and the first reading says so on stderr.
class BootClock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override;

 private:
  bool said_monotonic_ = false;
};

class QtScreen : public Screen {
 public:
  explicit QtScreen(Twips twips) : twips_(twips) {}
  float WidthTwips() const override;
  float HeightTwips() const override;

 private:
  Twips twips_;
};

class QtLocale : public Locale {
 public:
  std::string DecimalSeparator() const override;
};

// Leaves the event loop at once and lets main return, so Qt hands the clipboard to a clipboard
// manager and takes every window and the tray icon down on its way out.
class QtProcess : public Process {
 public:
  void EndNow() override;
  bool ended() const { return ended_; }

 private:
  bool ended_ = false;
};

}  // namespace quorvel::qt
