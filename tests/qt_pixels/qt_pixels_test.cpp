// The readout window as the X server shows it after ticks, repainted label by label, must be
// pixel for pixel the window that plain see-through QLabels over Frame1 draw with the same texts,
// fonts and palette; and a tick repaints only the labels whose text changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"

namespace quorvel::qt {
namespace {

using test_support::WaitFor;

// Counts the paints each watched widget receives.
class PaintCounter : public QObject {
 public:
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);
    paints[widget] = 0;
  }
  std::map<const QObject*, int> paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return QObject::eventFilter(watched, event);
  }
};

// The window as plain QLabels would draw it: the same top-level surface, Frame1 and labels, with
// the labels see-through and painted by QLabel itself.
std::unique_ptr<QWidget> SeeThroughCopy(QuorvelWidget& shown) {
  auto copy = std::make_unique<QWidget>();
  copy->setFixedSize(shown.size());
  copy->setPalette(shown.palette());
  copy->setFont(shown.font());
  auto* frame = new QFrame(copy.get());
  frame->setFrameStyle(shown.frame()->frameStyle());
  frame->setGeometry(shown.frame()->geometry());
  for (const LabelSpec& spec : kReadoutLabels) {
    const ReadoutLabel* real = shown.label(spec.id);
    auto* label = new QLabel(frame);
    label->setGeometry(real->geometry());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(real->alignment());
    label->setMargin(real->margin());
    label->setIndent(real->indent());
    label->setFont(real->font());
    label->setPalette(real->palette());
    label->setText(real->text());
  }
  return copy;
}

QImage Normalised(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two images differ, for the failure message.
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) {
    return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  }
  int count = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) {
        if (count++ == 0) first = {x, y};
      }
    }
  }
  return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) + "," +
         std::to_string(first.y());
}

class QtPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<QtQuorvel>(store, process, clock);
    app->Start();
    // The test makes the ticks itself.
    app->timer().stop();
    ASSERT_TRUE(WaitFor([this] {
      return widget().isVisible() && widget().windowHandle() &&
             widget().windowHandle()->isExposed();
    }));
    QTest::qWait(200);
  }
  void TearDown() override { app.reset(); }

  QuorvelWidget& widget() { return app->widget(); }

  void Tick(std::uint64_t ms) {
    clock.now = ms;
    app->form().Timer1_Timer();
    QCoreApplication::processEvents();
    QTest::qWait(60);
  }

  // What the X server shows in the window now, against the see-through copy.
  void ExpectSameAsSeeThrough(const std::string& when) {
    QScreen* screen = widget().screen();
    const QImage on_screen = Normalised(screen->grabWindow(widget().winId()));
    const QImage expected = Normalised(SeeThroughCopy(widget())->grab());
    EXPECT_TRUE(on_screen == expected) << when << ": " << Difference(on_screen, expected);
  }

  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  fake::FakeClock clock{log};
  std::unique_ptr<QtQuorvel> app;
};

TEST_F(QtPixelsTest, TheShownWindowIsTheSeeThroughWindowAfterEachTick) {
  ExpectSameAsSeeThrough("before the first tick");
  // Counts in ms: every digit in every number label, a day and many days, a count that needs more
  // room than its label has, each after the one before, so most ticks repaint some labels only.
  const std::vector<std::uint64_t> counts = {0,
                                             1'000,
                                             93'784'000,
                                             93'785'000,
                                             3'599'000,
                                             3'600'000,
                                             86'399'000,
                                             86'400'000,
                                             172'800'000,
                                             4'294'967'295ull,
                                             45'296'789'000,
                                             864'000'000'000ull,
                                             18'446'744'073'709'551'000ull};
  for (const std::uint64_t count : counts) {
    Tick(count);
    ExpectSameAsSeeThrough("count " + std::to_string(count));
  }
  for (std::uint64_t second = 0; second < 12; ++second) {
    Tick(36'000'000 + second * 5'000 + second * 61'000);
    ExpectSameAsSeeThrough("second " + std::to_string(second));
  }
}

TEST_F(QtPixelsTest, ATickRepaintsTheChangedLabelsAloneNotFrame1OrTheWindow) {
  Tick(93'784'000);
  PaintCounter counter;
  counter.Watch(&widget());
  counter.Watch(widget().frame());
  for (const LabelSpec& spec : kReadoutLabels) counter.Watch(widget().label(spec.id));
  struct Case {
    std::uint64_t ms;
    std::vector<LabelId> changed;
  };
  const std::vector<Case> cases = {
      {93'785'000, {LabelId::kOutputs}},
      {93'840'000, {LabelId::kOutputm, LabelId::kOutputs}},
      {180'002'000, {LabelId::kOutputd, LabelId::kDays1, LabelId::kOutputm, LabelId::kOutputs}},
  };
  for (const Case& c : cases) {
    for (auto& [watched, paints] : counter.paints) paints = 0;
    Tick(c.ms);
    EXPECT_EQ(counter.paints[&widget()], 0) << c.ms;
    EXPECT_EQ(counter.paints[widget().frame()], 0) << c.ms;
    for (const LabelSpec& spec : kReadoutLabels) {
      const bool changed =
          std::find(c.changed.begin(), c.changed.end(), spec.id) != c.changed.end();
      EXPECT_EQ(counter.paints[widget().label(spec.id)], changed ? 1 : 0)
          << c.ms << " " << spec.name;
    }
  }
}

}  // namespace
}  // namespace quorvel::qt
