// A Qt mouse press in the values the mouse-down handlers take.
#pragma once

#include <QtCore/qnamespace.h>
#include <cstdint>

namespace quorvel::qt {

// The handlers' button value (left 1, right 2, middle 4) and shift state (shift 1, ctrl 2, alt 4).
std::int16_t ButtonValue(Qt::MouseButton button);
std::int16_t ShiftValue(Qt::KeyboardModifiers modifiers);

}  // namespace quorvel::qt
