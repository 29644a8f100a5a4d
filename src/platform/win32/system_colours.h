// The colours both of the program's windows draw their texts in under the system's colour scheme,
// so the readout and the About box always look alike and read well.
#pragma once

#include "mainwindow/contrast.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

inline COLORREF ColourRef(Colour colour) {
  return RGB(Red(colour), Green(colour), Blue(colour));
}

// The scheme's button face and button text are the pair drawn on each other: the window colours
// of the scheme describe the text boxes, which may be dark while the buttons are light.
inline ReadoutColours SystemColours() {
  return ReadoutColoursFor(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT));
}

}  // namespace quorvel
