// A menu item's check mark through CheckMenuItem and GetMenuState.
#include "platform/win32/win32_menu_item.h"

namespace quorvel {

bool Win32MenuItem::Checked() const {
  return menu_ != nullptr && (GetMenuState(menu_, id_, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Win32MenuItem::SetChecked(bool checked) {
  const UINT mark = checked ? MF_CHECKED : MF_UNCHECKED;
  if (menu_ != nullptr) CheckMenuItem(menu_, id_, MF_BYCOMMAND | mark);
}

}  // namespace quorvel
