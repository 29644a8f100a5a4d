// A top-level window's verbs on the Win32 API, in twips of its outer frame at its DPI.
#include "platform/win32/win32_window.h"

#include "layout/layout.h"
#include "platform/win32/dpi.h"

namespace quorvel {

namespace {

// The offset of workspace coordinates, which GetWindowPlacement uses, from screen coordinates.
POINT WorkspaceOffset(const RECT& near_rect) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const HMONITOR monitor = MonitorFromRect(&near_rect, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return POINT{0, 0};
  return POINT{info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

}  // namespace

WindowState Win32Window::State() const {
  return hwnd_ != nullptr && IsIconic(hwnd_) ? WindowState::kMinimised : WindowState::kNormal;
}

void Win32Window::SetState(WindowState state) {
  if (hwnd_ == nullptr) return;
  placing_ = true;
  if (state == WindowState::kMinimised) {
    if (!IsIconic(hwnd_)) ShowWindow(hwnd_, SW_MINIMIZE);
  } else if (IsIconic(hwnd_)) {
    ShowWindow(hwnd_, SW_RESTORE);
  }
  placing_ = false;
}

void Win32Window::SetVisible(bool visible) {
  if (hwnd_ == nullptr) return;
  placing_ = true;
  // NOTE: shown in the normal state: a window hidden as minimised is still iconic, and SW_SHOW
  // would show it minimised.
  if (visible) {
    ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  } else {
    ShowWindow(hwnd_, SW_HIDE);
  }
  placing_ = false;
}

RECT Win32Window::NormalRect() const {
  RECT rect{};
  if (hwnd_ == nullptr) return rect;
  // NOTE: a minimised window's rectangle is the icon's; its own is in its placement record.
  if (IsIconic(hwnd_)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(hwnd_, &placement)) {
      rect = placement.rcNormalPosition;
      const POINT offset = WorkspaceOffset(rect);
      OffsetRect(&rect, offset.x, offset.y);
    }
    return rect;
  }
  GetWindowRect(hwnd_, &rect);
  return rect;
}

void Win32Window::MoveTo(int left_px, int top_px) {
  if (hwnd_ == nullptr) return;
  if (IsIconic(hwnd_)) {
    // NOTE: a minimised window stands at the icon's place; the place it is restored to, which is
    // the one the handlers mean, is kept in its placement record.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(hwnd_, &placement)) return;
    RECT rect = placement.rcNormalPosition;
    const POINT offset = WorkspaceOffset(rect);
    OffsetRect(&rect, left_px - offset.x - rect.left, top_px - offset.y - rect.top);
    placement.rcNormalPosition = rect;
    placement.flags = 0;
    placement.showCmd = IsWindowVisible(hwnd_) ? SW_SHOWMINNOACTIVE : SW_HIDE;
    placing_ = true;
    SetWindowPlacement(hwnd_, &placement);
    placing_ = false;
    return;
  }
  placing_ = true;
  SetWindowPos(hwnd_, nullptr, left_px, top_px, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
}

float Win32Window::Top() const {
  return ToTwips(NormalRect().top, WindowDpi(hwnd_));
}
float Win32Window::Left() const {
  return ToTwips(NormalRect().left, WindowDpi(hwnd_));
}

// Window coordinates pass through 16-bit fields in the messages that report them (and through
// X11's under Wine); a farther edge could not be told back.
float Win32Window::MaxEdgeTwips() const {
  return ToTwips(kMaxEdgePixels, WindowDpi(hwnd_));
}

float Win32Window::OuterWidth() const {
  const RECT rect = NormalRect();
  return ToTwips(rect.right - rect.left, WindowDpi(hwnd_));
}
float Win32Window::OuterHeight() const {
  const RECT rect = NormalRect();
  return ToTwips(rect.bottom - rect.top, WindowDpi(hwnd_));
}

void Win32Window::Move(std::optional<float> left, std::optional<float> top) {
  const int dpi = WindowDpi(hwnd_);
  const RECT rect = NormalRect();
  MoveTo(left ? TwipsToPixels(*left, dpi) : rect.left, top ? TwipsToPixels(*top, dpi) : rect.top);
}

void Win32Window::SetTopmost(bool topmost) {
  if (hwnd_ == nullptr) return;
  // NOTE: SWP_NOACTIVATE, or SetWindowPos would activate the window, and a hidden one must stay
  // out of sight.
  SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::SetTaskbarButton(bool shown) {
  if (hwnd_ == nullptr) return;
  const LONG_PTR ex_style = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  const LONG_PTR wanted = shown ? (ex_style | WS_EX_APPWINDOW) : (ex_style & ~WS_EX_APPWINDOW);
  if (wanted == ex_style) return;
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, wanted);
  if (IsWindowVisible(hwnd_)) {
    // NOTE: the taskbar reads WS_EX_APPWINDOW only when a window is shown, so show it anew.
    ShowWindow(hwnd_, SW_HIDE);
    ShowWindow(hwnd_, SW_SHOW);
  }
}

void Win32Window::Activate() {
  if (hwnd_ == nullptr) return;
  // NOTE: Wine does not restack a window whose program is not in the foreground on
  // SetForegroundWindow alone; BringWindowToTop raises it above the windows that cover it.
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
}

void Win32Window::Close() {
  if (hwnd_ == nullptr) return;
  const HWND hwnd = hwnd_;
  hwnd_ = nullptr;
  DestroyWindow(hwnd);
}

}  // namespace quorvel
