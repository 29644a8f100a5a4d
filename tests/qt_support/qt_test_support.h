// What the tests of the Qt backend share: waiting on the event loop, and asking the X server
// about a window through the usual X tools.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>

namespace quorvel::qt::test_support {

// Runs the event loop until `done` holds or `ms` have passed.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

// Runs an X tool and returns what it printed.
inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString NetWmState(const QWidget& widget) {
  return RunTool("xprop", {"-id", QString::number(widget.winId()), "_NET_WM_STATE"});
}

// Whether the X server has the window mapped, as the window manager left it.
inline bool Mapped(const QWidget& widget) {
  return RunTool("xwininfo", {"-id", QString::number(widget.winId())}).contains("IsViewable");
}

}  // namespace quorvel::qt::test_support
