// Clipboard, clock, screen, locale, process end and signals.
#include "platform/qt/qt_system.h"
#include "platform/qt/qt_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvel::qt {

void QtClipboard::SetText(std::string_view text) {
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
    if (!said_monotonic_) {
      std::fprintf(stderr,
                   "quorvel: no CLOCK_BOOTTIME (%s); the running time is CLOCK_MONOTONIC's, which "
                   "leaves out time asleep\n",
                   std::strerror(errno));
      said_monotonic_ = true;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
  }
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
}

// In device pixels, the same unit as the windows that are centred on it.
float QtScreen::WidthTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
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
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
  QCoreApplication::exit(0);
}

namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void OnShutdownSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)) {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr,
                 "quorvel: no pipe for SIGTERM, SIGINT and SIGHUP (%s); they end the program "
                 "without saving its settings\n",
                 std::strerror(errno));
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char buffer[64];
    while (read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (on_signal_) on_signal_();
  });
  struct sigaction action {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) {
      std::fprintf(stderr,
                   "quorvel: SIG%s cannot be caught (%s); it ends the program without saving "
                   "its settings\n",
                   sigabbrev_np(signal_number), std::strerror(errno));
    }
  }
  // NOTE: libxcb writes to the X server's socket with writev, so a write just after the server
  // went away would end the program by SIGPIPE, past the shutdown that Qt's exit on a broken
  // connection runs; ignored, the write fails and that shutdown runs.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    std::fprintf(stderr,
                 "quorvel: SIGPIPE cannot be ignored (%s); an X server that goes away may end the "
                 "program without saving its settings\n",
                 std::strerror(errno));
  }
}

RetryTimer::RetryTimer(std::function<bool()> retry) : retry_(std::move(retry)) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (retry_()) return;
    interval_ = std::min(interval_ * 2, kLongestInterval);
    timer_.start(interval_);
  });
}

void RetryTimer::Arm() {
  if (timer_.isActive()) return;
  interval_ = kFirstInterval;
  timer_.start(interval_);
}

ShutdownSignals::~ShutdownSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
}

void PreferX11() {
  const char* display = std::getenv("DISPLAY");
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (display && *display && !(chosen && *chosen)) setenv("QT_QPA_PLATFORM", "xcb", 0);
}

namespace {

bool IsSocket(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

void NeverAutolaunchSessionBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && IsSocket(std::string(runtime).append("/bus"))) return;
  // NOTE: with no address, libdbus "autolaunches": it forks this whole process to run
  // dbus-launch, which starts a bus daemon that outlives us, and Qt waits for that while the
  // first widget is built (the accessibility bridge and the tray both look for the session bus).
  // A desktop session always has its bus running; without one there is no tray or screen reader
  // on a bus to find. An address of a kind libdbus does not know fails at once, without the fork.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace quorvel::qt
