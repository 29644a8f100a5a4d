// mnuPopUp as the handlers see it: opened by a message to the main window.
#pragma once

#include "platform/platform.h"
#include "platform/win32/main_window.h"

namespace quorvel {

// Opens mnuPopUp by a message to the window, so the menu runs after the handler that asked for
// it has returned, never inside it. It counts as open from the message on, so no second message
// follows it, until the window says the menu has closed.
class Win32PopupMenu : public PopupMenu {
 public:
  explicit Win32PopupMenu(HWND owner) : owner_(owner) {}
  void Open() override { Post(0, 0); }
  void Open(MenuId default_item) override {
    Post(1, static_cast<LPARAM>(MenuCommandId(default_item)));
  }
  bool IsOpen() const override { return open_; }
  void Closed() { open_ = false; }

 private:
  void Post(WPARAM with_default, LPARAM default_id) {
    open_ = PostMessageW(owner_, MainWindow::kOpenMenuMessage, with_default, default_id) != FALSE;
  }

  HWND owner_;
  bool open_ = false;
};

}  // namespace quorvel
