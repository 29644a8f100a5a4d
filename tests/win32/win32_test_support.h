// What the Windows backend's tests share: the real main window with recording parts, the message
// pump, and reading back what a window shows.
#pragma once

#include <string>

#include "fake/fake_platform.h"
#include "platform/win32/main_window.h"

namespace quorvel::win32_test {

// The real backend with a recording store and process, so a test sees what was written and that
// the process would have ended.
struct App {
  App() { window.Start(); }
  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  fake::FixedClock clock;
  MainWindow window{GetModuleHandleW(nullptr), {store, process, clock}};
};

// Handles messages as the program's loop does, for `ms` milliseconds.
inline void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchOne(message);
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

inline std::wstring Text(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

// Chooses a menu item as a click on it does.
inline void Command(MainWindow& window, MenuId id) {
  PostMessageW(window.hwnd(), WM_COMMAND, MenuCommandId(id), 0);
  Pump(100);
}

// Posts a tray icon's mouse message to its owner, as the shell does.
inline void Tray(MainWindow& window, UINT mouse_message) {
  PostMessageW(window.hwnd(), MainWindow::kTrayMessage, 1, static_cast<LPARAM>(mouse_message));
}

inline bool Topmost(HWND hwnd) {
  return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Whether the shell holds `owner`'s icon: only an icon it holds can be modified.
inline bool IconPresent(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

inline BOOL CALLBACK CountAbout(HWND hwnd, LPARAM count) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring(name) == AboutWindow::ClassName()) ++*reinterpret_cast<int*>(count);
  return TRUE;
}
inline int AboutBoxes() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountAbout, reinterpret_cast<LPARAM>(&count));
  return count;
}
inline HWND AboutBox() {
  return FindWindowW(AboutWindow::ClassName(), nullptr);
}

// Clicks `control` with the left button at a point inside it.
inline void ClickAt(HWND control) {
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

}  // namespace quorvel::win32_test
