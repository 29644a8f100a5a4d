// The About box's widgets.
#include "platform/qt/qt_about.h"

#include <QCloseEvent>
#include <QMouseEvent>

namespace quorvel::qt {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToPixels(const Rect& r, const Twips& twips) {
  return {twips.ToPixels(r.left), twips.ToPixels(r.top), twips.ToPixels(r.width),
          twips.ToPixels(r.height)};
}

}  // namespace

bool IsClick(const QWidget& widget, const QMouseEvent& event) {
  return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}

AboutLabel::AboutLabel(const AboutControlSpec& spec, const Twips& twips, FrmAbout& events,
                       QWidget* parent)
    : QLabel(ToQString(spec.text), parent), id_(spec.id), events_(events) {
  setObjectName(ToQString(spec.name));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setGeometry(ToPixels(spec.place, twips));
  if (spec.has_font) ApplyFont(this, spec.font);
}

void AboutLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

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
      ok_->setGeometry(ToPixels(control.place, twips));
      ok_->setAutoDefault(false);
      const auto handler = AboutClickHandler(control.id);
      QObject::connect(ok_, &QPushButton::clicked, this, [this, handler] { (events_.*handler)(); });
    } else {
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
  // A close from the window manager (its taskbar menu, a key of its own) closes the box the way
  // a click on it does, so the box is discarded and the next About opens a fresh one.
  event->ignore();
  events_.Form_Click();
}

void AboutWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (ok_) ok_->setFocus(Qt::ActiveWindowFocusReason);
}

std::unique_ptr<Window> QtWindowFactory::CreateAboutWindow(FrmAbout& events) {
  return std::make_unique<QtWindow>(new AboutWidget(events, twips_), twips_,
                                    !kAboutWindow.taskbar_button, true);
}

}  // namespace quorvel::qt
