// The dots per inch that twips are converted with: the window's own where the system knows it
// (per-monitor awareness), else the system's.
#pragma once

#include "layout/layout.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

int SystemDpi();
int WindowDpi(HWND hwnd);
// Pixels at `dpi` as the twips the platform interfaces report.
inline float ToTwips(int pixels, int dpi) {
  return static_cast<float>(PixelsToTwips(pixels, dpi));
}
// A system metric (an icon's side, say) as the system gives it at `dpi`.
int MetricForDpi(int metric, int dpi);
// The outer rectangle of a window whose client area is `client`, at `dpi`.
RECT OuterRectForClient(RECT client, DWORD style, DWORD ex_style, int dpi);

}  // namespace quorvel
