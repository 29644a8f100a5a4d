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
  // The tip holds at most this many UTF-16 units; a longer text is cut there.
  static constexpr std::size_t kMaxTipChars = 127;
  // At start, how often and how far apart the icon is offered while the taskbar is not up yet.
  static constexpr int kStartAttempts = 8;
  static constexpr DWORD kStartRetryMs = 250;
  // While the icon is wanted and the shell has not taken it, it is offered again this often, on
  // a timer of the owner window with this id, which the owner hands to OnRetryTimer.
  static constexpr UINT_PTR kRetryTimer = 2;
  static constexpr UINT kRetryMs = 1000;

  explicit Win32TrayIcon(ShellNotify notify = &Shell_NotifyIconW, UINT retry_ms = kRetryMs);
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;
  ~Win32TrayIcon() override;

  // `callback` is the message the icon's mouse events arrive with at `owner`. With
  // `host_changed`, that message is posted to `owner` whenever the shell takes the icon or loses
  // it, so the window's handlers learn of it from the message loop, outside this call.
  void Attach(HWND owner, UINT callback, HICON icon, UINT host_changed = 0);
  // Adds the icon, retrying for a short, bounded while when the taskbar is not there yet.
  void AddAtStart();
  // Adds the icon, with the current tip, if it is wanted and not there; true when it is there
  // afterwards. While it is not, the retry timer runs.
  bool TryAdd();
  // The taskbar was (re)created: every icon it had is gone, so ours is added again.
  void OnTaskbarCreated();
  void OnRetryTimer();
  bool Wanted() const { return wanted_; }

  // The tip the icon carries now, kept to add the icon again with it.
  std::wstring_view TipText() const { return &tip_[0]; }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  bool Available() const override { return added_; }

 private:
  NOTIFYICONDATAW Data(UINT flags) const;
  void Retry(bool on);
  // Notes whether the shell holds the icon, and tells the owner when that changed.
  void SetAdded(bool added);

  HWND owner_ = nullptr;
  UINT callback_ = 0;
  UINT host_changed_ = 0;
  HICON icon_ = nullptr;
  void KeepTip(std::string_view text);

  std::wstring wide_;  // conversion buffer, kept so a tick allocates nothing
  wchar_t tip_[kMaxTipChars + 1] = {};
  ShellNotify notify_;
  UINT retry_ms_;
  bool wanted_ = true;
  bool added_ = false;
  bool retrying_ = false;
};

}  // namespace quorvel
