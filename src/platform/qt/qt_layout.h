// A layout table's window flags, alignment and font in Qt's terms.
#pragma once

#include <QWidget>

#include "layout/layout.h"

namespace quorvel::qt {

// The title-bar buttons and system menu that a layout table's window asks for.
Qt::WindowFlags WindowFlagsFor(const WindowSpec& spec);

// A layout table's text alignment, at the top of the control.
Qt::Alignment AlignmentFor(Align align);

// Applies a layout table's font to a widget.
void ApplyFont(QWidget* widget, const Font& font);

}  // namespace quorvel::qt
