// The debug-output lines of the Windows program.
#include "platform/win32/debug_output.h"

#include "platform/win32/wide_text.h"

namespace quorvel {

void ReportFailure(std::string_view what) {
  std::string line = "quorvel: ";
  line += what;
  line += '\n';
  OutputDebugStringW(Widen(line).c_str());
}

std::string ErrorSuffix(DWORD error, bool with_text) {
  std::string suffix;
  wchar_t* text = nullptr;
  if (with_text &&
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) != 0) {
    std::wstring_view wide(text);
    // The system's texts end in a full stop and a space or line break; the line carries neither.
    while (!wide.empty() && (wide.back() == L' ' || wide.back() == L'\r' || wide.back() == L'\n' ||
                             wide.back() == L'.')) {
      wide.remove_suffix(1);
    }
    if (!wide.empty()) suffix = ": " + Narrow(wide);
  }
  if (text != nullptr) LocalFree(text);
  suffix += " (error " + std::to_string(error) + ")";
  return suffix;
}

HWND ReportIfMissing(HWND hwnd, const char* what) {
  if (hwnd == nullptr)
    ReportFailure(std::string("cannot create ") + what + ErrorSuffix(GetLastError()));
  return hwnd;
}

}  // namespace quorvel
