// What the program puts on its notification-area icon of its own accord; the icon's interface is
// TrayIcon in platform/platform.h, beside the other things the core reaches a platform through.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace quorvel {

// The tip the icon carries from its creation until the first tick writes the readout, and what
// Copy To Clipboard copies before that tick.
inline constexpr std::string_view kInitialTipText = "Quorvel";

}  // namespace quorvel
