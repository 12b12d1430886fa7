// SPDX-License-Identifier: GPL-3.0-or-later
// quelmora-icon-export DIR SIZE...: writes icon 128 for the desktop's icon theme, every file drawn
// from the same two pictures the panel shows: DIR/SIZE.png for each size, and DIR/scalable.svg.
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "resources/panel_icon.h"

namespace {

// A size is drawn from the largest picture whose size divides it, scaled by a whole factor, so
// every pixel of the picture stays a sharp square.
const quelmora::IconImage* PictureFor(int size) {
  for (const quelmora::IconImage* picture :
       {&quelmora::PanelIconLarge(), &quelmora::PanelIconSmall()}) {
    if (size > 0 && size % picture->size == 0) return picture;
  }
  return nullptr;
}

QImage Scaled(const quelmora::IconImage& picture, int size) {
  const std::vector<uint32_t> pixels = quelmora::IconPixelsArgb(picture);
  const int factor = size / picture.size;
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      image.setPixel(x, y, pixels[static_cast<size_t>((y / factor) * picture.size + x / factor)]);
    }
  }
  return image;
}

// The large picture as one rectangle per run of equal pixels in a row, on a grid of the
// picture's own pixels.
std::string Svg(const quelmora::IconImage& picture) {
  const std::vector<uint32_t> pixels = quelmora::IconPixelsArgb(picture);
  const std::string size = std::to_string(picture.size);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size +
      "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < picture.size; ++y) {
    int x = 0;
    while (x < picture.size) {
      const uint32_t pixel = pixels[static_cast<size_t>(y * picture.size + x)];
      int end = x + 1;
      while (end < picture.size && pixels[static_cast<size_t>(y * picture.size + end)] == pixel)
        ++end;
      if (pixel != 0) {
        const QString colour = QColor::fromRgb(pixel).name();
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(end - x) + "\" height=\"1\" fill=\"" + colour.toStdString() +
               "\"/>\n";
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: quelmora-icon-export DIRECTORIO TAMAÑO...\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const quelmora::IconImage* picture = PictureFor(size);
    if (picture == nullptr) {
      std::fprintf(stderr, "quelmora-icon-export: ningún dibujo da %s píxeles\n", argv[i]);
      return 2;
    }
    const std::string path = dir + "/" + std::to_string(size) + ".png";
    if (!Scaled(*picture, size).save(QString::fromStdString(path), "PNG")) {
      std::fprintf(stderr, "quelmora-icon-export: no se pudo escribir %s\n", path.c_str());
      return 1;
    }
  }
  const std::string path = dir + "/scalable.svg";
  std::ofstream svg(path, std::ios::binary);
  svg << Svg(quelmora::PanelIconLarge());
  if (!svg.flush()) {
    std::fprintf(stderr, "quelmora-icon-export: no se pudo escribir %s\n", path.c_str());
    return 1;
  }
  return 0;
}
