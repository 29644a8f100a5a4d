// The notification-area icon as the program sees it: a tip text, a visibility switch, and two
// events (RightClick, LeftDoubleClick) that the backend delivers to frmQuorvel's handlers.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Gives back exactly the text last written, or the initial text before the first write.
  virtual std::string TipText() const = 0;
  virtual void SetTipText(std::string_view text) = 0;
  // False withdraws the icon from the notification area at once.
  virtual void SetIconVisible(bool visible) = 0;
  // Whether the desktop has a notification area to show the icon in at all.
  virtual bool Available() const = 0;
};

// The tip the icon carries from its creation until the first tick writes the readout.
inline constexpr std::string_view kInitialTipText = "Quorvel";

}  // namespace quorvel
