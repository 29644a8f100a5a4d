// The window classes of frmQuorvel and of the hidden window that owns it.
#pragma once

#include "platform/win32/win32_api.h"

namespace quorvel {

inline constexpr wchar_t kOwnerClass[] = L"QuorvelOwner";  // never shown: see MainWindow's owner_

// Registers both classes with the program's icons, once per process; a refusal is said on the
// debug output.
void RegisterClasses(HINSTANCE instance, HICON big_icon, HICON small_icon);

}  // namespace quorvel
