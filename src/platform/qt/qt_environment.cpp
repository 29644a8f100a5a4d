// The environment Qt starts in: its platform plugin, and D-Bus told not to start a bus.
#include "platform/qt/qt_environment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/qt/session_probe.h"

namespace quorvel::qt {

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool HasEntry(std::string_view list, std::string_view entry) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    if (list.substr(0, colon) == entry) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

// NOTE: per compositor. Through Xwayland, KWin keeps an X11 window where it asks to stand, keeps
// it above the others when asked, and gives it no taskbar entry, so minimising leaves it in the
// tray; natively it does none of these. GNOME's mutter (gnome-shell 43) keeps the place and the
// above-state too, and minimising hides the window in the tray. weston and the wlroots
// compositors (sway) place every X11 window themselves and keep neither its above-state nor its
// place, so Xwayland gains nothing there and costs a blurred window on a scaled output; every
// compositor not named here is met natively, as Qt would.
bool KeepsX11Promises(std::string_view compositor, std::string_view desktops) {
  if (compositor == "kwin_wayland" || compositor == "kwin_wayland_wrapper" ||
      compositor == "gnome-shell")
    return true;
  // The socket's owner may be out of sight (another PID namespace): the session's name then.
  return compositor.empty() && (HasEntry(desktops, "KDE") || HasEntry(desktops, "GNOME"));
}

}  // namespace

std::string PlatformFor(const SessionFacts& session) {
  if (!session.chosen.empty()) return {};
  // An X11 session, or no display at all.
  if (!session.wayland_display) return session.x_display ? "xcb" : "";
  // A Wayland session: the other platform stands by, so a dead X server cannot stop the start.
  // NOTE: an X11 window on a scaled output is drawn at scale 1 and stretched by the compositor.
  if (session.x_display && session.output_scale <= 1 &&
      KeepsX11Promises(session.compositor, session.desktops))
    return "xcb;wayland";
  return "wayland;xcb";
}

bool ChoosePlatform() {
  if (!Env("QT_QPA_PLATFORM").empty()) return false;
  SessionFacts session;
  session.x_display = !Env("DISPLAY").empty();
  const std::string socket =
      Env("WAYLAND_DISPLAY").empty()
          ? std::string()
          : WaylandSocketPath(Env("WAYLAND_DISPLAY"), Env("XDG_RUNTIME_DIR"));
  const int compositor = SocketPeer(socket);
  session.wayland_display = compositor >= 0;
  const std::string name = ProcessName(compositor);
  session.compositor = name;
  session.desktops =
      Env("XDG_CURRENT_DESKTOP").empty() ? Env("XDG_SESSION_DESKTOP") : Env("XDG_CURRENT_DESKTOP");
  // Only a session that might go through Xwayland needs its outputs' scale.
  if (session.wayland_display && session.x_display)
    session.output_scale = WaylandOutputScale(socket);
  const std::string platform = PlatformFor(session);
  return !platform.empty() && setenv("QT_QPA_PLATFORM", platform.c_str(), 1) == 0;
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
