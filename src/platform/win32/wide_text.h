// Conversions between the core's UTF-8 texts and the wide texts of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

std::wstring Widen(std::string_view utf8);
// Converts into `out`, reusing its storage, so a caller that converts every second allocates
// nothing once the buffer is large enough.
void WidenInto(std::string_view utf8, std::wstring& out);
std::string Narrow(std::wstring_view wide);

}  // namespace quorvel
