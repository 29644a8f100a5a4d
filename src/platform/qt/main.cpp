// Quorvel's start on the Linux desktop: the Qt application, the settings file, frmQuorvel.
#include <QApplication>
#include <QSessionManager>
#include <cstdlib>

#include "platform/qt/ini_store.h"
#include "platform/qt/qt_app.h"
#include "platform/qt/qt_icons.h"
#include "platform/qt/qt_system.h"

int main(int argc, char** argv) {
  quorvel::qt::PreferX11();
  quorvel::qt::NeverAutolaunchSessionBus();
  // NOTE: through MIT-SHM each repaint's flush brings an event back from the X server, which
  // wakes Qt's X reader thread and then the main thread: two extra wake-ups at every tick.
  // The one label a tick changes is smaller than the shared-memory round trip is worth.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(quorvel::qt::AppIcon());
  // Hidden in the tray, no window is open, and the program must go on.
  QApplication::setQuitOnLastWindowClosed(false);

  quorvel::IniSettingsStore store(quorvel::IniSettingsStore::ConfigHome());
  quorvel::qt::QtProcess process;
  quorvel::qt::BootClock clock;
  quorvel::qt::QtQuorvel quorvel(store, process, clock);

  // The session ending, a signal, or a quit from elsewhere all close the window, which keeps
  // the settings; once the shutdown has run, the later ones find it done.
  quorvel::qt::ShutdownSignals shutdown_signals([&quorvel] { quorvel.SystemClose(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&quorvel](QSessionManager&) { quorvel.SystemClose(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                   [&quorvel] { quorvel.SystemClose(); });

  quorvel.Start();
  return app.exec();
}
