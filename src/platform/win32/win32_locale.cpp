// The user locale's decimal mark.
#include "platform/win32/win32_locale.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

std::string Win32Locale::DecimalSeparator() const {
  wchar_t separator[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  // The length includes the terminating NUL: 0 means failure and 1 an empty mark, so both fall
  // back to a point; 2 means one character.
  if (length <= 1) return ".";
  return Narrow(std::wstring_view(separator, static_cast<std::size_t>(length - 1)));
}

}  // namespace quorvel
