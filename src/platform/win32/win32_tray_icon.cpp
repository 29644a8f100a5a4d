// The notification-area icon: offered once the window has loaded, kept up to date, re-added when
// the taskbar restarts, and deleted at once when it is switched off, so no icon outlives the
// program.
#include "platform/win32/win32_tray_icon.h"

#include "platform/win32/debug_output.h"
#include "platform/win32/wide_text.h"

namespace quorvel {

namespace {

constexpr UINT kIconId = 1;

// Copies `wide` into `out` (`capacity` units with the terminating NUL), cut so no surrogate pair
// is split.
void CopyTip(const std::wstring& wide, wchar_t* out, std::size_t capacity) {
  std::size_t count = wide.size();
  if (count > capacity - 1) {
    count = capacity - 1;
    if (wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
  }
  wide.copy(out, count);
  out[count] = L'\0';
}

}  // namespace

Win32TrayIcon::Win32TrayIcon(ShellNotify notify, UINT retry_ms, TaskbarPresent taskbar_present,
                             UINT repaint_ms)
    : notify_(notify),
      taskbar_present_(taskbar_present),
      retry_ms_(retry_ms),
      repaint_ms_(repaint_ms) {
  KeepTip(kInitialTipText);
}

void Win32TrayIcon::KeepTip(std::string_view text) {
  WidenInto(text, wide_);
  CopyTip(wide_, tip_, kMaxTipChars + 1);
}

Win32TrayIcon::~Win32TrayIcon() {
  SetIconVisible(false);
}

void Win32TrayIcon::Attach(HWND owner, UINT callback, HICON icon, UINT host_changed) {
  owner_ = owner;
  callback_ = callback;
  host_changed_ = host_changed;
  icon_ = icon;
}

NOTIFYICONDATAW Win32TrayIcon::Data(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = flags;
  data.uCallbackMessage = callback_;
  data.hIcon = icon_;
  for (std::size_t i = 0; i <= kMaxTipChars; ++i) data.szTip[i] = tip_[i];
  return data;
}

bool Win32TrayIcon::TryAdd() {
  if (!wanted_ || owner_ == nullptr) return added_;
  if (!added_) {
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (notify_(NIM_ADD, &data)) {
      SetAdded(true);
      Repaint(true);
    } else {
      // Already there (a taskbar that kept it): a modification succeeds only for an existing
      // icon, and brings its tip up to date.
      data.uFlags = NIF_TIP;
      SetAdded(notify_(NIM_MODIFY, &data) != FALSE);
    }
  }
  Retry(!added_);
  return added_;
}

bool Win32TrayIcon::TaskbarWindowPresent() {
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

void Win32TrayIcon::SetAdded(bool added) {
  const bool was = Available();
  offered_ = true;
  added_ = added;
  if (Available() == was) return;
  if (host_changed_ != 0 && owner_ != nullptr) PostMessageW(owner_, host_changed_, 0, 0);
}

void Win32TrayIcon::Retry(bool on) {
  if (on == retrying_ || owner_ == nullptr) return;
  retrying_ = on;
  // NOTE: a timer, not a wait: the shell may be gone for long, and the window must go on.
  if (on) {
    if (SetTimer(owner_, kRetryTimer, retry_ms_, nullptr) == 0) {
      ReportFailure("cannot start the timer that offers the tray icon again" +
                    ErrorSuffix(GetLastError()));
    }
  } else {
    KillTimer(owner_, kRetryTimer);
  }
}

void Win32TrayIcon::OnRetryTimer() {
  if (!wanted_) {
    Retry(false);
    return;
  }
  TryAdd();
}

void Win32TrayIcon::OnTaskbarCreated() {
  SetAdded(false);
  TryAdd();
}

void Win32TrayIcon::Repaint(bool on) {
  if (owner_ == nullptr) return;
  KillTimer(owner_, kRepaintTimer);
  repaints_left_ = on ? kRepaints : 0;
  repaint_delay_ = repaint_ms_;
  // NOTE: Wine's tray draws the picture once, when it shows the icon's window, and that may be
  // before the XEmbed tray has taken the window in: the picture is then blended onto the root
  // window's black, and where the tray's slot is the window's own size nothing clears it again,
  // so the icon stays on a black square. A picture offered again makes Wine clear the window
  // and draw it anew on the tray's background; a few offers spread over the first seconds
  // outlast a tray that is slow to take the icon in.
  if (on && SetTimer(owner_, kRepaintTimer, repaint_delay_, nullptr) == 0) {
    ReportFailure("cannot start the timer that offers the tray picture again" +
                  ErrorSuffix(GetLastError()));
  }
}

void Win32TrayIcon::OnRepaintTimer() {
  KillTimer(owner_, kRepaintTimer);
  if (!added_ || repaints_left_ <= 0) return;
  if (--repaints_left_ > 0) {
    repaint_delay_ *= 3;
    SetTimer(owner_, kRepaintTimer, repaint_delay_, nullptr);
  }
  // A shell that lost the icon meanwhile is given it anew, and the offers start again.
  SendPicture();
}

void Win32TrayIcon::SendPicture() {
  NOTIFYICONDATAW data = Data(NIF_ICON);
  if (!notify_(NIM_MODIFY, &data)) {
    SetAdded(false);
    TryAdd();
  }
}

void Win32TrayIcon::SetPicture(HICON icon) {
  icon_ = icon;
  if (!added_) return;
  SendPicture();
}

void Win32TrayIcon::SetTipText(std::string_view text) {
  KeepTip(text);
  // Not there yet: the next attempt to add it carries this tip.
  if (!added_) return;
  NOTIFYICONDATAW data = Data(NIF_TIP);
  // A taskbar that went away without a TaskbarCreated yet has lost the icon; offer it again.
  if (!notify_(NIM_MODIFY, &data)) {
    SetAdded(false);
    TryAdd();
  }
}

void Win32TrayIcon::SetIconVisible(bool visible) {
  wanted_ = visible;
  if (visible) {
    TryAdd();
    return;
  }
  Retry(false);
  Repaint(false);
  if (!added_) return;
  NOTIFYICONDATAW data = Data(0);
  // NOTE: the icon must be deleted explicitly; one left to the taskbar stays as a ghost until the
  // pointer passes over it.
  notify_(NIM_DELETE, &data);
  SetAdded(false);
}

}  // namespace quorvel
