// frmQuorvel's messages, its labels' presses, its menu commands, its timers and its tray icon's
// callbacks, each turned into a call of FrmQuorvel's handlers.
#include "platform/win32/main_window.h"

#include <commctrl.h>

#include "platform/win32/dpi.h"
#include "platform/win32/mouse_message.h"
#include "platform/win32/single_instance.h"

namespace quorvel {

namespace {

constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED
}  // namespace

void MainWindow::OnTimer(UINT_PTR id) {
  if (id == kTickTimer) {
    form_->Timer1_Timer();
    // The next tick just after the clock's whole second, where the rounded readout is furthest
    // from changing (SetTimer with the same id replaces the wait).
    SetTimer(hwnd_, kTickTimer,
             NextTickWaitMs(services_.clock.MillisecondsSinceStart(), kTimer1IntervalMs), nullptr);
  } else if (id == Win32TrayIcon::kRetryTimer) {
    tray_.OnRetryTimer();
  } else if (id == Win32TrayIcon::kRepaintTimer) {
    tray_.OnRepaintTimer();
  } else if (id == kRemapTimer) {
    KillTimer(hwnd_, kRemapTimer);
    MapAnew();
  }
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->form_ == nullptr)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    // A new taskbar may come with a new DPI: the picture is chosen again before it is offered.
    ChooseIcons(WindowDpi(hwnd_));
    tray_.OnTaskbarCreated();
    return 0;
  }
  // NOTE: answered here rather than in a comctl32 subclass of the window: under Wine that
  // subclass added five wake-ups a second to the idle program.
  if (message == started_again_ && started_again_ != 0) return AnswerStartedAgain(*form_);
  if (const std::int16_t button = ButtonOf(message)) {
    const int dpi = WindowDpi(hwnd_);
    form_->Form_MouseDown(button, ShiftOf(wparam), XTwips(lparam, dpi), YTwips(lparam, dpi));
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      OnTimer(wparam);
      return 0;
    case WM_SIZE:
      form_->Form_Resize();
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wparam, lparam);
      break;
    case WM_WINDOWPOSCHANGED:
      return OnWindowPosChanged(wparam, lparam);
    case WM_SYSCOLORCHANGE:
      FollowSystemColours();
      break;
    case WM_ERASEBKGND: {
      RECT area{};
      GetClientRect(hwnd_, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, Background());
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      if (const LRESULT brush =
              LabelColours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam))) {
        return brush;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && lparam == 0) {
        for (const MenuItemSpec& item : kPopUpItems) {
          if (MenuCommandId(item.id) != LOWORD(wparam)) continue;
          if (const ClickHandler handler = MenuClickHandler(item.id)) (form_.get()->*handler)();
          return 0;
        }
      }
      break;
    case kTrayMessage:
      // NOTE: the shell reports each press on the icon as a down and an up, and a double-click
      // as a message of its own besides; the menu opens on the right button's release, as the
      // shell's own menus do, and what a left click or double-click does is the handlers' say.
      switch (LOWORD(lparam)) {
        case WM_RBUTTONUP:
          form_->TrayIcon1_RightClick();
          break;
        case WM_LBUTTONUP:
          form_->TrayIcon1_Activate(TrayActivation::kClick);
          break;
        case WM_LBUTTONDBLCLK:
          form_->TrayIcon1_Activate(TrayActivation::kDoubleClick);
          break;
        default:
          break;
      }
      return 0;
    case kTrayHostMessage:
      form_->TrayIcon1_HostChanged();
      return 0;
    case kOpenMenuMessage:
      OpenMenu(wparam != 0, static_cast<UINT>(lparam));
      return 0;
    case WM_CLOSE: {
      std::int16_t cancel = 0;
      form_->Form_Unload(cancel);
      return 0;  // never DefWindowProc: the shutdown ends the process, the window is not destroyed
    }
    case WM_QUERYENDSESSION:
      // The user may still cancel the log-off: what the shutdown writes is written now, and the
      // program goes on.
      form_->SaveSettings();
      return TRUE;
    case WM_ENDSESSION:
      // A cancelled log-off leaves us running. A session that really ends gets the settings saved
      // and the icon withdrawn, then ends the process itself once we have answered.
      // NOTE: never ExitProcess inside this message: an exit from within it can stall, and the
      // session then waits on an answer that never comes (under Wine, until the user confirms
      // that the program is not responding).
      if (wparam != FALSE) form_->EndSession();
      return 0;
    case kDpiChangedMessage:
      Layout(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      ChooseIcons(HIWORD(wparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::LabelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self_ref) {
  auto* self = reinterpret_cast<MainWindow*>(self_ref);
  if (const std::int16_t button = ButtonOf(message)) {
    if (self->form_ != nullptr && id < kLabelCount) {
      const int dpi = WindowDpi(hwnd);
      const MouseDownHandler handler = kLabelMouseDown[id].handler;
      (self->form_.get()->*handler)(button, ShiftOf(wparam), XTwips(lparam, dpi),
                                    YTwips(lparam, dpi));
    }
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &MainWindow::LabelProc, id);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace quorvel
