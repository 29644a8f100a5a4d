// The primary display's size at the system DPI.
#include "platform/win32/win32_screen.h"

#include "layout/layout.h"
#include "platform/win32/dpi.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

float Win32Screen::WidthTwips() const {
  return ToTwips(GetSystemMetrics(SM_CXSCREEN), SystemDpi());
}
float Win32Screen::HeightTwips() const {
  return ToTwips(GetSystemMetrics(SM_CYSCREEN), SystemDpi());
}

}  // namespace quorvel
