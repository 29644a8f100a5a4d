// The platform a start chooses from what its session says, and the probes that read the session.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/qt_environment.h"
#include "platform/qt/session_probe.h"

namespace quorvel::qt {
namespace {

TEST(PlatformFor, KeepsTheUsersChoiceAndGoesThroughXwaylandOnlyWhereItKeepsThePromises) {
  struct Case {
    SessionFacts session;
    const char* platform;
  };
  const Case cases[] = {
      // The user's QT_QPA_PLATFORM always wins, whatever the session.
      {{"wayland", true, true, "kwin_wayland", "KDE", 1}, ""},
      {{"xcb", true, true, "sway", "sway", 2}, ""},
      // An X11 session, or no display at all.
      {{"", true, false, "", "XFCE", 0}, "xcb"},
      {{"", false, false, "", "", 0}, ""},
      // KWin, unscaled: through Xwayland, with its Wayland display to fall back on.
      {{"", true, true, "kwin_wayland", "KDE", 1}, "xcb;wayland"},
      {{"", true, true, "kwin_wayland_wrapper", "", 1}, "xcb;wayland"},
      {{"", true, true, "", "KDE", 0}, "xcb;wayland"},  // the compositor out of sight
      // GNOME's mutter keeps the same promises through Xwayland.
      {{"", true, true, "gnome-shell", "GNOME", 1}, "xcb;wayland"},
      {{"", true, true, "", "ubuntu:GNOME", 1}, "xcb;wayland"},
      {{"", true, true, "gnome-shell", "GNOME", 2}, "wayland;xcb"},
      // KWin on a scaled output, or with no Xwayland: natively.
      {{"", true, true, "kwin_wayland", "KDE", 2}, "wayland;xcb"},
      {{"", false, true, "kwin_wayland", "KDE", 1}, "wayland;xcb"},
      // weston, sway and the compositors not known: natively, X11 to fall back on.
      {{"", true, true, "weston", "weston", 1}, "wayland;xcb"},
      {{"", true, true, "sway", "sway", 1}, "wayland;xcb"},
      {{"", true, true, "Hyprland", "Hyprland", 1}, "wayland;xcb"},
      // The session's name counts only where the compositor cannot be seen.
      {{"", true, true, "sway", "KDE", 1}, "wayland;xcb"},
      {{"", true, true, "", "XFCE:KDEish", 1}, "wayland;xcb"},
  };
  for (const Case& c : cases) {
    const SessionFacts& s = c.session;
    SCOPED_TRACE(std::string(s.chosen) + " x11=" + std::to_string(s.x_display) +
                 " wayland=" + std::to_string(s.wayland_display) + " " + std::string(s.compositor) +
                 " " + std::string(s.desktops) + " scale " + std::to_string(s.output_scale));
    EXPECT_EQ(PlatformFor(s), c.platform);
  }
}

TEST(SessionProbe, FindsTheSocketsAndTheProcessThatServesThem) {
  EXPECT_EQ(WaylandSocketPath("wayland-1", "/run/user/1000/"), "/run/user/1000/wayland-1");
  EXPECT_EQ(WaylandSocketPath("", "/run/user/1000"), "/run/user/1000/wayland-0");
  EXPECT_EQ(WaylandSocketPath("/srv/w.sock", ""), "/srv/w.sock");
  EXPECT_EQ(WaylandSocketPath("wayland-1", ""), "");
  EXPECT_EQ(XSocketOf(":7"), "@/tmp/.X11-unix/X7");
  EXPECT_EQ(XSocketOf("unix:7.1"), "@/tmp/.X11-unix/X7");
  EXPECT_EQ(XSocketOf("otherhost:7"), "");
  EXPECT_EQ(XSocketOf(":x"), "");

  // A socket of this process's own, by path and in the abstract namespace.
  const std::string path = "/tmp/quorvel-probe-" + std::to_string(::getpid());
  for (const std::string& name : {path, "@" + path}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SocketPeer(name), -1) << "nobody listens yet";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name.front() == '@') address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (name.front() == '@' ? 0 : 1));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(SocketPeer(name), ::getpid());
    ::close(fd);
    if (name.front() != '@') ::unlink(name.c_str());
  }
  EXPECT_EQ(ProcessName(::getpid()), "quorvel_platfor");  // the kernel keeps 15 characters
  EXPECT_EQ(ProcessName(0), "");
  EXPECT_EQ(WaylandOutputScale(path), 0) << "no compositor there";
}

}  // namespace
}  // namespace quorvel::qt
