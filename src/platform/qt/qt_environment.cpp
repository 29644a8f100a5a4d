// The environment Qt starts in: its platform plugin, and D-Bus told not to start a bus.
#include "platform/qt/qt_environment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace quorvel::qt {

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
