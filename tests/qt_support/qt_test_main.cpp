// The main of the Qt backend's tests on X11: the platform chosen as the program chooses it, one
// application for every test, and no quit when a test closes its last window.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_environment.h"

int main(int argc, char** argv) {
  quorvel::qt::PreferX11();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
