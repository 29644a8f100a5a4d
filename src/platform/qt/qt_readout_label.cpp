// The readout labels: each text laid out once, its glyphs drawn at each paint; and Frame1.
#include "platform/qt/qt_readout_label.h"
#include "platform/qt/qt_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "platform/qt/qt_buttons.h"
#include "platform/qt/qt_layout.h"

namespace quorvel::qt {

void QtLabel::SetCaption(std::string_view text) {
  label_->ShowText(ToQString(text));
}

void FrameWidget::mousePressEvent(QMouseEvent* event) {
  // NOTE: Qt hands a press that a widget ignores on to its parent, which would make a press on
  // Frame1's own surface reach Form_MouseDown; Frame1 has no handler, so it keeps the press.
  event->accept();
}

ReadoutLabel::ReadoutLabel(const LabelSpec& spec, const Twips& twips, QWidget* parent)
    : QLabel(parent), id_(spec.id), twips_(twips) {
  setObjectName(ToQString(spec.name));
  // Each tick changes one label's text; an opaque label repaints alone, without Frame1 and the
  // window beneath it. The label fills itself with the window's background from the inherited
  // palette, so the window looks the same as with see-through labels; filling in paintEvent
  // rather than through autoFillBackground spares Qt a second painter at each repaint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setTextFormat(Qt::PlainText);
  setAlignment(AlignmentFor(spec.align));
  setMargin(0);
  setIndent(0);
  ApplyFont(this, kReadoutFont);
  if (spec.kind == LabelKind::kNumber) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(Red(kNumberColour), Green(kNumberColour), Blue(kNumberColour)));
    setPalette(palette);
  }
  ShowText(ToQString(spec.design_text));
}

void ReadoutLabel::ShowText(const QString& text) {
  shown_ = LayOut(text);
  setText(text);
}

const ReadoutLabel::Laid* ReadoutLabel::LayOut(const QString& text) {
  if (text.isEmpty()) return nullptr;
  if (const auto found = laid_.find(text); found != laid_.end()) return found->second.get();
  // Days go on counting; the other labels never reach this bound.
  constexpr std::size_t kMostTexts = 64;
  if (laid_.size() >= kMostTexts) laid_.clear();
  // The single line a QLabel lays out for a plain text: left to right, unbounded, at the top of
  // the label, moved right by the free width when the label aligns right.
  QTextLayout layout(text, font(), this);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  auto laid = std::make_unique<Laid>();
  laid->runs = line.glyphRuns();
  laid->origin = QPointF(alignment() & Qt::AlignRight ? width() - line.horizontalAdvance() : 0, 0);
  return laid_.emplace(text, std::move(laid)).first->second.get();
}

void ReadoutLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().brush(backgroundRole()));
  if (!shown_) return;
  painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
  for (const QGlyphRun& run : shown_->runs) painter.drawGlyphRun(shown_->origin, run);
}

void ReadoutLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Every text is laid out again in the new font.
    laid_.clear();
    shown_ = LayOut(text());
  }
}

void ReadoutLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // A right-aligned text stands where the width puts it: the day number widens past 999 days.
  laid_.clear();
  shown_ = LayOut(text());
}

void ReadoutLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!form_) return;
  const QPointF at = event->position();
  (form_->*LabelMouseDownHandler(id_))(ButtonValue(event->button()), ShiftValue(event->modifiers()),
                                       twips_.FromPixels(static_cast<int>(at.x())),
                                       twips_.FromPixels(static_cast<int>(at.y())));
}

}  // namespace quorvel::qt
