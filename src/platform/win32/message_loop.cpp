// The message loop.
#include "platform/win32/message_loop.h"

#include "platform/win32/about_window.h"

namespace quorvel {

// A message the About box takes stops here, so it is not also translated and dispatched.
void DispatchOne(MSG& message) {
  if (AboutDialogMessage(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// GetMessageW gives 0 for WM_QUIT and -1 on failure; testing for above zero ends the loop on both.
int RunMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchOne(message);
  return static_cast<int>(message.wParam);
}

}  // namespace quorvel
