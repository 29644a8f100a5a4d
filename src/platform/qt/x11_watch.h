// X events the program follows itself, beside Qt: the XEmbed tray's manager coming and going,
// and what the window manager allows to be done with a window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace quorvel::x11 {

// Follows the owner of the _NET_SYSTEM_TRAY_S0 selection: a new tray announces itself with a
// MANAGER message on the root window, and a tray that goes destroys its manager window.
class TrayManagerWatch : public QAbstractNativeEventFilter {
 public:
  explicit TrayManagerWatch(std::function<void()> changed);
  ~TrayManagerWatch() override;
  TrayManagerWatch(const TrayManagerWatch&) = delete;
  TrayManagerWatch& operator=(const TrayManagerWatch&) = delete;

  // Whether a tray manager owns the selection now (asked of the X server).
  bool Present();
  // Whether the manager seen by the last Present() is KDE's xembedsniproxy, which shows nothing
  // itself and hands each docked icon on to the StatusNotifierWatcher as an item.
  bool Proxy() const { return proxy_; }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::function<void()> changed_;
  std::uint32_t manager_ = 0;
  bool proxy_ = false;
};

// Whether the window manager lists _NET_WM_ACTION_MINIMIZE among the window's allowed actions.
// Nothing when it has not said (no _NET_WM_ALLOWED_ACTIONS yet, or no X11 at all).
enum class Allowed { kUnknown, kYes, kNo };
Allowed MinimiseAllowed(std::uintptr_t window);

// Whether the running window manager names itself `name` (the _NET_WM_NAME of the window that
// _NET_SUPPORTING_WM_CHECK points to); false when none says.
bool WindowManagerNamed(const char* name);

// Calls `changed` whenever the window manager rewrites a window's _NET_WM_ALLOWED_ACTIONS.
class AllowedActionsWatch : public QAbstractNativeEventFilter {
 public:
  AllowedActionsWatch(std::uintptr_t window, std::function<void()> changed);
  ~AllowedActionsWatch() override;
  AllowedActionsWatch(const AllowedActionsWatch&) = delete;
  AllowedActionsWatch& operator=(const AllowedActionsWatch&) = delete;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::uintptr_t window_;
  std::function<void()> changed_;
};

}  // namespace quorvel::x11
