// frmQuorvel's surface: built from the layout table, its presses and its closing forwarded to the
// handlers.
#include "platform/qt/qt_readout_widget.h"
#include "platform/qt/qt_text.h"

#include <QCloseEvent>
#include <QMouseEvent>

#include "platform/qt/qt_buttons.h"
#include "platform/qt/qt_layout.h"

namespace quorvel::qt {

QuorvelWidget::QuorvelWidget(Twips twips)
    : QWidget(nullptr, WindowFlagsFor(kQuorvelWindow)),
      twips_(twips),
      frame_(new FrameWidget(this)) {
  const WindowSpec& spec = kQuorvelWindow;
  setObjectName(QStringLiteral("frmQuorvel"));
  setWindowTitle(ToQString(spec.caption));
  frame_->setObjectName(QStringLiteral("Frame1"));
  frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
  for (const LabelSpec& label : kReadoutLabels) {
    labels_[static_cast<std::size_t>(label.id)] = new ReadoutLabel(label, twips, frame_);
  }
  ApplyGeometry(ReadoutGeometryFor(kDesignedDayDigits));
  setGeometry(
      QRect(QPoint(twips.ToPixels(spec.client_left), twips.ToPixels(spec.client_top)), size()));
}

void QuorvelWidget::ApplyGeometry(const ReadoutGeometry& layout) {
  const QSize client(twips_.ToPixels(layout.client_width),
                     twips_.ToPixels(kQuorvelWindow.client_height));
  // A fixed size gives the window manager equal minimum and maximum sizes: no resizing, no
  // maximise.
  setFixedSize(client);
  frame_->setGeometry(twips_.ToPixels(layout.frame));
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    const QRect place = twips_.ToPixels(layout.labels[i]);
    ReadoutLabel* label = labels_[static_cast<std::size_t>(kReadoutLabels[i].id)];
    label->move(place.topLeft());
    // A fixed size also spares each new text a layout request to Frame1.
    label->setFixedSize(place.size());
  }
  FollowTheme();
}

void QuorvelWidget::Bind(FrmQuorvel* form) {
  form_ = form;
  for (ReadoutLabel* label : labels_) label->Bind(form);
}

void QuorvelWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!form_) return;
  const QPointF at = event->position();
  form_->Form_MouseDown(ButtonValue(event->button()), ShiftValue(event->modifiers()),
                        twips_.FromPixels(static_cast<int>(at.x())),
                        twips_.FromPixels(static_cast<int>(at.y())));
}

bool QuorvelWidget::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // NOTE: a theme's new palette reaches a top-level widget as ApplicationPaletteChange, which
  // QWidget::event handles without passing it on to changeEvent.
  if (event->type() == QEvent::ApplicationPaletteChange) FollowTheme();
  return handled;
}

void QuorvelWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && form_) form_->Form_Resize();
}

void QuorvelWidget::closeEvent(QCloseEvent* event) {
  std::int16_t cancel = 0;
  if (form_) form_->Form_Unload(cancel);
  if (cancel != 0) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace quorvel::qt
