// The Wayland clipboard set through the compositor's data-control protocol, which takes a
// selection from a client without keyboard focus: a copy chosen in the tray's menu while another
// window has the focus, or from a program drawn through Xwayland.
#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;

namespace quorvel::qt {

// A connection of its own to the session's compositor, served from the Qt event loop, so it works
// the same whether Qt draws on Wayland or on X11.
class WaylandDataControl {
 public:
  // Null when no Wayland display is named, it cannot be reached, or it offers no data control.
  static std::unique_ptr<WaylandDataControl> Connect();
  ~WaylandDataControl();
  WaylandDataControl(const WaylandDataControl&) = delete;
  WaylandDataControl& operator=(const WaylandDataControl&) = delete;

  // Makes `text` the session's clipboard, as plain text; false when the connection is gone.
  bool SetText(std::string_view text);
  // False once the compositor has gone or broken the connection.
  bool alive() const { return display_ != nullptr; }

 private:
  WaylandDataControl() = default;
  void Dispatch();
  void Drop();
  void DropSelection();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;
  std::string text_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quorvel::qt
