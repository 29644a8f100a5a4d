// frmQuorvel on a native Wayland session (weston, no X at all), with Qt's real Wayland plugin and
// its own title bar: what that title bar's buttons ask for must neither end the program nor leave
// the window out of reach, and Exit keeps the stored place, which such a session never tells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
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

// Run only with a notification-area host on the session bus (see CMakeLists.txt).
class WaylandTray : public WaylandTest {};

TEST_F(WaylandTray, TheTitleBarsMinimiseHidesToTheTrayWhichBringsTheWindowBack) {
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "no notification-area host";
  handle().setWindowState(Qt::WindowMinimized);  // what the title bar's minimise button calls
  EXPECT_TRUE(WaitFor([this] { return !widget().isVisible(); }));
  EXPECT_EQ(app->window().State(), WindowState::kMinimised);
  RepaintFor(300);
  EXPECT_FALSE(widget().isVisible());

  emit app->tray().icon().activated(QSystemTrayIcon::DoubleClick);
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
