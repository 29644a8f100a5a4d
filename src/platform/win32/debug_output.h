// Where the Windows program says what went wrong: the system's debug output, one line each.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win32_api.h"

namespace quorvel {

// Says "quorvel: <what>" as one line on the system's debug output, which debug-output viewers
// show: a Windows program has no stderr to say it on.
void ReportFailure(std::string_view what);
// " (error N)", or with the system's text for the error, ": <text> (error N)".
std::string ErrorSuffix(DWORD error, bool with_text = false);
// Reports that a window the program needs could not be made; gives `hwnd` back, so a creation
// can be checked where it is written.
HWND ReportIfMissing(HWND hwnd, const char* what);

}  // namespace quorvel
