// A layout table's window flags, alignment and font in Qt's terms.
#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_text.h"

namespace quorvel::qt {

Qt::WindowFlags WindowFlagsFor(const WindowSpec& spec) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (spec.control_box) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (spec.min_button) flags |= Qt::WindowMinimizeButtonHint;
  if (spec.max_button) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

Qt::Alignment AlignmentFor(Align align) {
  switch (align) {
    case Align::kLeft:
      return Qt::AlignLeft | Qt::AlignTop;
    case Align::kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case Align::kRight:
      break;
  }
  return Qt::AlignRight | Qt::AlignTop;
}

void ApplyFont(QWidget* widget, const Font& spec) {
  QFont font;
  // NOTE: a system without Arial draws "Arial" in whatever its fontconfig falls back to (DejaVu
  // Sans on a minimal Debian), which is wider and cuts the labels; the fonts made to Arial's
  // metrics follow it in the list, so the labels keep their designed fit without an alias.
  if (spec.face == "Arial") {
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
  } else {
    font.setFamily(ToQString(spec.face));
  }
  font.setPointSizeF(spec.points);
  font.setWeight(static_cast<QFont::Weight>(spec.weight));
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  widget->setFont(font);
}

}  // namespace quorvel::qt
