// Clipboard, clock, screen, locale and the orderly exit on Qt.
#include "platform/qt/qt_system.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_wayland.h"

#include <time.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quorvel::qt {

void QtClipboard::SetText(std::string_view text) {
  // On X11 the X display's own clipboard takes it first: X programs there paste it from us, also
  // where that display is not the Wayland session's own (a nested or remote X server).
  const bool on_wayland = OnWayland();
  if (!on_wayland) SetQtText(text);
  // Connected at the first copy, and again after the compositor has dropped the connection.
  if (!data_control_ || !data_control_->alive()) data_control_ = WaylandDataControl::Connect();
  if (data_control_ && data_control_->SetText(text)) return;
  data_control_.reset();
  if (on_wayland) SetQtText(text);
}

void QtClipboard::SetQtText(std::string_view text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    std::fprintf(stderr, "quorvel: nothing copied: the desktop offers no clipboard\n");
    return;
  }
  clipboard->setText(ToQString(text), QClipboard::Clipboard);
}

std::uint64_t BootClock::MillisecondsSinceStart() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
    // The flag silences only the message: every reading tries CLOCK_BOOTTIME first.
    if (!said_monotonic_) {
      std::fprintf(stderr,
                   "quorvel: no CLOCK_BOOTTIME (%s); the running time is CLOCK_MONOTONIC's, which "
                   "leaves out time asleep\n",
                   std::strerror(errno));
      said_monotonic_ = true;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
  }
  // Seconds are widened before the multiplication and the nanoseconds cut to whole milliseconds: 5
  // s and 250,999,999 ns give 5250.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
}

// In device pixels, the same unit as the windows that are centred on it.
float QtScreen::WidthTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // At 96 dpi and ratio 1.5, a logical width of 1280 becomes 1920 device pixels at 144 to the
  // inch, so 19200 twips; without a screen the result is 0.
  return screen ? twips_.FromDevicePixels(twips_.LogicalToDevice(screen->geometry().width())) : 0;
}

float QtScreen::HeightTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? twips_.FromDevicePixels(twips_.LogicalToDevice(screen->geometry().height())) : 0;
}

std::string QtLocale::DecimalSeparator() const {
  return QLocale::system().decimalPoint().toStdString();
}

void QtProcess::EndNow() {
  if (ended_) return;
  ended_ = true;
  // Hidden here because exit() only asks the loop to return: the calling handler still runs to its
  // end first.
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
  QCoreApplication::exit(0);
}

}  // namespace quorvel::qt
