// The session probes: socket peers through SO_PEERCRED, process names from /proc, and the
// outputs' scale from one short Wayland connection.
#include "platform/qt/session_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <vector>

namespace quorvel::qt {

// An absolute wayland_display is used as it stands; any other name is joined to runtime_dir by one
// slash. With "/run/user/1000/" and an empty display the result is "/run/user/1000/wayland-0".
std::string WaylandSocketPath(std::string_view wayland_display, std::string_view runtime_dir) {
  if (!wayland_display.empty() && wayland_display.front() == '/')
    return std::string(wayland_display);
  if (runtime_dir.empty()) return {};
  std::string path(runtime_dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += '/';
  path += wayland_display.empty() ? std::string_view("wayland-0") : wayland_display;
  return path;
}

int SocketPeer(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, which leaves room for the terminating NUL.
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  // In the abstract namespace every byte within the length belongs to the name, so passing the
  // size of the whole structure would name another socket, one with trailing zeros.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path.front() == '@') {
    address.sun_path[0] = '\0';
  } else {
    ++length;  // the terminating NUL of a path
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int pid = -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel reports the credentials it recorded when the server began to listen, so nothing
    // has to be sent or accepted. A failed query gives 0, since something did answer.
    pid = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
  }
  ::close(fd);
  return pid;
}

std::string XSocketOf(std::string_view display) {
  // Four characters go, not five: "unix:0" becomes ":0", the form tested next.
  if (display.substr(0, 5) == "unix:") display.remove_prefix(4);
  if (display.empty() || display.front() != ':') return {};
  std::string_view number = display.substr(1);
  // The screen number is cut off, so ":1.0" gives "@/tmp/.X11-unix/X1"; without a dot, find
  // returns npos and the whole rest is kept.
  number = number.substr(0, number.find('.'));
  if (number.empty() ||
      !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
    return {};
  return "@/tmp/.X11-unix/X" + std::string(number);
}

// The kernel cuts this name to 15 characters. If the process has ended, the file does not open and
// the name stays empty.
std::string ProcessName(int pid) {
  if (pid <= 0) return {};
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool XDisplayOfCompositor(std::string_view display, std::string_view wayland_display,
                          std::string_view runtime_dir) {
  if (display.empty() || wayland_display.empty()) return false;
  const int compositor = SocketPeer(WaylandSocketPath(wayland_display, runtime_dir));
  const std::string x_socket = XSocketOf(display);  // empty for another host's
  if (compositor < 0 || x_socket.empty()) return false;
  // Two peers that are both 0 are not taken as the same process, hence the test for a positive
  // number below; an X server of 0 also has no name, so the answer is then false.
  const int x_server = SocketPeer(x_socket);
  // NOTE: weston, sway and KWin listen on Xwayland's sockets themselves.
  return x_server < 0 || (x_server > 0 && x_server == compositor) ||
         ProcessName(x_server) == "Xwayland";
}

namespace {

// Handed to the listeners as their data; `greatest` stays 0 until an output is bound.
struct Outputs {
  int greatest = 0;
  std::vector<wl_output*> bound;
};

void OutputScale(void* data, wl_output*, int32_t factor) {
  auto* outputs = static_cast<Outputs*>(data);
  outputs->greatest = std::max(outputs->greatest, static_cast<int>(factor));
}
void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
// The two null entries are for events newer than version 2, the version bound in Global, so they
// are not called.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    nullptr,    nullptr};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  // The scale event came with version 2 of wl_output, so an older output could not tell its scale.
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
  auto* outputs = static_cast<Outputs*>(data);
  auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  outputs->bound.push_back(output);
  outputs->greatest = std::max(outputs->greatest, 1);  // an output that sends no scale has 1
  wl_output_add_listener(output, &kOutputListener, outputs);
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

// Outputs scaled 1 and 2 give 2. The listeners run only inside the two round trips, while
// `outputs` is still alive on the stack.
int WaylandOutputScale(const std::string& path) {
  if (path.empty()) return 0;
  wl_display* display = wl_display_connect(path.c_str());
  if (!display) return 0;
  Outputs outputs;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &outputs);
  // The first round trip lists the globals; the second brings each bound output's scale.
  const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  // Proxies are destroyed before the disconnect, which frees the display they belong to.
  for (wl_output* output : outputs.bound) wl_output_destroy(output);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered ? outputs.greatest : 0;
}

}  // namespace quorvel::qt
