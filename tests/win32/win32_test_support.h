// What the Windows backend's tests share: the real main window with recording parts, the message
// pump, and reading back what a window shows.
#pragma once

#include <functional>
#include <string>

#include "fake/fake_platform.h"
#include "platform/win32/main_window.h"
#include "platform/win32/message_loop.h"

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

// What a popup menu of this thread looked like while it was open.
struct OpenMenu {
  bool opened = false;
  UINT default_command = static_cast<UINT>(-1);
  POINT at{};  // its top-left corner
};
inline OpenMenu g_seen;

inline BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (std::wstring(name) != L"#32768" || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// Runs inside the menu's own loop: records the open menu, then closes it.
inline void CALLBACK InspectMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu_window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&menu_window));
  if (menu_window == nullptr) return;
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  g_seen.opened = true;
  RECT rect{};
  GetWindowRect(menu_window, &rect);
  g_seen.at = POINT{rect.left, rect.top};
  g_seen.default_command = GetMenuDefaultItem(menu, FALSE, 0);
  EndMenu();
}

// Does `action`, then handles messages for a while, noting any menu that opens.
inline OpenMenu WatchMenu(const std::function<void()>& action) {
  g_seen = OpenMenu{};
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, InspectMenu);
  action();
  Pump(400);
  KillTimer(nullptr, timer);
  return g_seen;
}

// The window that a press at `screen` reaches: the deepest visible child under the point that
// does not answer HTTRANSPARENT, found as the system routes mouse input.
inline HWND PressTarget(HWND top, POINT screen) {
  HWND target = top;
  for (bool descended = true; descended;) {
    descended = false;
    for (HWND child = GetWindow(target, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect{};
      GetWindowRect(child, &rect);
      if (!IsWindowVisible(child) || !PtInRect(&rect, screen)) continue;
      const LRESULT hit = SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      if (hit == HTTRANSPARENT) continue;
      target = child;
      descended = true;
      break;
    }
  }
  return target;
}

// Presses and releases `down` at a point of the main window's client area, in pixels.
inline void PressAt(HWND main, POINT client, UINT down) {
  POINT screen = client;
  ClientToScreen(main, &screen);
  SetCursorPos(screen.x, screen.y);
  const HWND target = PressTarget(main, screen);
  POINT local = screen;
  ScreenToClient(target, &local);
  const LPARAM at = MAKELPARAM(local.x, local.y);
  PostMessageW(target, down, 0, at);
  PostMessageW(target, down + 1, 0, at);
}

inline POINT CentreOf(HWND main, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ScreenToClient(main, &centre);
  return centre;
}

}  // namespace quorvel::win32_test
