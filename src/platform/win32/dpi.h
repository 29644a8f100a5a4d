// The dots per inch that twips are converted with: the window's own where the system knows it
// (per-monitor awareness), else the system's.
#pragma once

#include "platform/win32/win32_api.h"

namespace quorvel {

int SystemDpi();
int WindowDpi(HWND hwnd);
// The outer rectangle of a window whose client area is `client`, at `dpi`.
RECT OuterRectForClient(RECT client, DWORD style, DWORD ex_style, int dpi);

}  // namespace quorvel
