// Follows the popup menu a tray host maps when it shows our exported menu, for a host that says
// when it opens that menu but not when it closes it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace quorvel::x11 {

class PopupMenuWatch : public QAbstractNativeEventFilter {
 public:
  // `closed` is called once the menu that Begin() waited for has gone.
  explicit PopupMenuWatch(std::function<void()> closed);
  ~PopupMenuWatch() override;
  PopupMenuWatch(const PopupMenuWatch&) = delete;
  PopupMenuWatch& operator=(const PopupMenuWatch&) = delete;

  // The host is about to show its menu: watch for it until it is unmapped.
  void Begin();
  // Whether a menu is open, or awaited, since Begin().
  bool Open() const { return waiting_ || menu_ != 0; }
  // A tick passed: a menu awaited for two ticks that never came is given up.
  void Tick();
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  void Stop();
  // Whether `window` is a mapped popup menu (by its _NET_WM_WINDOW_TYPE).
  bool IsMenu(std::uint32_t window);

  std::function<void()> closed_;
  bool waiting_ = false;
  int ticks_waited_ = 0;
  std::uint32_t menu_ = 0;
  std::uint32_t root_mask_ = 0;  // the root's event mask as it was before Begin()
};

}  // namespace quorvel::x11
