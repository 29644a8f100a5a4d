// A readout or About-box label on a STATIC control, and the fonts of the layout tables.
#pragma once

#include <string>

#include "layout/layout.h"
#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// A font of the layout tables at `dpi`; the caller deletes it.
HFONT CreateLayoutFont(const Font& font, int dpi);

class Win32Label : public Label {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  void SetCaption(std::string_view text) override;

 private:
  HWND hwnd_ = nullptr;
  std::wstring wide_;  // conversion buffer, kept so a tick allocates nothing
};

}  // namespace quorvel
