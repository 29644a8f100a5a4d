// Qt's mouse buttons and keyboard modifiers as the handlers' button and shift values.
#include "platform/qt/qt_buttons.h"

#include "mainwindow/frm_quorvel.h"

namespace quorvel::qt {

std::int16_t ButtonValue(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return kLeftButton;
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return 0;
  }
}

std::int16_t ShiftValue(Qt::KeyboardModifiers modifiers) {
  return MakeShift(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                   modifiers & Qt::AltModifier);
}

}  // namespace quorvel::qt
