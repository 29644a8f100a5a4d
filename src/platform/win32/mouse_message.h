// A mouse message's button, keys and place, as the mouse-down handlers take them.
#pragma once

#include <cstdint>

#include "platform/win32/win32_api.h"

namespace quorvel {

// The button value the mouse-down handlers expect, or 0 for any other message.
std::int16_t ButtonOf(UINT message);
// The keys held as the mouse-down handlers take them.
std::int16_t ShiftOf(WPARAM wparam);
// The pointer's place in a mouse message, in twips of the client area at `dpi`.
float XTwips(LPARAM lparam, int dpi);
float YTwips(LPARAM lparam, int dpi);

}  // namespace quorvel
