// DPI queries. The per-monitor functions are looked up at run time, so the executable still
// starts on systems older than Windows 10.
#include "platform/win32/dpi.h"

namespace quorvel {

namespace {

template <typename Function>
Function User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through void(*)(), which converts to any function pointer type without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

}  // namespace

int SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr && hwnd != nullptr) {
    const UINT dpi = get_dpi_for_window(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

int MetricForDpi(int metric, int dpi) {
  using MetricsForDpiFn = int(WINAPI*)(int, UINT);
  static const auto metrics_for_dpi = User32Function<MetricsForDpiFn>("GetSystemMetricsForDpi");
  if (metrics_for_dpi != nullptr) return metrics_for_dpi(metric, static_cast<UINT>(dpi));
  // Before Windows 10 the metrics are the system DPI's; scaled to the one asked for.
  return MulDiv(GetSystemMetrics(metric), dpi, SystemDpi());
}

RECT OuterRectForClient(RECT client, DWORD style, DWORD ex_style, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = User32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT outer = client;
  if (adjust_for_dpi != nullptr &&
      adjust_for_dpi(&outer, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    return outer;
  }
  outer = client;
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  return outer;
}

}  // namespace quorvel
