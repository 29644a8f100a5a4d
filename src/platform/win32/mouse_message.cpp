// Mouse messages turned into the mouse-down handlers' values.
#include "platform/win32/mouse_message.h"

#include "layout/layout.h"
#include "mainwindow/frm_quorvel.h"

namespace quorvel {

// The second press of a double-click arrives as a DBLCLK message in place of a DOWN one, so both
// count as presses; releases give 0.
std::int16_t ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return kLeftButton;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return kRightButton;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return kMiddleButton;
    default:
      return 0;
  }
}

std::int16_t ShiftOf(WPARAM wparam) {
  // wParam has no flag for Alt, so its state comes from GetKeyState, which is negative while the
  // key is down.
  return MakeShift((wparam & MK_SHIFT) != 0, (wparam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
}

float XTwips(LPARAM lparam, int dpi) {
  // The cast to short keeps the sign: a low word of 0xFFFF is -1, just left of the client area,
  // not 65535.
  return static_cast<float>(PixelsToTwips(static_cast<short>(LOWORD(lparam)), dpi));
}
float YTwips(LPARAM lparam, int dpi) {
  return static_cast<float>(PixelsToTwips(static_cast<short>(HIWORD(lparam)), dpi));
}

}  // namespace quorvel
