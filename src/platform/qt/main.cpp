// Quorvel's start on the Linux desktop: the Qt application, the settings file, frmQuorvel.
#include <QApplication>
#include <QSessionManager>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/ini/ini_store.h"
#include "platform/qt/command_line.h"
#include "platform/qt/qt_app.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_icons.h"
#include "platform/qt/qt_session.h"
#include "platform/qt/qt_system.h"
#include "platform/qt/retry_timer.h"
#include "platform/qt/session_probe.h"
#include "platform/qt/shutdown_signals.h"
#include "platform/qt/single_instance.h"

int main(int argc, char** argv) {
  // Answered before any display is opened; otherwise the command line is ignored.
  if (const auto status = quorvel::qt::AnswerCommandLine(argc, argv, stdout, stderr))
    return *status;
  const bool platform_chosen = quorvel::qt::ChoosePlatform();
  const auto env = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  const bool x_of_compositor = quorvel::qt::XDisplayOfCompositor(
      env("DISPLAY"), env("WAYLAND_DISPLAY"), env("XDG_RUNTIME_DIR"));
  // A start while this user's copy runs on the same desktop shows that copy's window and ends,
  // having opened no display and read or written no setting.
  using Instance = quorvel::qt::SingleInstance;
  Instance instance =
      Instance::Claim(quorvel::qt::DesktopKeyOfThisStart(argc, argv), std::chrono::seconds(2));
  if (instance.outcome() == Instance::Outcome::kShown) return 0;
  if (instance.outcome() == Instance::Outcome::kNoAnswer) return 1;
  quorvel::qt::NeverAutolaunchSessionBus();
  // NOTE: through MIT-SHM each repaint's flush brings an event back from the X server, which
  // wakes Qt's X reader thread and then the main thread: two extra wake-ups at every tick.
  // The one label a tick changes is smaller than the shared-memory round trip is worth.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  quorvel::qt::DisplayOpening display_opening;
  QApplication app(argc, argv);
  display_opening.Opened();
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(quorvel::qt::AppIcon());
  // Hidden in the tray, no window is open, and the program must go on.
  QApplication::setQuitOnLastWindowClosed(false);

  quorvel::IniSettingsStore store(quorvel::IniSettingsStore::ConfigHome());
  // A write that another program's lock held back is tried again from the event loop; at the end
  // the lock gets a second more.
  static constexpr std::chrono::seconds kLastWait{1};
  quorvel::qt::RetryTimer settings_retry([&store] { return store.RetryHeldBack(); });
  store.SetHeldBackHook([&settings_retry] { settings_retry.Arm(); });
  quorvel::qt::QtProcess process;
  quorvel::qt::BootClock clock;
  quorvel::qt::QtQuorvel quorvel(store, process, clock);

  // A signal, the session's end (Qt quits), or the X server going away (Qt exits) all close the
  // window, which keeps the settings; once the shutdown has run, the later ones find it done.
  // Before a log-off the session only asks for the settings: the user may still cancel it.
  quorvel::qt::ShutdownSignals shutdown_signals([&quorvel] { quorvel.SystemClose(); });
  // An Xwayland that crashed on a session that goes on: the program starts again once the
  // settings hold the window's state.
  quorvel::qt::ExitHook exit_hook([&quorvel, &store, argv, platform_chosen, x_of_compositor] {
    quorvel.SystemClose();
    store.Finish(kLastWait);
    quorvel::qt::StartAgainIfSessionGoesOn(argv, platform_chosen, x_of_compositor);
  });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&quorvel](QSessionManager&) { quorvel.form().SaveSettings(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                   [&quorvel] { quorvel.SystemClose(); });

  quorvel.Start();
  instance.Serve([&quorvel] {
    quorvel.form().StartedAgain();
    return !quorvel.form().Ended();
  });
  const int status = app.exec();
  // A setting that could not be saved was named on stderr; the exit status says so too.
  const bool saved = store.Finish(kLastWait);
  return status != 0 ? status : (saved ? 0 : 1);
}
