// The hidden owner that keeps frmQuorvel off the taskbar, and how it is attached under Wine: only
// once the window is on screen, and the window mapped anew after a window manager took it over.
#include "platform/win32/main_window.h"

namespace quorvel {

// True when the program runs under Wine rather than on Windows itself.
bool MainWindow::RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void MainWindow::OnShowWindow(WPARAM wparam, LPARAM lparam) {
  // Shown by a ShowWindow call (not along with an owner): mapped unowned, see the constructor.
  if (own_after_map_ && wparam != FALSE && lparam == 0) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, 0);
  }
}

LRESULT MainWindow::OnWindowPosChanged(WPARAM wparam, LPARAM lparam) {
  // WM_SIZE and WM_MOVE come from the default handling; the owner is handed back after it.
  const LRESULT result = DefWindowProcW(hwnd_, WM_WINDOWPOSCHANGED, wparam, lparam);
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
  if (own_after_map_ && (pos->flags & SWP_SHOWWINDOW) != 0) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
    // NOTE: Wine tells the window manager of the new owner (no taskbar button) only when the
    // frame is said to have changed.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // NOTE: a window manager that starts while the window is on screen (a restart, or another
  // one replacing it) takes the window over as the owned one it is by then, and icewm reports
  // a transient one title bar lower than it stands: Wine's idea of the window drifts, and
  // presses on it land on nothing. The move it reports is the only sign the window gets, so
  // a move from outside (not one of ours) maps the window anew, unowned as at its first map,
  // once the moves have settled; the window manager's answer to that is let pass.
  const bool moved_from_outside =
      !placing_ && !window_.Placing() &&
      (pos->flags & (SWP_NOMOVE | SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0;
  if (own_after_map_ && moved_from_outside && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) &&
      GetTickCount64() - mapped_anew_at_ > kRemapDelayMs) {
    SetTimer(hwnd_, kRemapTimer, kRemapDelayMs, nullptr);
  }
  return result;
}

void MainWindow::MapAnew() {
  if (form_->Ended() || !IsWindowVisible(hwnd_) || IsIconic(hwnd_)) return;
  mapped_anew_at_ = GetTickCount64();
  const bool active = GetForegroundWindow() == hwnd_;
  ShowWindow(hwnd_, SW_HIDE);
  ShowWindow(hwnd_, active ? SW_SHOW : SW_SHOWNA);
}

}  // namespace quorvel
