// TrayIcon1 on Shell_NotifyIconW: one icon of the main window, its tip, and its withdrawal.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win32_api.h"
#include "tray/tray_icon.h"

#include <shellapi.h>

namespace quorvel {

class Win32TrayIcon : public TrayIcon {
 public:
  // Shell_NotifyIconW, or a test's stand-in for it.
  using ShellNotify = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
  // Whether a taskbar is there to take icons, or a test's stand-in for the question.
  using TaskbarPresent = bool (*)();
  // The tip holds at most this many UTF-16 units; a longer text is cut there.
  static constexpr std::size_t kMaxTipChars = 127;
  // While the icon is wanted and the shell has not taken it, it is offered again this often, on
  // a timer of the owner window with this id, which the owner hands to OnRetryTimer.
  static constexpr UINT_PTR kRetryTimer = 2;
  static constexpr UINT kRetryMs = 1000;
  // Once the shell has taken the icon, its picture is offered again kRepaints times, the first
  // after repaint_ms and each later one three times as long after the one before, on a timer of
  // the owner window with this id, which the owner hands to OnRepaintTimer.
  static constexpr UINT_PTR kRepaintTimer = 4;
  static constexpr UINT kRepaintMs = 1000;
  static constexpr int kRepaints = 3;

  explicit Win32TrayIcon(ShellNotify notify = &Shell_NotifyIconW, UINT retry_ms = kRetryMs,
                         TaskbarPresent taskbar_present = &TaskbarWindowPresent,
                         UINT repaint_ms = kRepaintMs);
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;
  ~Win32TrayIcon() override;

  // `callback` is the message the icon's mouse events arrive with at `owner`. With
  // `host_changed`, that message is posted to `owner` whenever the shell takes the icon or loses
  // it (or, at the first offer, when that differs from what Available() said before), so the
  // window's handlers learn of it from the message loop, outside this call.
  void Attach(HWND owner, UINT callback, HICON icon, UINT host_changed = 0);
  // Adds the icon, with the current tip, if it is wanted and not there; true when it is there
  // afterwards. While it is not, the retry timer runs.
  bool TryAdd();
  // The taskbar was (re)created: every icon it had is gone, so ours is added again.
  void OnTaskbarCreated();
  void OnRetryTimer();
  void OnRepaintTimer();
  bool Wanted() const { return wanted_; }
  // The picture the icon shows from now on; an icon the shell holds is changed at once. The
  // caller keeps the handle alive while the icon shows it.
  void SetPicture(HICON icon);

  // The tip the icon carries now, kept to add the icon again with it.
  std::wstring_view TipText() const { return &tip_[0]; }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  // Before the icon is first offered, whether a taskbar is there to take it; from then on,
  // whether the shell holds it.
  bool Available() const override { return offered_ ? added_ : taskbar_present_(); }

  // Whether the taskbar's window (Shell_TrayWnd), which takes the icons, exists.
  static bool TaskbarWindowPresent();

 private:
  NOTIFYICONDATAW Data(UINT flags) const;
  void Retry(bool on);
  // Starts the picture's offers after the shell took the icon, or ends them.
  void Repaint(bool on);
  // Hands the shell the current picture; when it no longer knows the icon, offers it anew.
  void SendPicture();
  // Notes whether the shell holds the icon, and tells the owner when Available() changed.
  void SetAdded(bool added);

  HWND owner_ = nullptr;
  UINT callback_ = 0;
  UINT host_changed_ = 0;
  HICON icon_ = nullptr;
  void KeepTip(std::string_view text);

  std::wstring wide_;  // conversion buffer, kept so a tick allocates nothing
  wchar_t tip_[kMaxTipChars + 1] = {};
  ShellNotify notify_;
  TaskbarPresent taskbar_present_;
  UINT retry_ms_;
  UINT repaint_ms_;
  UINT repaint_delay_ = 0;  // until the next offer of the picture
  int repaints_left_ = 0;
  bool wanted_ = true;
  bool offered_ = false;  // the shell has been asked to take the icon
  bool added_ = false;
  bool retrying_ = false;
};

}  // namespace quorvel
