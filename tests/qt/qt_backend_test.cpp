// The Qt backend on real widgets, with a real window manager and tray, in what it alone does: the
// tip on the icon, and a day number that grows. What both backends do is in scenarios_test.cpp.
#include <gtest/gtest.h>
#include <time.h>

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"
#include "scenarios/ink.h"

namespace quorvel::qt {
namespace {

using scenarios::Ink;
using test_support::Mapped;
using test_support::WaitFor;

// The program started on real widgets beside a real tray, with the recording store and process
// and a clock the test sets.
class QtStarted : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    app.Start();
  }
  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  fake::FixedClock clock;
  QtQuorvel app{store, process, clock};
};
class QtTray : public QtStarted {};
class QtMenu : public QtStarted {};
class QtReadout : public QtStarted {};

TEST_F(QtTray, TheIconsToolTipIsTheTipOfTheLastTick) {
  clock.now = 93'784'000;
  app.form().Timer1_Timer();
  EXPECT_EQ(app.tray().TipText(), "Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds");
  EXPECT_EQ(app.tray().xembed()->toolTip().toStdString(), app.tray().TipText());
  app.window().SetVisible(false);
}

// The menu says while it is open, so the handlers leave an open menu alone: a right press on the
// window while the tray's menu is up neither moves it nor takes Exit's bold away.
TEST_F(QtMenu, ARightPressWhileTheTraysMenuIsOpenLeavesItAsItIs) {
  ASSERT_TRUE(WaitFor([&] { return Mapped(app.widget()); }));
  QMenu& menu = app.menu().menu();
  QCursor::setPos(app.widget().mapToGlobal(QPoint(5, 5)));
  app.form().TrayIcon1_RightClick();
  ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
  const QPoint at = menu.pos();
  QWidget* label = app.widget().label(LabelId::kOutputs);
  QCursor::setPos(label->mapToGlobal(label->rect().center()));
  QTest::mousePress(label, Qt::RightButton, {}, label->rect().center());
  QTest::mouseRelease(label, Qt::RightButton, {}, label->rect().center());
  QTest::qWait(100);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.pos(), at);
  EXPECT_EQ(menu.defaultAction(), app.menu().action(MenuId::kQuit));
  menu.hide();
  app.window().SetVisible(false);
}

// The columns of `image` within `area` that hold the number colour's ink.
Ink NumberInk(const QImage& image, const QRect& area) {
  return scenarios::NumberInk(area.left(), area.top(), area.right() + 1, area.bottom() + 1,
                              [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; });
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

TEST_F(QtReadout, LongDayCountsShowEveryDigitAndTheWindowGrowsByWhatTheyNeed) {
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

// The clock Qt's timers run on, so that the test knows where Qt would put a tick, in steps of
// 10 ms as a coarse system clock counts.
class MonotonicClock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec / 10'000'000 * 10);
  }
};

// The seconds the tip's line counts: "Quorvel: 2 Hours, 03 Minutes, 04 Seconds" is 7384.
int TipSeconds(const std::string& tip) {
  const QRegularExpressionMatch match =
      QRegularExpression("(\\d+) Hours?, (\\d+) Minutes?, (\\d+) Seconds?$")
          .match(QString::fromStdString(tip));
  if (!match.hasMatch()) return -1;
  return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
         match.captured(3).toInt();
}

TEST(QtTimer1, EachTickShowsTheNextSecondEvenWhenTheTimerWasStartedNearAHalfSecond) {
  ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  MonotonicClock clock;
  QtQuorvel app{store, process, clock};
  app.Start();
  // Started again a little before a half second, as after a tick that a busy event loop let
  // come late: where the readout rounds, a tick on the half second would show a second twice.
  app.timer().stop();
  // Waited for by the clock rather than polled for, since a loaded machine may not look within a
  // narrow window at all; a wait that overshoots past the half second is tried again.
  const auto phase = [&clock] { return clock.MillisecondsSinceStart() % 1000; };
  for (int attempt = 0; attempt < 20 && !(phase() >= 440 && phase() < 490); ++attempt)
    QTest::qWait(static_cast<int>((1470 - phase()) % 1000));
  ASSERT_TRUE(phase() >= 440 && phase() < 490) << phase();
  app.timer().start();
  std::vector<int> shown;
  QObject::connect(&app.timer(), &QTimer::timeout, &app.timer(),
                   [&] { shown.push_back(TipSeconds(app.tray().TipText())); });
  ASSERT_TRUE(WaitFor([&shown] { return shown.size() >= 6; }, 10000));
  app.window().SetVisible(false);
  // The first tick comes where the timer was started; from the next on, one second each.
  for (std::size_t i = 2; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], shown[i - 1] + 1) << "tick " << i << " of " << shown.size();
}

}  // namespace
}  // namespace quorvel::qt
