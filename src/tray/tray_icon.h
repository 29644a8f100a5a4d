// TrayIcon1 as the core sees it: the icon's interface, how a host reports a press on it, and what
// the program puts on it of its own accord. Backends implement TrayIcon; the core only calls it.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

// How a notification-area host reports a left-button press on the icon: a single click, a
// double-click, or a D-Bus host's Activate, which stands for either and gives no double-click.
enum class TrayActivation { kClick, kDoubleClick, kHostActivate };

// TrayIcon1, the notification-area icon: a tip text, a visibility switch, and two events
// (RightClick, LeftDoubleClick) that the backend delivers to frmQuorvel's handlers, with a third,
// HostChanged, when the notification area comes or goes.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetTipText(std::string_view text) = 0;
  // False withdraws the icon from the notification area at once.
  virtual void SetIconVisible(bool visible) = 0;
  // Whether a notification area is there that takes this icon, so the user can come back to a
  // hidden window through it. The backend calls TrayIcon1_HostChanged when this changes.
  virtual bool Available() const = 0;
  // Whether a host holds the icon now. A host that has been offered the icon may not have taken
  // it yet, or may drop it later while it stays on the desktop: then Available() is true and
  // Held() false. The backend calls TrayIcon1_HostChanged when this changes too. A backend that
  // cannot tell the two apart answers what Available() answers.
  virtual bool Held() const { return Available(); }
};

// How long a tray may not hold the icon before a window hidden in it comes back: a panel that
// restarts, or a host that drops the icon and is given it again, is back within this.
inline constexpr std::uint64_t kTrayGraceMs = 2000;

// What a backend sees of the notification areas on the desktop.
struct TrayHosts {
  bool watcher = false;      // a StatusNotifierWatcher, which hands the item to its D-Bus host
  bool xembed_tray = false;  // an XEmbed tray, in which the icon docks
  // That XEmbed tray only hands what docks in it on to a StatusNotifierWatcher as an item of its
  // own, and shows nothing itself.
  bool xembed_tray_is_proxy = false;
};

// Whether the icon can be seen somewhere, so that a window hidden in the tray can come back
// through it. A proxy tray whose watcher has gone takes the icon and shows it nowhere.
constexpr bool IconCanBeSeen(const TrayHosts& hosts) {
  return hosts.watcher || (hosts.xembed_tray && !hosts.xembed_tray_is_proxy);
}

// The tip the icon carries from its creation until the first tick writes the readout, and what
// Copy To Clipboard copies before that tick.
inline constexpr std::string_view kInitialTipText = "Quorvel";

}  // namespace quorvel
