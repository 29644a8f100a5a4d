// The clipboard, which takes the copied text as CF_UNICODETEXT.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

class Win32Clipboard : public Clipboard {
 public:
  // How often, and how far apart, opening the clipboard is tried while another program holds it.
  static constexpr int kOpenAttempts = 10;
  static constexpr DWORD kOpenRetryMs = 20;

  void Attach(HWND owner) { owner_ = owner; }
  void SetText(std::string_view text) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace quorvel
