// The start's display check and the exit hook.
#include "platform/qt/qt_session.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt/session_probe.h"
#include "platform/qt/x11_state.h"

namespace quorvel::qt {
namespace {

struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

std::mutex held_mutex;
std::vector<HeldMessage> held;
QtMessageHandler before_opening = nullptr;

std::string Named(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return std::string(variable).append(" is not set");
  if (!*value) return std::string(variable).append(" is empty");
  return std::string("cannot open ").append(variable).append("=").append(value);
}

// The line printed when no display can be opened: the displays of the platforms Qt tried, as
// QT_QPA_PLATFORM lists them (both where it lists none).
std::string NoDisplayLine() {
  const char* platforms = std::getenv("QT_QPA_PLATFORM");
  const std::string tried = platforms ? platforms : "";
  bool x11 = false;
  bool wayland = false;
  for (std::size_t start = 0; start <= tried.size();) {
    std::size_t end = tried.find(';', start);
    if (end == std::string::npos) end = tried.size();
    const std::string platform = tried.substr(start, end - start);
    x11 = x11 || platform.rfind("xcb", 0) == 0;
    wayland = wayland || platform.rfind("wayland", 0) == 0;
    start = end + 1;
  }
  if (!x11 && !wayland) x11 = wayland = true;
  std::string named;
  if (x11) named = Named("DISPLAY");
  if (wayland) named += (named.empty() ? "" : "; ") + Named("WAYLAND_DISPLAY");
  return "quorvel: no display to show the window on (" + named + ")";
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // NOTE: Qt ends a start whose platform plugin cannot open its display with qFatal, which
    // prints advice to reinstall and aborts with a core dump; nothing of Quorvel runs yet.
    const std::string line = NoDisplayLine() + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    _exit(1);
  }
  const std::lock_guard lock(held_mutex);
  held.push_back({type, context.file ? context.file : "", context.line,
                  context.function ? context.function : "",
                  context.category ? context.category : "", text});
}

std::function<void()> exit_hook;

extern "C" void RunExitHook() {
  if (!exit_hook) return;
  const std::function<void()> hook = std::move(exit_hook);
  exit_hook = nullptr;
  hook();
}

}  // namespace

DisplayOpening::DisplayOpening() {
  before_opening = qInstallMessageHandler(HoldMessage);
}

DisplayOpening::~DisplayOpening() {
  Opened();
}

void DisplayOpening::Opened() {
  if (!before_opening) return;
  qInstallMessageHandler(before_opening);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(held_mutex);
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    before_opening(m.type, context, m.text);
  }
  before_opening = nullptr;
}

void StartAgainIfSessionGoesOn(char** argv, bool chosen_here, bool of_compositor) {
  if (!of_compositor || QGuiApplication::platformName() != QLatin1String("xcb") ||
      !x11::ConnectionLost())
    return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!wayland || !*wayland || SocketPeer(WaylandSocketPath(wayland, runtime ? runtime : "")) < 0)
    return;
  // NOTE: on the Xwayland that KWin 5.27 starts after a crash, its window manager keeps neither
  // an X11 window's place nor its lack of a taskbar entry (a new window lands at 0,0, on the
  // taskbar), even for a program started long after. So a start that chose Xwayland comes back
  // natively; the user's own choice of platform is kept.
  if (chosen_here) setenv("QT_QPA_PLATFORM", "wayland", 1);
  std::fputs("quorvel: the X server has gone, the Wayland session goes on: starting again\n",
             stderr);
  // NOTE: the descriptors are all close-on-exec, the one-copy name among them, so the new start
  // holds that name afresh; Qt's threads end with the old image. The program is started by its
  // own path, not /proc/self/exe, which would name the process "exe"; one replaced meanwhile (an
  // upgrade) is started as it is now.
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  static constexpr char kDeleted[] = " (deleted)";
  constexpr std::size_t kDeletedLength = sizeof kDeleted - 1;
  const auto size = static_cast<std::size_t>(length);
  if (size > kDeletedLength && std::strcmp(path + size - kDeletedLength, kDeleted) == 0)
    path[size - kDeletedLength] = '\0';
  ::execv(path, argv);
  std::perror("quorvel: cannot start again");
}

ExitHook::ExitHook(std::function<void()> on_exit) {
  // Registered after every static object made so far, so the hook runs before their destructors.
  static const bool registered = std::atexit(RunExitHook) == 0;
  if (registered) exit_hook = std::move(on_exit);
}

ExitHook::~ExitHook() {
  exit_hook = nullptr;
}

}  // namespace quorvel::qt
