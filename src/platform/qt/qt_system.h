// The small platform services on Linux and Qt: clipboard, boot-time clock, screen size, the
// locale's decimal separator, the orderly exit, and SIGTERM turned into an event-loop call.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/platform.h"
#include "platform/qt/qt_window.h"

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

// Turns SIGTERM, SIGINT and SIGHUP into one call of `on_signal` from the event loop. The signal
// handler only writes a byte to a pipe; nothing of Qt runs inside it.
class ShutdownSignals {
 public:
  explicit ShutdownSignals(std::function<void()> on_signal);
  ~ShutdownSignals();
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

 private:
  std::function<void()> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Calls `retry` from the event loop, once armed, until it returns true: after a quarter of a
// second, then at twice the pause each time, up to every 4 s. Unarmed, it never wakes.
class RetryTimer {
 public:
  explicit RetryTimer(std::function<bool()> retry);
  void Arm();

 private:
  static constexpr std::chrono::milliseconds kFirstInterval{250};
  static constexpr std::chrono::milliseconds kLongestInterval{4000};
  std::function<bool()> retry_;
  QTimer timer_;
  std::chrono::milliseconds interval_ = kFirstInterval;
};

// Chooses Qt's X11 platform when an X display exists and the user has chosen none: a native
// Wayland client can neither read nor place its window. Call before the QApplication exists.
void PreferX11();

// Where no session bus is running (no address, no bus socket in the runtime folder), tells D-Bus
// so, which fails at once instead of starting a bus of our own. Call before the QApplication
// exists.
void NeverAutolaunchSessionBus();

}  // namespace quorvel::qt
