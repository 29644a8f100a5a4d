// A menu item's check mark through CheckMenuItem.
#include "platform/win32/win32_menu_item.h"

namespace quorvel {

void Win32MenuItem::SetChecked(bool checked) {
  const UINT mark = checked ? MF_CHECKED : MF_UNCHECKED;
  if (menu_ != nullptr) CheckMenuItem(menu_, id_, MF_BYCOMMAND | mark);
}

}  // namespace quorvel
