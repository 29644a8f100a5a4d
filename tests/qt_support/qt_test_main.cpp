// The main of the Qt backend's tests on X11: Qt's X11 platform on the test's display, one
// application for every test, and no quit when a test closes its last window.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  // On the test's own X display, whatever session the test was started from.
  if (const char* display = std::getenv("DISPLAY"); display && *display)
    setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
