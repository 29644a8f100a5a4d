// frmQuorvel and frmAbout on the real Qt widgets, with a real window manager and tray: where a
// press opens the menu, the tray's menu, the clipboard, always-on-top, minimise and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"

namespace quorvel::qt {
namespace {

using test_support::RecordingProcess;
using test_support::WaitFor;

QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString NetWmState(const QWidget& widget) {
  return RunTool("xprop", {"-id", QString::number(widget.winId()), "_NET_WM_STATE"});
}

bool Mapped(const QWidget& widget) {
  return RunTool("xwininfo", {"-id", QString::number(widget.winId())}).contains("IsViewable");
}

// The frame's outer top-left corner as the X server and the window manager report it (Qt's own
// frameGeometry() under icewm can be off by the title bar).
QPoint OuterPlace(const QWidget& widget) {
  const QString id = QString::number(widget.winId());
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

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        << "no notification area on this display";
    app = std::make_unique<QtQuorvel>(store, process, clock);
    app->Start();
    ASSERT_TRUE(WaitFor([this] { return Mapped(app->widget()); }));
  }
  void TearDown() override {
    app->menu().menu().hide();
    app.reset();
    QTest::qWait(50);
  }

  QWidget& widget() { return app->widget(); }
  QMenu& menu() { return app->menu().menu(); }

  // A press at `at` in the client area, delivered to whatever widget lies there.
  void PressAt(QPoint at, Qt::MouseButton button) {
    QWidget* target = widget().childAt(at);
    if (!target) target = &widget();
    QTest::mousePress(target, button, {}, target->mapFrom(&widget(), at));
    QTest::mouseRelease(target, button, {}, target->mapFrom(&widget(), at));
    QTest::qWait(30);
  }

  QWidget* OpenAbout() {
    app->menu().action(MenuId::kAbout)->trigger();
    QTest::qWait(50);
    QWidget* found = nullptr;
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmAbout" && w->isVisible()) {
        found = w;
        ++shown;
      }
    }
    EXPECT_LE(shown, 1);
    return found;
  }

  fake::Log log;
  fake::FakeSettingsStore store{log};
  RecordingProcess process;
  BootClock clock;
  std::unique_ptr<QtQuorvel> app;
};

TEST_F(QtBackendTest, RightPressOnLabelsAndFreeStripsOpensTheMenuWithoutBold) {
  Twips twips = Twips::OfPrimaryScreen();
  std::vector<QPoint> places;
  for (const LabelSpec& label : kReadoutLabels) {
    ReadoutLabel* shown = app->widget().label(label.id);
    const QPoint centre = shown->mapTo(&widget(), shown->rect().center());
    EXPECT_EQ(widget().childAt(centre), shown) << label.name;
    places.push_back(centre);
  }
  const int height = widget().height();
  const int width = widget().width();
  const int strip = twips.ToPixels(60);
  places.push_back({strip / 2, height / 2});              // left strip
  places.push_back({width - 1 - strip / 2, height / 2});  // right strip
  places.push_back({width / 2, height - 1});              // bottom strip
  for (const QPoint at : places) {
    PressAt(at, Qt::RightButton);
    EXPECT_TRUE(menu().isVisible()) << at.x() << "," << at.y();
    EXPECT_EQ(menu().defaultAction(), nullptr);
    menu().hide();
    for (const Qt::MouseButton other : {Qt::LeftButton, Qt::MiddleButton}) {
      PressAt(at, other);
      EXPECT_FALSE(menu().isVisible()) << at.x() << "," << at.y() << " button " << other;
    }
  }
}

TEST_F(QtBackendTest, RightPressOnFrameBetweenLabelsOpensNothing) {
  Twips twips = Twips::OfPrimaryScreen();
  // Between outputd (ends at 375 twips in Frame1) and days1 (starts at 420), halfway down.
  const QPoint gap(twips.ToPixels(kFrame1.left + 397), twips.ToPixels(kFrame1.top + 300));
  ASSERT_EQ(widget().childAt(gap), app->widget().frame());
  PressAt(gap, Qt::RightButton);
  EXPECT_FALSE(menu().isVisible());
}

TEST_F(QtBackendTest, TrayRightClickShowsExitBoldAndSingleClickDoesNothing) {
  emit app->tray().xembed()->activated(QSystemTrayIcon::Context);
  EXPECT_TRUE(menu().isVisible());
  EXPECT_EQ(menu().defaultAction(), app->menu().action(MenuId::kQuit));
  menu().hide();

  app->window().SetVisible(false);
  emit app->tray().xembed()->activated(QSystemTrayIcon::Trigger);
  QTest::qWait(50);
  EXPECT_FALSE(widget().isVisible());
  EXPECT_FALSE(menu().isVisible());
}

TEST_F(QtBackendTest, CopyPutsTheTipOnTheClipboard) {
  app->form().Timer1_Timer();
  const std::string tip = app->tray().TipText();
  ASSERT_TRUE(tip.starts_with("Quorvel: ")) << tip;
  EXPECT_EQ(app->tray().xembed()->toolTip().toStdString(), tip);
  app->menu().action(MenuId::kMinimize)->trigger();
  ASSERT_TRUE(WaitFor([&] { return QApplication::clipboard()->text().toStdString() == tip; }));
}

TEST_F(QtBackendTest, AlwaysOnTopOnAShownAndOnAHiddenWindow) {
  QAction* top = app->menu().action(MenuId::kAlwaysTop);
  EXPECT_TRUE(WaitFor([&] { return NetWmState(widget()).contains("SKIP_TASKBAR"); }));
  top->trigger();
  EXPECT_TRUE(WaitFor([&] { return NetWmState(widget()).contains("_NET_WM_STATE_ABOVE"); }));
  EXPECT_TRUE(top->isChecked());
  top->trigger();
  EXPECT_TRUE(WaitFor([&] { return !NetWmState(widget()).contains("_NET_WM_STATE_ABOVE"); }));
  EXPECT_FALSE(top->isChecked());

  widget().setWindowState(Qt::WindowMinimized);  // as the title bar's button does
  ASSERT_TRUE(WaitFor([&] { return !widget().isVisible() && !Mapped(widget()); }));
  QTest::qWait(200);  // the window manager finishes withdrawing it
  top->trigger();
  EXPECT_TRUE(WaitFor([&] { return NetWmState(widget()).contains("_NET_WM_STATE_ABOVE"); }));
  QTest::qWait(200);
  EXPECT_FALSE(widget().isVisible());
  EXPECT_FALSE(Mapped(widget()));
  top->trigger();
  EXPECT_TRUE(WaitFor([&] { return !NetWmState(widget()).contains("_NET_WM_STATE_ABOVE"); }));
  EXPECT_FALSE(Mapped(widget()));

  // Turned on while hidden, it holds once the window is back.
  top->trigger();
  emit app->tray().xembed()->activated(QSystemTrayIcon::DoubleClick);
  ASSERT_TRUE(WaitFor([&] { return Mapped(widget()); }));
  EXPECT_TRUE(WaitFor([&] {
    const QString state = NetWmState(widget());
    return state.contains("_NET_WM_STATE_ABOVE") && state.contains("SKIP_TASKBAR");
  }));
}

TEST_F(QtBackendTest, MinimiseHidesAndTheTrayDoubleClickRestoresInPlace) {
  ASSERT_TRUE(WaitFor([&] { return OuterPlace(widget()).x() > -99999; }));
  const QPoint place = OuterPlace(widget());
  RunTool("xdotool", {"windowminimize", QString::number(widget().winId())});
  ASSERT_TRUE(WaitFor([&] { return !widget().isVisible() && !Mapped(widget()); }));
  EXPECT_EQ(app->window().State(), WindowState::kMinimised);

  emit app->tray().xembed()->activated(QSystemTrayIcon::DoubleClick);
  ASSERT_TRUE(WaitFor([&] { return Mapped(widget()); }));
  EXPECT_EQ(app->window().State(), WindowState::kNormal);
  EXPECT_TRUE(WaitFor([&] { return OuterPlace(widget()) == place; }))
      << OuterPlace(widget()).x() << "," << OuterPlace(widget()).y() << " after " << place.x()
      << "," << place.y();
  EXPECT_TRUE(NetWmState(widget()).contains("SKIP_TASKBAR"));
  EXPECT_FALSE(NetWmState(widget()).contains("HIDDEN"));
}

TEST_F(QtBackendTest, AboutTwiceGivesOneBoxEscKeepsItALabelClickClosesIt) {
  QWidget* about = OpenAbout();
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Mapped(*about); }));
  EXPECT_EQ(OpenAbout(), about);

  QTest::keyClick(about, Qt::Key_Escape);
  QTest::qWait(50);
  EXPECT_TRUE(about->isVisible());

  QWidget* label = about->findChild<QWidget*>("Label3");
  ASSERT_NE(label, nullptr);
  QTest::mouseClick(label, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return app->form().About() == nullptr; }));
  QWidget* again = OpenAbout();
  ASSERT_NE(again, nullptr);
  QTest::mouseClick(again->findChild<QWidget*>("Command1"), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return app->form().About() == nullptr; }));
}

TEST_F(QtBackendTest, ClosingTheWindowRunsTheShutdown) {
  widget().close();
  EXPECT_EQ(process.ends, 1);
  EXPECT_EQ(store.Peek("WindowPos", "Mini"), "no");
  EXPECT_FALSE(store.Peek("WindowPos", "Top").empty());
  QSystemTrayIcon* icon = app->tray().xembed();
  EXPECT_TRUE(!icon || !icon->isVisible());
}

// The columns of `image` within `area` that hold the number colour's ink.
struct Ink {
  int left = -1;
  int right = -1;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};
Ink NumberInk(const QImage& image, const QRect& area) {
  Ink ink;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        break;
      }
    }
  }
  return ink;
}

// How `text` looks drawn whole in the number label's font and colour, with room to spare, at the
// same device-pixel ratio as the window.
Ink FreeInk(const QLabel& label, const QString& text, qreal ratio) {
  QImage image(QSize(label.width() * 4 + 200, label.height()) * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(label.font());
  painter.setPen(label.palette().color(QPalette::WindowText));
  painter.drawText(QRect(100, 0, label.width() * 4 + 100, label.height()),
                   Qt::AlignLeft | Qt::AlignTop, text);
  painter.end();
  return NumberInk(image, image.rect());
}

TEST(QtReadout, LongDayCountsShowEveryDigitAndTheWindowGrowsByWhatTheyNeed) {
  ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
  fake::Log log;
  fake::FakeSettingsStore store{log};
  RecordingProcess process;
  fake::FixedClock clock;
  QtQuorvel app(store, process, clock);
  app.Start();
  QuorvelWidget& widget = app.widget();
  ASSERT_TRUE(WaitFor([&] { return Mapped(widget); }));
  const Twips twips = Twips::OfPrimaryScreen();
  const int designed_width = widget.width();
  ASSERT_TRUE(WaitFor([&] { return widget.frameGeometry() != widget.geometry(); }));
  // Near the screen's left edge, so even the widest window fits and no window manager moves it.
  app.window().Move(300, 1500);
  QTest::qWait(200);
  const float top = app.window().Top();
  const float left = app.window().Left();

  struct Case {
    std::uint64_t days;
    const char* line;
    int extra_digits;
  };
  const Case cases[] = {
      {999, "999 Days, 0 Hours, 00 Minutes, 00 Seconds", 0},
      {1'234, "1234 Days, 0 Hours, 00 Minutes, 00 Seconds", 1},
      {99'999, "99999 Days, 0 Hours, 00 Minutes, 00 Seconds", 2},
      {213'503'982'334, "213503982334 Days, 0 Hours, 00 Minutes, 00 Seconds", 9},
      {7, "7 Days, 0 Hours, 00 Minutes, 00 Seconds", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    clock.now = c.days * kMillisecondsPerDay;
    app.form().Timer1_Timer();
    QTest::qWait(50);

    // As text: the line the labels read, and every label's text within its own width.
    QStringList words;
    for (const LabelSpec& spec : kReadoutLabels) {
      const QLabel* label = widget.label(spec.id);
      words << label->text();
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << spec.name;
    }
    EXPECT_EQ(words.join(' ').toStdString(), c.line);
    EXPECT_EQ(widget.width(), designed_width + twips.ToPixels(c.extra_digits * kDayDigitTwips));
    EXPECT_EQ(widget.minimumSize(), widget.maximumSize());
    // The window grows to the right; its outer top-left corner stays.
    EXPECT_EQ(app.window().Top(), top);
    EXPECT_EQ(app.window().Left(), left);

    // As a picture: the day number's ink is as wide as the number drawn with room to spare,
    // and it stops short of the label's left edge and of the word after it.
    // Both in device pixels, so this holds on a scaled screen too.
    const QImage picture = widget.grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QLabel* days = widget.label(LabelId::kOutputd);
    const QRect area(days->mapTo(&widget, QPoint(0, 0)) * ratio, days->size() * ratio);
    const Ink shown = NumberInk(picture, area);
    const Ink whole = FreeInk(*days, days->text(), ratio);
    EXPECT_NEAR(shown.width(), whole.width(), 1);  // drawn at another fraction of a pixel
    EXPECT_GT(shown.left, area.left());
    const QLabel* word = widget.label(LabelId::kDays1);
    EXPECT_LT(area.right(), word->mapTo(&widget, QPoint(0, 0)).x() * ratio);
  }

  // Hidden in the tray when the count passes 1,000 days: it stays hidden, and comes back wider
  // where it stood.
  app.window().SetVisible(false);
  ASSERT_TRUE(WaitFor([&] { return !Mapped(widget); }));
  clock.now = 1'234 * kMillisecondsPerDay;
  app.form().Timer1_Timer();
  QTest::qWait(200);
  EXPECT_FALSE(widget.isVisible());
  EXPECT_FALSE(Mapped(widget));
  app.form().TrayIcon1_LeftDoubleClick();
  ASSERT_TRUE(WaitFor([&] { return Mapped(widget); }));
  QTest::qWait(200);
  EXPECT_EQ(widget.width(), designed_width + twips.ToPixels(kDayDigitTwips));
  EXPECT_EQ(app.window().Top(), top);
  EXPECT_EQ(app.window().Left(), left);
  app.window().SetVisible(false);
}

}  // namespace
}  // namespace quorvel::qt
