// mnuPopUp as the handlers see it: opened by a message to the main window.
#pragma once

#include "platform/platform.h"
#include "platform/win32/main_window.h"

namespace quorvel {

// Opens mnuPopUp by a message to the window, so the menu runs after the handler that asked for
// it has returned, never inside it.
class Win32PopupMenu : public PopupMenu {
 public:
  explicit Win32PopupMenu(HWND owner) : owner_(owner) {}
  void Open() override { PostMessageW(owner_, MainWindow::kOpenMenuMessage, 0, 0); }
  void Open(MenuId default_item) override {
    PostMessageW(owner_, MainWindow::kOpenMenuMessage, 1,
                 static_cast<LPARAM>(MenuCommandId(default_item)));
  }

 private:
  HWND owner_;
};

}  // namespace quorvel
