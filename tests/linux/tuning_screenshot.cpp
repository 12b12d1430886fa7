// SPDX-License-Identifier: GPL-3.0-or-later
// tuning_screenshot FILE [WINDOW]: the whole screen of $DISPLAY, or only the X window WINDOW
// (decimal), into FILE (.png, or .ppm for a test to read without an image library).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tuning_screenshot FILE [WINDOW]\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  const WId window = argc == 3 ? static_cast<WId>(std::strtoull(argv[2], nullptr, 10)) : 0;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(window).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "tuning_screenshot: no screenshot written\n");
    return 1;
  }
  return 0;
}
