// The least a Win32 program with a one-second tick can do: one window, SetTimer, nothing else.
// Its wake-ups under Wine are the floor that Quorvel.exe is measured against. Built a second time
// with BARE_TRAY_TIP, it also keeps a notification-area icon whose tip changes at every tick, the
// one piece of cross-process work a tick of Quorvel.exe must do.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace {

#ifdef BARE_TRAY_TIP
constexpr wchar_t kTitle[] = L"bare-tray";
#else
constexpr wchar_t kTitle[] = L"bare-timer";
#endif

[[maybe_unused]] NOTIFYICONDATAW TrayData(HWND hwnd, UINT flags) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd;
  data.uID = 1;
  data.uFlags = flags;
  data.uCallbackMessage = WM_APP;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  return data;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
#ifdef BARE_TRAY_TIP
  static unsigned ticks = 0;
  if (message == WM_TIMER) {
    NOTIFYICONDATAW data = TrayData(hwnd, NIF_TIP);
    std::swprintf(data.szTip, sizeof data.szTip / sizeof data.szTip[0], L"bare-tray: %u", ++ticks);
    Shell_NotifyIconW(NIM_MODIFY, &data);
    return 0;
  }
#endif
  if (message == WM_DESTROY) {
#ifdef BARE_TRAY_TIP
    NOTIFYICONDATAW data = TrayData(hwnd, 0);
    Shell_NotifyIconW(NIM_DELETE, &data);
#endif
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"BareTimer";
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&window_class);
  HWND hwnd = CreateWindowExW(0, L"BareTimer", kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 320, 80, nullptr, nullptr, instance, nullptr);
#ifdef BARE_TRAY_TIP
  NOTIFYICONDATAW data = TrayData(hwnd, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  std::wcscpy(data.szTip, L"bare-tray");
  Shell_NotifyIconW(NIM_ADD, &data);
#endif
  SetTimer(hwnd, 1, 1000, nullptr);
  ShowWindow(hwnd, show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
