// SPDX-License-Identifier: GPL-3.0-or-later
// tuning_screenshot FILE: the whole screen of $DISPLAY into FILE (.png, or .ppm for a test to
// read without an image library).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tuning_screenshot FILE\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "tuning_screenshot: no screenshot written\n");
    return 1;
  }
  return 0;
}
