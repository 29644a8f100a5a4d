// A straightforward Qt 6 Widgets program of Quorvel's shape: eight labels in a frame and a tray
// tip, all set every second. The bench measures it as the baseline that plain Qt code gives.
#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <ctime>

namespace {

// A one-second QTimer drives everything after start-up: its handler reads the boot clock, splits
// the seconds into eight strings, and passes them to the labels and, joined, to the tray tip.
// CLOCK_BOOTTIME also counts time spent suspended.
long SecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("plain-qt");
  window.setFixedSize(297, 32);
  // Declared after window so that it is destroyed first and leaves its parent's child list; in the
  // other order window would delete an object on the stack.
  QFrame frame(&window);
  frame.setFrameShape(QFrame::Box);
  frame.setGeometry(4, -4, 289, 33);
  std::array<QLabel*, 8> labels{};
  for (int i = 0; i < 8; ++i) {
    // The frame owns each label and deletes it, so the array's plain pointers need no clean-up.
    labels[static_cast<std::size_t>(i)] = new QLabel(&frame);
    labels[static_cast<std::size_t>(i)]->setGeometry(4 + i * 36, 12, 34, 17);
  }
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::gray);
  QSystemTrayIcon tray{QIcon(pixmap)};
  tray.show();

  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const long s = SecondsSinceBoot();
    // At s = 93784 the numbers are 1, 2, 03 and 04.
    const std::array<QString, 8> texts{QString::number(s / 86400),
                                       "Days,",
                                       QString::number(s / 3600 % 24),
                                       "Hours,",
                                       QString::asprintf("%02ld", s / 60 % 60),
                                       "Minutes,",
                                       QString::asprintf("%02ld", s % 60),
                                       "Seconds"};
    for (std::size_t i = 0; i < 8; ++i) labels[i]->setText(texts[i]);
    tray.setToolTip("Quorvel: " + texts[0] + " " + texts[1] + " " + texts[2] + " " + texts[3] +
                    " " + texts[4] + " " + texts[5] + " " + texts[6] + " " + texts[7]);
  });
  timer.start(1000);
  window.show();
  return app.exec();
}
