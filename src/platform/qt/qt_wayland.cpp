// The program's start on a native Wayland session.
#include "platform/qt/qt_wayland.h"

#include <QGuiApplication>
#include <QString>

#include "platform/qt/wayland_threads.h"

namespace quorvel::qt {

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {

// NOTE: Qt's Wayland plugin looks for a signal of the platform's native interface that only its X11
// plugin has, and says so at every start ("QObject::connect: No such signal
// QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)"); that one message is dropped and
// every other goes where it went.
QtMessageHandler earlier_handler = nullptr;

void DropWaylandTrayNotice(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtWarningMsg &&
      message.contains(QLatin1String(
          "No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)")))
    return;
  if (earlier_handler) earlier_handler(type, context, message);
}

}  // namespace

void PrepareWayland() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  earlier_handler = qInstallMessageHandler(DropWaylandTrayNotice);
  // NOTE: Qt's Wayland plugin wakes the program 100 ms after each frame it draws to see whether the
  // compositor has answered it, that is one wake-up a tick more for nothing: the readout draws
  // once a second. With the check off, a frame the compositor never answers only delays the next.
  if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
    qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0");
  KeepThreadsOnOneProcessor();
}

}  // namespace quorvel::qt
