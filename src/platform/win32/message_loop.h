// The program's message loop, with an About box's dialog keys taken first.
#pragma once

#include "platform/win32/win32_api.h"

namespace quorvel {

// Runs the message loop until WM_QUIT; keyboard input of an About box goes through its dialog
// navigation first.
int RunMessageLoop();
// Handles one message as the loop does.
void DispatchOne(MSG& message);

}  // namespace quorvel
