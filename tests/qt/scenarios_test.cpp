// The scenarios both backends share, on the Qt backend's real widgets under the test run's X
// display, window manager and tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"
#include "scenarios/backend_scenarios.h"

namespace quorvel::qt {
namespace {

using namespace test_support;

// frmQuorvel and frmAbout as Qt and the X server show them.
class QtDriver : public scenarios::Driver {
 public:
  // Starts the program and waits for the window to be mapped, then for the window manager's frame:
  // until that arrives, Qt reports frameGeometry() equal to geometry(). If the first wait fails
  // the second is skipped. A constructor can't use ASSERT_TRUE, so the outcome is kept for
  // Started().
  QtDriver() {
    app_ = std::make_unique<QtQuorvel>(store, process, clock);
    app_->Start();
    started_ = WaitFor([this] { return Mapped(widget()); }) &&
               WaitFor([this] { return widget().frameGeometry() != widget().geometry(); });
  }
  // The menu is reached through app_, so it is hidden before app_ is reset. The wait afterwards
  // runs the event loop, so the closing is dealt with before another driver starts.
  ~QtDriver() override {
    menu().hide();
    app_.reset();
    QTest::qWait(50);
  }
  // Whether the window came up, framed by the window manager.
  bool Started() const { return started_; }

  // Places are in window pixels, so each label's centre is mapped out of its parent's coordinates.
  std::vector<scenarios::Place> MenuPlaces() override {
    std::vector<scenarios::Place> places;
    for (const LabelSpec& spec : kReadoutLabels) {
      ReadoutLabel* shown = widget().label(spec.id);
      const QPoint centre = shown->mapTo(&widget(), shown->rect().center());
      places.push_back({std::string(spec.name), centre.x(), centre.y()});
    }
    // At 96 dpi 60 twips are 4 pixels, which puts the side points at x = 2 and x = width - 3. The
    // bottom point is on the window's last row.
    const int strip = twips_.ToPixels(60);
    const int height = widget().height();
    const int width = widget().width();
    places.push_back({"left strip", strip / 2, height / 2});
    places.push_back({"right strip", width - 1 - strip / 2, height / 2});
    places.push_back({"bottom strip", width / 2, height - 1});
    return places;
  }

  // Label positions count from Frame1's corner, so kFrame1's offset is added to get window
  // positions. 397 is midway between 375 and 420, and 465 midway between 435 and 495.
  std::vector<scenarios::Place> FramePlaces() override {
    // Between outputd (ends at 375 twips in Frame1) and days1 (starts at 420), halfway down; and
    // under days1, whose bottom is 435 twips down Frame1, which ends at 495.
    return {
        {"between outputd and days1", twips_.ToPixels(kFrame1.left + 397),
         twips_.ToPixels(kFrame1.top + 300)},
        {"under days1", twips_.ToPixels(kFrame1.left + 697), twips_.ToPixels(kFrame1.top + 465)}};
  }

  void Press(const scenarios::Place& at, scenarios::Button button) override {
    const Qt::MouseButton qt_button = button == scenarios::Button::kLeft     ? Qt::LeftButton
                                      : button == scenarios::Button::kMiddle ? Qt::MiddleButton
                                                                             : Qt::RightButton;
    const QPoint point(at.x, at.y);
    QCursor::setPos(widget().mapToGlobal(point));  // the pointer is where the user presses
    // childAt() gives null where no child covers the point, as on the window's own surface; the
    // window itself then takes the press. The point is mapped because QTest wants it in the
    // target's coordinates.
    QWidget* target = widget().childAt(point);
    if (!target) target = &widget();
    QTest::mousePress(target, qt_button, {}, target->mapFrom(&widget(), point));
    QTest::mouseRelease(target, qt_button, {}, target->mapFrom(&widget(), point));
  }

  // Everything is read before the menu is hidden, and hiding it lets the next Watch start from a
  // closed menu. at_pointer is worked out even if nothing opened, so it means something only when
  // opened is true.
  scenarios::SeenMenu Watch(const std::function<void()>& action) override {
    action();
    QTest::qWait(50);
    scenarios::SeenMenu seen;
    seen.opened = menu().isVisible();
    for (const MenuItemSpec& item : kPopUpItems) {
      // Turns the default action back into its id by comparing pointers. With no default action,
      // default_item keeps its initial value.
      if (menu().defaultAction() && menu().defaultAction() == app_->menu().action(item.id)) {
        seen.default_item = item.id;
      }
    }
    seen.at_pointer = menu().pos() == QCursor::pos();
    menu().hide();
    QTest::qWait(20);
    return seen;
  }

  // Emits the icon's own signal in place of a real click, so the test needn't find the icon on the
  // screen.
  void TrayRightClick() override {
    emit app_->tray().xembed()->activated(QSystemTrayIcon::Context);
  }
  void TrayDoubleClick() override {
    emit app_->tray().xembed()->activated(QSystemTrayIcon::DoubleClick);
  }
  // Nothing is emitted until the caller runs an entry. The entries capture this driver and must
  // not outlive it.
  std::vector<std::pair<std::string, std::function<void()>>> TrayOtherEvents() override {
    return {{"single click",
             [this] { emit app_->tray().xembed()->activated(QSystemTrayIcon::Trigger); }},
            {"middle click",
             [this] { emit app_->tray().xembed()->activated(QSystemTrayIcon::MiddleClick); }}};
  }
  bool TrayIconShown() override {
    const QSystemTrayIcon* icon = app_->tray().xembed();
    return icon && icon->isVisible();
  }

  void Tick() override { app_->form().Timer1_Timer(); }
  std::string LabelText(LabelId id) override { return widget().label(id)->text().toStdString(); }
  // trigger() acts as a click on the item would: a checkable action flips its check mark before
  // its handlers run.
  void Choose(MenuId id) override {
    app_->menu().action(id)->trigger();
    QTest::qWait(30);
  }
  bool Checked(MenuId id) override { return app_->menu().action(id)->isChecked(); }
  std::string ClipboardText() override { return QApplication::clipboard()->text().toStdString(); }

  bool Topmost() override { return NetWmState(widget()).contains("_NET_WM_STATE_ABOVE"); }
  // Shown and Hidden are not opposites: while Qt and the X server disagree, both are false.
  bool Shown() override { return widget().isVisible() && Mapped(widget()); }
  bool Hidden() override { return !widget().isVisible() && !Mapped(widget()); }
  bool Minimised() override { return app_->window().State() == WindowState::kMinimised; }
  // A minimised window carries HIDDEN in its state and so doesn't count as off the taskbar.
  bool OffTaskbar() override {
    const QString state = NetWmState(widget());
    return state.contains("SKIP_TASKBAR") && !state.contains("HIDDEN");
  }
  // The frame's outer corner as the X server and the window manager report it (Qt's own
  // frameGeometry() under icewm can be off by the title bar).
  std::pair<int, int> OuterTopLeft() override {
    // xwininfo gives the client area's corner, and the extents are left, right, top, bottom. A
    // client at 105,130 with extents 5, 5, 25, 5 has its outer corner at 100,105.
    const QString id = QString::number(widget().winId());
    const QString info = RunTool("xwininfo", {"-id", id});
    const QString extents = RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const auto number = [](const QString& text, const QString& pattern) {
      const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
      return match.hasMatch() ? match.captured(1).toInt() : -99999;
    };
    return {number(info, QStringLiteral("Absolute upper-left X: *(-?\\d+)")) -
                number(extents, QStringLiteral("= *(\\d+)")),
            number(info, QStringLiteral("Absolute upper-left Y: *(-?\\d+)")) -
                number(extents, QStringLiteral("= *\\d+, *\\d+, *(\\d+)"))};
  }
  // Asks the window manager, as a user would. Hidden() also needs isVisible() to be false, which
  // minimising alone doesn't bring about in Qt, so this waits for the program to hide its window.
  void Minimise() override {
    RunTool("xdotool", {"windowminimize", QString::number(widget().winId())});
    if (WaitFor([this] { return Hidden(); })) QTest::qWait(200);  // the WM finishes withdrawing it
  }
  void CloseMainWindow() override { widget().close(); }

  int AboutBoxes() override {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmAbout" && w->isVisible()) ++shown;
    }
    return shown;
  }
  void EscapeInAbout() override { QTest::keyClick(About(), Qt::Key_Escape); }
  // The control's name in kAboutControls is its Qt object name. A failed ASSERT leaves this
  // function only; the scenario goes on.
  void ClickInAbout(AboutControlId id) override {
    for (const AboutControlSpec& spec : kAboutControls) {
      if (spec.id != id) continue;
      QWidget* control = About()->findChild<QWidget*>(QString::fromUtf8(spec.name));
      ASSERT_NE(control, nullptr) << spec.name;
      QTest::mouseClick(control, Qt::LeftButton);
    }
  }
  void ClickAboutSurface() override {
    QWidget* about = About();
    // The click must land on the box itself, so no control may lie at this corner point.
    ASSERT_EQ(about->childAt(2, 2), nullptr);
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(2, 2));
  }

  bool Eventually(const std::function<bool()>& done) override { return WaitFor(done); }
  void Settle() override { QTest::qWait(200); }

 private:
  QuorvelWidget& widget() { return app_->widget(); }
  QMenu& menu() { return app_->menu().menu(); }
  // Null when no About box is visible, so the calls that send it keys or clicks need one open.
  QWidget* About() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmAbout" && w->isVisible()) return w;
    }
    return nullptr;
  }

  Twips twips_ = Twips::OfPrimaryScreen();
  std::unique_ptr<QtQuorvel> app_;
  bool started_ = false;
};

class QtScenario : public ::testing::TestWithParam<scenarios::Scenario> {};

TEST_P(QtScenario, Run) {
  // The tray must be there before the driver starts the program. Each scenario gets a fresh
  // driver, and a failed ASSERT here ends the test before the scenario runs.
  ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
      << "no notification area on this display";
  QtDriver driver;
  ASSERT_TRUE(driver.Started()) << "the window was not mapped and framed";
  GetParam().run(driver);
}

INSTANTIATE_TEST_SUITE_P(Backend, QtScenario, ::testing::ValuesIn(scenarios::kScenarios),
                         scenarios::NameOf);

}  // namespace
}  // namespace quorvel::qt
