// The readout under light and dark desktop themes, measured on the pixels Qt draws: the numbers
// must stand out from their background (contrast of at least 4.5:1), and a light theme must
// leave the window as designed, blue numbers on the theme's own window colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <map>

#include "mainwindow/contrast.h"
#include "platform/qt/qt_readout_widget.h"

namespace quorvel::qt {
namespace {

// Sets the application palette as a desktop theme does, and lets every window take it in.
void SetTheme(const QPalette& palette) {
  QApplication::setPalette(palette);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// A dark theme as desktops set it: dark window, light text.
QPalette DarkTheme() {
  QPalette dark(QColor(50, 50, 50));
  dark.setColor(QPalette::Window, QColor(50, 50, 50));
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  return dark;
}

struct Measured {
  QColor background;  // the commonest colour in the label
  QColor text;        // the colour farthest from it
  double contrast = 0;
};

// The label's pixels as the window draws them.
Measured Measure(QuorvelWidget& window, LabelId id) {
  QLabel* label = window.label(id);
  const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb background = 0;
  int most = 0;
  for (const auto& [rgb, count] : counts) {
    if (count > most) most = count, background = rgb;
  }
  auto distance = [background](QRgb c) {
    const int r = qRed(c) - qRed(background), g = qGreen(c) - qGreen(background);
    const int b = qBlue(c) - qBlue(background);
    return r * r + g * g + b * b;
  };
  QRgb text = background;
  for (const auto& entry : counts) {
    if (distance(entry.first) > distance(text)) text = entry.first;
  }
  Measured m{QColor(background), QColor(text), 0};
  m.contrast =
      ContrastRatio(RelativeLuminance(qRed(text), qGreen(text), qBlue(text)),
                    RelativeLuminance(qRed(background), qGreen(background), qBlue(background)));
  return m;
}

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { light_theme = QApplication::palette(); }
  void TearDown() override { SetTheme(light_theme); }

  std::unique_ptr<QuorvelWidget> MakeWindow(bool opaque_labels) {
    auto window = std::make_unique<QuorvelWidget>(Twips{96});
    const char* texts[] = {"12", "Days,", "23", "Hours,", "58", "Minutes,", "59", "Seconds"};
    for (const LabelSpec& spec : kReadoutLabels) {
      QLabel* label = window->label(spec.id);
      label->setText(texts[static_cast<std::size_t>(spec.id)]);
      label->setAutoFillBackground(opaque_labels);
    }
    return window;
  }

  QPalette light_theme;
};

TEST_F(PaletteTest, UnderADarkThemeNumbersAndWordsStayReadable) {
  struct Case {
    const char* name;
    bool dark_before_start;  // else the theme turns dark while the program runs
    bool opaque_labels;
  };
  const Case cases[] = {
      {"dark at start", true, false},
      {"turned dark while running", false, false},
      {"dark at start, opaque labels", true, true},
      {"turned dark, opaque labels", false, true},
  };
  for (const Case& c : cases) {
    SetTheme(c.dark_before_start ? DarkTheme() : light_theme);
    auto window = MakeWindow(c.opaque_labels);
    if (!c.dark_before_start) SetTheme(DarkTheme());
    for (const LabelId id : {LabelId::kOutputd, LabelId::kOutputs, LabelId::kMinutes1}) {
      const Measured m = Measure(*window, id);
      EXPECT_GE(m.contrast, kReadableContrast)
          << c.name << ", label " << static_cast<int>(id) << ": text "
          << m.text.name().toStdString() << " on " << m.background.name().toStdString();
    }
  }
}

TEST_F(PaletteTest, UnderALightThemeTheWindowIsAsDesigned) {
  // A light theme of a colour of its own, which the window must follow.
  QPalette beige(QColor(246, 240, 222));
  beige.setColor(QPalette::WindowText, Qt::black);
  struct Case {
    const char* name;
    QPalette theme;
    bool back_from_dark;
  };
  const Case cases[] = {
      {"default", light_theme, false},
      {"default, back from dark", light_theme, true},
      {"beige", beige, false},
  };
  for (const Case& c : cases) {
    SetTheme(c.theme);
    auto window = MakeWindow(false);
    if (c.back_from_dark) {
      SetTheme(DarkTheme());
      SetTheme(c.theme);
    }
    const QColor theme_window = c.theme.color(QPalette::Window);
    const Measured number = Measure(*window, LabelId::kOutputm);
    EXPECT_EQ(number.background, theme_window) << c.name;
    // The most distinct pixel of the digits is the number colour, or very near it.
    EXPECT_LE(number.text.red() + number.text.green(), 40)
        << c.name << ": " << number.text.name().toStdString();
    EXPECT_GE(number.text.blue(), 150) << c.name << ": " << number.text.name().toStdString();
    const Measured word = Measure(*window, LabelId::kHours1);
    EXPECT_EQ(word.background, theme_window) << c.name;
    EXPECT_LT(word.text.lightness(), 60) << c.name << ": " << word.text.name().toStdString();
  }
}

}  // namespace
}  // namespace quorvel::qt

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
