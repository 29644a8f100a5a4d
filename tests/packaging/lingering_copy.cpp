// Stands in for a running Quorvel whose process outlives its main window: it shows a window of
// Quorvel's main window class, and when that window is closed it goes on for the milliseconds
// given on its command line before it ends, holding its executable open all the while.
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  const DWORD linger = static_cast<DWORD>(std::wcstoul(command_line, nullptr, 10));
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"QuorvelMain";
  if (RegisterClassW(&window_class) == 0) return 1;
  HWND window = CreateWindowExW(0, L"QuorvelMain", L"Quorvel lingering", WS_OVERLAPPEDWINDOW, 100,
                                100, 300, 80, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Sleep(linger);
  return 0;
}
