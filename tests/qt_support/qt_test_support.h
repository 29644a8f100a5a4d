// What the tests of the Qt backend share: waiting on the event loop, and a process end that only
// counts.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <functional>

#include "platform/platform.h"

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

// The program's end, counted instead of carried out, so a test goes on after a shutdown.
class RecordingProcess : public Process {
 public:
  void EndNow() override { ++ends; }
  int ends = 0;
};

}  // namespace quorvel::qt::test_support
