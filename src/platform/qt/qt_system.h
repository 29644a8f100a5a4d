// The small platform objects the handlers reach on Linux and Qt: the clipboard, the boot-time
// clock, the screen's size, the locale's decimal separator and the orderly exit.
#pragma once

#include "platform/platform.h"
#include "platform/qt/qt_twips.h"

namespace quorvel::qt {

class QtClipboard : public Clipboard {
 public:
  void SetText(std::string_view text) override;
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
