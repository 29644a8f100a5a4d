// A menu item's check mark on a native menu.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

class Win32MenuItem : public MenuItem {
 public:
  void Attach(HMENU menu, UINT id) {
    menu_ = menu;
    id_ = id;
  }
  void SetChecked(bool checked) override;

 private:
  HMENU menu_ = nullptr;
  UINT id_ = 0;
};

}  // namespace quorvel
