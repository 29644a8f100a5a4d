// UTF-8 to UTF-16 and back with the system's own converters; invalid input becomes U+FFFD.
#include "platform/win32/wide_text.h"

#include <climits>

#include "platform/win32/win32_api.h"

namespace quorvel {

void WidenInto(std::string_view utf8, std::wstring& out) {
  out.clear();
  // The converter takes an int length and fails on 0, so empty or oversized text leaves `out`
  // empty.
  if (utf8.empty() || utf8.size() > INT_MAX / 2) return;
  const int length = static_cast<int>(utf8.size());
  // This first call only measures. With an explicit length no terminating NUL is counted, so the
  // string is sized to the text alone.
  const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return;
  out.resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
}

std::wstring Widen(std::string_view utf8) {
  std::wstring wide;
  WidenInto(utf8, wide);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  // One UTF-16 unit becomes at most three UTF-8 bytes, so a quarter of INT_MAX keeps the byte
  // count within an int.
  if (wide.empty() || wide.size() > INT_MAX / 4) return {};
  const int length = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

}  // namespace quorvel
