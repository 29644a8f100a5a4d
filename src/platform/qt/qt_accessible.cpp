// The accessible side of frmQuorvel: the window's name and the readout as one line.
#include "platform/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

#include "platform/qt/qt_readout_widget.h"

namespace quorvel::qt {
namespace {

// Frame1 as one static text whose name is the whole readout. It has no children, so a screen
// reader reads "1 Day, 2 Hours, 03 Minutes, 04 Seconds" at once, not eight fragments.
class ReadoutAccessible : public QAccessibleWidget {
 public:
  ReadoutAccessible(FrameWidget* frame, const QuorvelWidget* window)
      : QAccessibleWidget(frame, QAccessible::StaticText), window_(window) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name || t == QAccessible::Value) return ReadoutLine(*window_);
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

 private:
  const QuorvelWidget* window_;
};

QAccessibleInterface* ReadoutFactory(const QString&, QObject* object) {
  // NOTE: Qt offers a plain top-level QWidget as a client area, which AT-SPI shows as a nameless
  // "filler"; as a window it is the frame a screen reader announces by its caption.
  if (auto* window = dynamic_cast<QuorvelWidget*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
  auto* frame = dynamic_cast<FrameWidget*>(object);
  if (!frame) return nullptr;
  const auto* window = dynamic_cast<const QuorvelWidget*>(frame->window());
  return window ? new ReadoutAccessible(frame, window) : nullptr;
}

}  // namespace

QString ReadoutLine(const QuorvelWidget& widget) {
  QStringList parts;
  for (const LabelSpec& spec : kReadoutLabels) {
    const QString text = widget.label(spec.id)->text();
    if (!text.isEmpty()) parts.append(text);
  }
  return parts.join(QLatin1Char(' '));
}

void InstallReadoutAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(ReadoutFactory);
    return true;
  }();
  (void)installed;
}

void MakeReadoutAccessible(QuorvelWidget& widget) {
  InstallReadoutAccessibility();
  widget.setAccessibleName(widget.windowTitle());
}

void AnnounceReadout(QuorvelWidget& widget) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(widget.frame(), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace quorvel::qt
