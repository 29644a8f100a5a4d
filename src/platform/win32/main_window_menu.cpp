// mnuPopUp: its items made from the layout table, and the menu opened at the pointer.
#include "platform/win32/main_window.h"

#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_popup_menu.h"

namespace quorvel {

namespace {

constexpr UINT kFirstCommandId = 100;

}  // namespace

UINT MenuCommandId(MenuId id) {
  return kFirstCommandId + static_cast<UINT>(id);
}

void MainWindow::CreateMenu() {
  menu_ = CreatePopupMenu();
  if (menu_ == nullptr) {
    ReportFailure("cannot create mnuPopUp: no menu will open" + ErrorSuffix(GetLastError()));
    return;
  }
  for (const MenuItemSpec& item : kPopUpItems) {
    BOOL added = FALSE;
    if (item.kind == MenuKind::kSeparator) {
      added = AppendMenuW(menu_, MF_SEPARATOR, MenuCommandId(item.id), nullptr);
    } else {
      const std::wstring text = Widen(item.caption);
      const UINT mark = item.checked_at_creation ? MF_CHECKED : MF_UNCHECKED;
      added = AppendMenuW(menu_, MF_STRING | mark, MenuCommandId(item.id), text.c_str());
    }
    if (!added) {
      ReportFailure("cannot add " + std::string(item.name) + " to mnuPopUp" +
                    ErrorSuffix(GetLastError()));
    }
  }
}

void MainWindow::OpenMenu(bool with_default, UINT default_id) {
  // NOTE: a request to open the menu posted before the shutdown may arrive after it.
  if (form_->Ended()) {
    popup_->Closed();
    return;
  }
  SetMenuDefaultItem(menu_, with_default ? default_id : static_cast<UINT>(-1), FALSE);
  POINT at{};
  GetCursorPos(&at);
  // NOTE: the window must be foreground before TrackPopupMenu, or a menu opened from the tray
  // stays open when the user clicks away.
  SetForegroundWindow(hwnd_);
  // NOTE: without TPM_RETURNCMD the chosen item arrives as a posted WM_COMMAND, so its handler
  // runs from the message loop, after this one, and never inside the menu's own loop.
  TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd_,
                 nullptr);
  popup_->Closed();
  // NOTE: a message after the menu lets the next tray menu open and close normally.
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

}  // namespace quorvel
