// The About box's widgets.
#include "platform/qt/qt_about.h"
#include "platform/qt/qt_text.h"

#include <QCloseEvent>
#include <QMouseEvent>

#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_window.h"

namespace quorvel::qt {
namespace {}  // namespace

// Builds the About box from its layout table and passes clicks to FrmAbout's handlers. The box
// makes one child widget per table entry: the button reports through its clicked signal, the
// labels through their own mouse release. A label and the box's bare surface share one test, a
// left release that ends inside the widget. FrmAbout is held by reference throughout, so it must
// outlive the box.
bool IsClick(const QWidget& widget, const QMouseEvent& event) {
  return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}

AboutLabel::AboutLabel(const AboutControlSpec& spec, const Twips& twips, FrmAbout& events,
                       QWidget* parent)
    : QLabel(ToQString(spec.text), parent), id_(spec.id), events_(events) {
  setObjectName(ToQString(spec.name));
  setTextFormat(Qt::PlainText);
  setAlignment(AlignmentFor(spec.align));
  setGeometry(twips.ToPixels(spec.place));
  if (spec.has_font) ApplyFont(this, spec.font);
}

void AboutLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

// Accepting stops the release here; left ignored, it would pass on to the box, which would run
// Form_Click as well. The position is in the label's own coordinates: on a label 100 pixels wide,
// a press dragged to x = 120 before release calls nothing.
void AboutLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (IsClick(*this, *event)) (events_.*AboutClickHandler(id_))();
}

AboutWidget::AboutWidget(FrmAbout& events, const Twips& twips)
    // A title bar and nothing on it: no system menu, no minimise, maximise or close button.
    : QWidget(nullptr, WindowFlagsFor(kAboutWindow)), events_(events) {
  const WindowSpec& spec = kAboutWindow;
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(ToQString(spec.caption));
  setFixedSize(twips.ToPixels(spec.client_width), twips.ToPixels(spec.client_height));
  setAttribute(Qt::WA_QuitOnClose, false);
  for (const AboutControlSpec& control : kAboutControls) {
    if (control.kind == AboutControlKind::kButton) {
      ok_ = new QPushButton(ToQString(control.text), this);
      ok_->setObjectName(ToQString(control.name));
      ok_->setGeometry(twips.ToPixels(control.place));
      ok_->setAutoDefault(false);
      const auto handler = AboutClickHandler(control.id);
      QObject::connect(ok_, &QPushButton::clicked, this, [this, handler] { (events_.*handler)(); });
    } else {
      // The label is not kept in a field: its parent, this box, deletes it.
      new AboutLabel(control, twips, events, this);
    }
  }
}

void AboutWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void AboutWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (IsClick(*this, *event)) events_.Form_Click();
}

void AboutWidget::closeEvent(QCloseEvent* event) {
  // Whether the box closes is the handler's to say; when it does, it closes the window itself.
  event->ignore();
  std::int16_t cancel = 0;
  events_.Form_Unload(cancel);
}

// Focus is set at each show, so the keyboard reaches the button straight away; ok_ stays null when
// the table holds no button.
void AboutWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (ok_) ok_->setFocus(Qt::ActiveWindowFocusReason);
}

std::unique_ptr<Window> QtWindowFactory::CreateAboutWindow(FrmAbout& events) {
  // The box keeps the taskbar button it is made with (kAboutWindow).
  static_assert(kAboutWindow.taskbar_button);
  return std::make_unique<QtWindow>(std::make_unique<AboutWidget>(events, twips_), twips_);
}

}  // namespace quorvel::qt
