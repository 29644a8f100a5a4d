// What a start learns of its desktop session before Qt starts: which programs serve its Wayland
// and X displays, and how far the compositor scales its outputs.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::qt {

// The Wayland compositor's socket that WAYLAND_DISPLAY names: a path, or a name in the runtime
// folder ("wayland-0" when WAYLAND_DISPLAY is empty). Empty where no client could connect.
std::string WaylandSocketPath(std::string_view wayland_display, std::string_view runtime_dir);

// The process that listens on the Unix socket at `path` (a leading '@' names the abstract
// namespace), from the kernel's record of the peer: -1 where none answers, 0 where one answers
// from out of sight (another PID namespace).
int SocketPeer(const std::string& path);

// The X server's socket for DISPLAY (":N" or "unix:N" on this machine), in the abstract
// namespace; empty for a display on another host.
std::string XSocketOf(std::string_view display);

// The short name the kernel keeps for process `pid` ("sway", "kwin_wayland"); empty if unknown.
std::string ProcessName(int pid);

// Whether the X display `display` is the Wayland compositor's own Xwayland, or has no server
// while the compositor answers (so a start goes to the compositor): one desktop either way.
bool XDisplayOfCompositor(std::string_view display, std::string_view wayland_display,
                          std::string_view runtime_dir);

// The greatest scale of the compositor's outputs at the socket `path`, 1 where all are unscaled,
// 0 where the compositor cannot be reached or names no output.
int WaylandOutputScale(const std::string& path);

}  // namespace quorvel::qt
