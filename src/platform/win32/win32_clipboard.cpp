// Plain text put on the clipboard as CF_UNICODETEXT, with a short wait for another holder.
#include "platform/win32/win32_clipboard.h"

#include <cstring>
#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/wide_text.h"

namespace quorvel {

void Win32Clipboard::SetText(std::string_view text) {
  const std::wstring wide = Widen(text);
  bool opened = false;
  for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
    // Another program may hold the clipboard for a moment; after a short while we give up.
    if (attempt > 0) Sleep(kOpenRetryMs);
    opened = OpenClipboard(owner_) != FALSE;
  }
  if (!opened) {
    ReportFailure("nothing copied: another program holds the clipboard");
    return;
  }
  // Taking ownership drops every format of an earlier copy, so only our text is left.
  EmptyClipboard();
  bool copied = false;
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* target = GlobalLock(memory)) {
      std::memcpy(target, wide.c_str(), bytes);
      GlobalUnlock(memory);
      // Once SetClipboardData succeeds the memory is the system's; only a failure leaves it ours.
      copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      if (!copied) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  const DWORD error = copied ? 0 : GetLastError();
  CloseClipboard();
  if (!copied) ReportFailure("nothing copied: the clipboard took no text" + ErrorSuffix(error));
}

}  // namespace quorvel
