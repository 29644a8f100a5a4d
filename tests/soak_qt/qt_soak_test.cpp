// 100,000 ticks of Timer1 through the real Qt labels and tray icon, with the event loop painting
// between them: after a warm-up, the process's memory may grow by no more than a small allowance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"

namespace quorvel::qt {
namespace {

struct Memory {
  long rss_kib = 0;
  // Anonymous memory: the heap and every other page the process made itself, where a leak shows.
  // Not Private_Clean, which grows by itself when another process that shared a library's pages
  // ends, and not Private_Dirty, which shrinks while a forked child still shares them.
  long anonymous_kib = 0;
};

Memory ReadMemory() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  Memory memory;
  std::string line;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string key;
    long kib = 0;
    fields >> key >> kib;
    if (key == "Rss:") memory.rss_kib = kib;
    if (key == "Anonymous:") memory.anonymous_kib = kib;
  }
  return memory;
}

// frmQuorvel wired as the program wires it, with only the clock, the settings store and the
// process end replaced; the soak drives the ticks itself.
class SoakedQuorvel {
 public:
  SoakedQuorvel() : store_(log_), process_(log_), app_(store_, process_, clock_) {}

  void Start() {
    app_.Start();
    app_.timer().stop();
  }
  FrmQuorvel& form() { return app_.form(); }
  QtTrayIcon& tray() { return app_.tray(); }
  QuorvelWidget& widget() { return app_.widget(); }

 private:
  fake::SteppingClock clock_;
  fake::Log log_;
  fake::FakeSettingsStore store_;
  fake::FakeProcess process_;
  QtQuorvel app_;
};

// Counts the paints a widget receives, so the soak knows the ticks really reached the screen.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

void Ticks(FrmQuorvel& form, int count) {
  for (int i = 0; i < count; ++i) {
    form.Timer1_Timer();
    // Every tick's repaint and tip change is handled before the next tick, as in the program.
    QCoreApplication::processEvents();
  }
}

TEST(QtSoak, HundredThousandTicksLeaveMemoryWhereTheWarmUpLeftIt) {
  constexpr int kWarmUp = 5'000;
  constexpr int kTicks = 100'000;
  // Room for the allocator's own bookkeeping to settle; a leak of one small block per tick
  // (100,000 x 16 bytes and more) is well beyond it.
  constexpr long kAllowanceKib = 512;

  SoakedQuorvel quorvel;
  quorvel.Start();
  ASSERT_TRUE(quorvel.widget().isVisible());
  PaintCounter seconds_paints;
  quorvel.widget().label(LabelId::kOutputs)->installEventFilter(&seconds_paints);

  Ticks(quorvel.form(), kWarmUp);
  const Memory before = ReadMemory();
  Ticks(quorvel.form(), kTicks);
  const Memory after = ReadMemory();
  const int paints = seconds_paints.paints;

  // The readout kept moving: the last tick's count is the warm-up's start plus 105,000 s.
  EXPECT_EQ(quorvel.tray().TipText(), "Quorvel: 2 Days, 5 Hours, 03 Minutes, 20 Seconds");
  EXPECT_EQ(quorvel.widget().label(LabelId::kOutputs)->text().toStdString(), "20");
  // The seconds label changes at every tick; nearly every change must have been painted.
  EXPECT_GE(paints, kWarmUp + kTicks * 9 / 10);
  EXPECT_LE(after.anonymous_kib - before.anonymous_kib, kAllowanceKib)
      << "anonymous " << before.anonymous_kib << " KiB -> " << after.anonymous_kib << " KiB";
  EXPECT_LE(after.rss_kib - before.rss_kib, kAllowanceKib)
      << "RSS " << before.rss_kib << " KiB -> " << after.rss_kib << " KiB";
  std::printf("soak: RSS %ld -> %ld KiB, anonymous %ld -> %ld KiB over %d ticks\n", before.rss_kib,
              after.rss_kib, before.anonymous_kib, after.anonymous_kib, kTicks);
}

}  // namespace
}  // namespace quorvel::qt

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
