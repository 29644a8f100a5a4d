// Every label of frmQuorvel and frmAbout shows its whole text, in whatever font the system gives
// for "Arial": the ink each label draws in its box is the ink of its text drawn with room to
// spare, and the readout's ink stays off Frame1's border. check_fonts.sh runs this with a
// fontconfig that knows only one package's fonts.
//
// With --expect-cut the run passes only when some label is cut: the same measure, pointed at a
// font known to be too wide, shows that it sees a cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "qt_support/qt_test_support.h"

namespace quorvel::qt {
namespace {

using test_support::WaitFor;

bool g_expect_cut = false;

// The bounding box of the pixels of `image` that differ from `background`, or an empty rect.
QRect InkBox(const QImage& image, QColor background) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int diff = std::abs(c.red() - background.red()) +
                       std::abs(c.green() - background.green()) +
                       std::abs(c.blue() - background.blue());
      if (diff > 96) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// What one label draws in its own box, in device pixels of its own top-left corner.
QRect ShownInk(QLabel& label, qreal ratio) {
  QImage image(label.size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  const QColor background = label.palette().color(label.backgroundRole());
  image.fill(background);
  label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return InkBox(image, background);
}

// The ink of the label's text drawn in the label's font with room to spare on every side.
QRect WholeInk(const QLabel& label, qreal ratio) {
  const QFontMetrics metrics(label.font());
  const QSize room(metrics.horizontalAdvance(label.text()) + 200, metrics.height() + 100);
  QImage image(room * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(label.font());
  painter.setPen(Qt::black);
  painter.drawText(QRect(QPoint(100, 50), room), Qt::AlignLeft | Qt::AlignTop, label.text());
  painter.end();
  return InkBox(image, Qt::white);
}

std::string Text(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + " to " +
         std::to_string(r.right()) + "," + std::to_string(r.bottom());
}

// Why `label` does not show its whole text, or "" when it does. `border`, when given, is the
// area (in the label's parent) the ink must stay inside without touching its edge.
std::string Cut(QLabel& label, qreal ratio, const QRect* border) {
  const QRect shown = ShownInk(label, ratio);
  const QRect whole = WholeInk(label, ratio);
  const std::string name = label.objectName().toStdString() + " \"" + label.text().toStdString() +
                           "\" in " + QFontInfo(label.font()).family().toStdString();
  if (whole.isEmpty()) return name + ": draws no ink at all";
  // One device pixel either way: the label draws at another fraction of a pixel.
  if (shown.width() < whole.width() - 1 || shown.height() < whole.height() - 1) {
    return name + ": " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
           " px of ink in its box, " + std::to_string(whole.width()) + "x" +
           std::to_string(whole.height()) + " px drawn whole";
  }
  if (border) {
    // The ink in the parent's device pixels, against the inside of the parent's border.
    const QRect ink = shown.translated(label.pos() * ratio);
    const QRect inside(border->topLeft() * ratio, border->size() * ratio);
    if (!inside.adjusted(1, 1, -1, -1).contains(ink)) {
      return name + ": its ink (" + Text(ink) + ") reaches the frame's border (inside it " +
             Text(inside) + ")";
    }
  }
  return "";
}

class LabelFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        << "no notification area on this display";
    app = std::make_unique<QtQuorvel>(store, process, clock);
    app->Start();
    ASSERT_TRUE(WaitFor([this] { return app->widget().isVisible(); }));
  }
  void TearDown() override { app.reset(); }

  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  fake::FixedClock clock;
  std::unique_ptr<QtQuorvel> app;
};

TEST_F(LabelFitTest, EveryLabelShowsItsWholeText) {
  const qreal ratio = app->widget().devicePixelRatioF();
  std::vector<std::string> cuts;
  // The widest texts each label shows: three-digit days and the plural words, and the singular.
  const std::uint64_t counts[] = {
      888 * kMillisecondsPerDay + 23 * 3'600'000 + 58 * 60'000 + 58'000,
      kMillisecondsPerDay + 3'600'000 + 60'000 + 1'000,
  };
  for (const std::uint64_t count : counts) {
    clock.now = count;
    app->form().Timer1_Timer();
    QTest::qWait(50);
    const QRect inside = app->widget().frame()->contentsRect();
    for (const LabelSpec& spec : kReadoutLabels) {
      const std::string cut = Cut(*app->widget().label(spec.id), ratio, &inside);
      if (!cut.empty()) cuts.push_back(cut);
    }
  }

  app->form().mnuabout_Click();
  QWidget* about = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmAbout" && w->isVisible()) about = w;
    }
    return about != nullptr;
  }));
  const QList<QLabel*> about_labels = about->findChildren<QLabel*>();
  EXPECT_EQ(about_labels.size(), 3);
  for (QLabel* label : about_labels) {
    const std::string cut = Cut(*label, about->devicePixelRatioF(), nullptr);
    if (!cut.empty()) cuts.push_back(cut);
  }

  for (const std::string& cut : cuts) std::cout << "cut: " << cut << "\n";
  if (g_expect_cut) {
    EXPECT_FALSE(cuts.empty()) << "no label is cut, though this font was expected to cut some";
  } else {
    EXPECT_TRUE(cuts.empty()) << cuts.size() << " labels are cut (listed above)";
  }
}

}  // namespace
}  // namespace quorvel::qt

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--expect-cut") == 0) quorvel::qt::g_expect_cut = true;
  }
  // On the test's own X display, whatever session the test was started from.
  if (const char* display = std::getenv("DISPLAY"); display && *display)
    setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
