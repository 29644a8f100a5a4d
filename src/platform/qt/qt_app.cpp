// Wiring of the Qt objects to frmQuorvel.
#include "platform/qt/qt_app.h"

#include "platform/qt/qt_accessible.h"
#include "platform/qt/qt_icons.h"

namespace quorvel::qt {
namespace {

// Builds the Qt objects behind the main form, hands them to it as one set of parts, and then
// drives it. Construction runs from the window through its labels, menu and tray to the form, and
// only then are the event sources given the form's address. After Start, each timer tick runs the
// form's handler, and the form calls back through ApplyGeometry when its readout needs another
// size.
std::array<QtLabel, kLabelCount> MakeLabels(QuorvelWidget& widget) {
  auto at = [&widget](LabelId id) { return QtLabel(widget.label(id)); };
  return {at(LabelId::kOutputd), at(LabelId::kDays1),   at(LabelId::kOutputh),
          at(LabelId::kHours1),  at(LabelId::kOutputm), at(LabelId::kMinutes1),
          at(LabelId::kOutputs), at(LabelId::kSeconds1)};
}

std::unique_ptr<QuorvelWidget> MakeWidget(Twips twips) {
  // NOTE: before the window, whose caption makes Qt 6.8 create and keep a plain accessible
  // interface for it (a "filler" to AT-SPI, not a frame) when no factory says otherwise.
  InstallReadoutAccessibility();
  auto widget = std::make_unique<QuorvelWidget>(twips);
  widget->setWindowIcon(AppIcon());
  return widget;
}

}  // namespace

QtQuorvel::QtQuorvel(SettingsStore& store, Process& process, Clock& clock)
    : twips_(Twips::OfPrimaryScreen()),
      window_(MakeWidget(twips_), twips_),
      widget_(static_cast<QuorvelWidget&>(*window_.widget())),
      labels_(MakeLabels(widget_)),
      tray_(TrayIconImage(), menu_, false),
      screen_(twips_),
      factory_(twips_),
      form_(QuorvelParts{
          .window = window_,
          .labels = {labels_[0], labels_[1], labels_[2], labels_[3], labels_[4], labels_[5],
                     labels_[6], labels_[7]},
          .mnualwaystop = menu_.item(MenuId::kAlwaysTop),
          .mnuPopUp = menu_,
          .tray = tray_,
          .clipboard = clipboard_,
          .clock = clock,
          .screen = screen_,
          .store = store,
          .locale = locale_,
          .process = process,
          .factory = factory_,
          .surface = *this,
      }),
      clock_(clock) {
  widget_.Bind(&form_);
  MakeReadoutAccessible(widget_);
  menu_.Bind(&form_);
  tray_.Bind(&form_);
  timer_.setInterval(static_cast<int>(kTimer1IntervalMs));
  // NOTE: a coarse timer (Qt's default) lets Qt move the ticks to a half second of its own clock
  // after one late tick (a busy event loop), and stay there; the readout rounds to the nearest
  // second, so ticks on the half second show each even second twice and never the odd ones.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    form_.Timer1_Timer();
    AnnounceReadout(widget_);
    KeepTickOnTheSecond();
  });
}

void QtQuorvel::KeepTickOnTheSecond() {
  timer_.setInterval(
      static_cast<int>(NextTickWaitMs(clock_.MillisecondsSinceStart(), kTimer1IntervalMs)));
}

void QtQuorvel::Start() {
  form_.Start();
  // Docking the icon in the notification area takes several round trips to the X server; with
  // the window's map asked for first, the window manager maps the window meanwhile.
  tray_.Show();
  timer_.start();
}

void QtQuorvel::ApplyGeometry(const ReadoutGeometry& geometry) {
  window_.KeepingCorner([this, &geometry] { widget_.ApplyGeometry(geometry); });
}

// May be called more than once, since a signal, the session's end and the exit hook all lead here.
// The cancel value is not read back, so the handler cannot refuse this close.
void QtQuorvel::SystemClose() {
  std::int16_t cancel = 0;
  form_.Form_Unload(cancel);
}

}  // namespace quorvel::qt
