// frmQuorvel on a native Wayland session (weston, no X at all), with Qt's real Wayland plugin and
// its own title bar: what that title bar's buttons ask for must neither end the program nor leave
// the window out of reach, and Exit keeps the stored place, which such a session never tells.
#include <gtest/gtest.h>

#include <qpa/qplatformwindow.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"
#include "settings/settings.h"

namespace quorvel::qt {
namespace {

using test_support::WaitFor;

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"))
        << "not on Wayland: " << QGuiApplication::platformName().toStdString();
    store.Seed(kSectionWindowPos, kKeyTop, "1500");
    store.Seed(kSectionWindowPos, kKeyLeft, "3000");
    app = std::make_unique<QtQuorvel>(store, process, clock);
    app->Start();
    ASSERT_TRUE(WaitFor([this] { return Exposed(); }));
    fixed_size = widget().size();
  }
  void TearDown() override {
    app.reset();
    QTest::qWait(50);
  }

  QWidget& widget() { return app->widget(); }
  QWindow& handle() { return *widget().windowHandle(); }
  bool Exposed() { return widget().isVisible() && handle().isExposed(); }

  // Repaints for a while, as the ticks do: a window the compositor no longer shows gets no frame
  // callbacks and stops counting as exposed, and one the compositor objects to is ended.
  void RepaintFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      widget().update();
      QTest::qWait(50);
    }
  }

  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  BootClock clock;
  std::unique_ptr<QtQuorvel> app;
  QSize fixed_size;
};

TEST_F(WaylandTest, StartsShownAtItsFixedSizeWithoutATray) {
  // weston has no StatusNotifierItem host, so there is no tray: the window must stay reachable.
  EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  const Twips twips = Twips::OfPrimaryScreen();
  EXPECT_EQ(fixed_size, QSize(twips.ToPixels(kQuorvelWindow.client_width),
                              twips.ToPixels(kQuorvelWindow.client_height)));
  EXPECT_EQ(widget().minimumSize(), widget().maximumSize());
}

TEST_F(WaylandTest, TheTitleBarsMaximiseLeavesEachWindowAsItWas) {
  app->menu().action(MenuId::kAbout)->trigger();
  QWidget* about = nullptr;
  ASSERT_TRUE(WaitFor([&about] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmAbout" && w->isVisible() && w->windowHandle()->isExposed())
        about = w;
    }
    return about != nullptr;
  }));
  for (QWidget* window : {&widget(), about}) {
    const std::string name = window->objectName().toStdString();
    const QSize size = window->size();
    QWindow& native = *window->windowHandle();
    const QSize frame = native.frameGeometry().size();
    // What the maximise button of Qt's own title bar calls, twice, as a user clicking it twice.
    for (int click = 0; click < 2; ++click) {
      native.setWindowStates(native.windowStates() ^ Qt::WindowMaximized);
      RepaintFor(800);
      EXPECT_FALSE(native.windowStates() & Qt::WindowMaximized) << name << " click " << click;
      EXPECT_FALSE(window->isMaximized()) << name << " click " << click;
      EXPECT_EQ(window->size(), size) << name;
      EXPECT_EQ(native.frameGeometry().size(), frame) << name;
      EXPECT_TRUE(window->isVisible() && native.isExposed()) << name << " click " << click;
    }
  }
  EXPECT_EQ(process.ends, 0);
}

TEST_F(WaylandTest, TheTitleBarsMinimiseWithoutATrayKeepsTheWindowOnScreen) {
  // What the minimise button of Qt's own title bar calls.
  handle().setWindowState(Qt::WindowMinimized);
  RepaintFor(800);
  EXPECT_TRUE(Exposed());
  EXPECT_EQ(app->window().State(), WindowState::kNormal);
  EXPECT_EQ(process.ends, 0);
}

TEST_F(WaylandTest, ExitWritesMiniAndKeepsTheStoredPlace) {
  app->menu().action(MenuId::kQuit)->trigger();
  ASSERT_TRUE(WaitFor([this] { return process.ends == 1; }));
  EXPECT_EQ(store.Peek(kSectionWindowPos, kKeyMini), "no");
  EXPECT_EQ(store.Peek(kSectionWindowPos, kKeyTop), "1500");
  EXPECT_EQ(store.Peek(kSectionWindowPos, kKeyLeft), "3000");
}

// Pixels of the readout's number colour on the whole screen, from weston's own screenshot (the
// compositor runs with --debug); -1 when none can be taken.
int NumberPixels() {
  QTemporaryDir dir;
  QProcess shooter;
  shooter.setWorkingDirectory(dir.path());
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) return -1;
  const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
  if (shots.isEmpty()) return -1;
  const QImage shot = QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      // Smoothed text is seldom exactly the colour: blue well above red and green.
      if (qBlue(p) > 140 && qRed(p) < 90 && qGreen(p) < 90) ++count;
    }
  }
  return count;
}

// Run only with a notification-area host on the session bus (see CMakeLists.txt).
class WaylandTray : public WaylandTest {};

// The host's Activate, as a click on the icon sends it, answered while the event loop runs.
void ActivateFromHost(QtQuorvel& app) {
  QProcess host;
  host.start("gdbus",
             {"call", "--session", "--dest", QString::fromStdString(app.tray().item().Service()),
              "--object-path", "/StatusNotifierItem", "--method",
              "org.kde.StatusNotifierItem.Activate", "0", "0"});
  EXPECT_TRUE(WaitFor([&host] { return host.state() == QProcess::NotRunning; }));
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
}

TEST_F(WaylandTray, AWindowTheCompositorMinimisedWithoutTellingComesBackFromTheTray) {
  ASSERT_TRUE(WaitFor([this] { return app->tray().item().Registered(); }))
      << "no notification-area host";
  RepaintFor(300);
  ASSERT_GT(NumberPixels(), 20) << "no readout on the screen";
  // What a compositor's own minimise leaves the program with (KWin's task bar): the surface is
  // gone from the screen and Qt still counts the window as shown and normal.
  handle().handle()->setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(WaitFor([] { return NumberPixels() == 0; })) << "the compositor did not minimise";
  ASSERT_TRUE(widget().isVisible());
  ASSERT_EQ(app->window().State(), WindowState::kNormal);

  ActivateFromHost(*app);
  EXPECT_TRUE(WaitFor([this] {
    widget().update();
    return NumberPixels() > 20;
  })) << "the tray did not bring the window back";
  EXPECT_EQ(process.ends, 0);
}

TEST_F(WaylandTray, TheTitleBarsMinimiseHidesToTheTrayWhichBringsTheWindowBack) {
  ASSERT_TRUE(WaitFor([this] { return app->tray().item().Registered(); }))
      << "no notification-area host";
  EXPECT_EQ(app->tray().xembed(), nullptr) << "an XEmbed icon on Wayland";
  handle().setWindowState(Qt::WindowMinimized);  // what the title bar's minimise button calls
  EXPECT_TRUE(WaitFor([this] { return !widget().isVisible(); }));
  EXPECT_EQ(app->window().State(), WindowState::kMinimised);
  RepaintFor(300);
  EXPECT_FALSE(widget().isVisible());

  ActivateFromHost(*app);
  EXPECT_TRUE(WaitFor([this] { return Exposed(); }));
  EXPECT_EQ(app->window().State(), WindowState::kNormal);
  RepaintFor(300);
  EXPECT_TRUE(Exposed());
  EXPECT_EQ(process.ends, 0);
}

}  // namespace
}  // namespace quorvel::qt

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
