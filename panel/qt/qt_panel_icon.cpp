// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/qt_panel_icon.h"

#include <QImage>
#include <QPixmap>
#include <vector>

#include "resources/panel_icon.h"

namespace quelmora {
namespace {

// Copies each ARGB picture, a row-major array with pixel (x, y) at y * size + x, into a QImage and
// then a pixmap. PanelIcon puts both pixmaps in one QIcon, which picks between them by requested
// size.
QPixmap PixmapOf(const IconImage& image) {
  const std::vector<uint32_t> pixels = IconPixelsArgb(image);
  QImage picture(image.size, image.size, QImage::Format_ARGB32);
  for (int y = 0; y < image.size; ++y) {
    for (int x = 0; x < image.size; ++x) {
      picture.setPixel(x, y, pixels[static_cast<size_t>(y * image.size + x)]);
    }
  }
  return QPixmap::fromImage(picture);
}

}  // namespace

QIcon PanelIcon() {
  QIcon icon;
  icon.addPixmap(PixmapOf(PanelIconLarge()));
  icon.addPixmap(PixmapOf(PanelIconSmall()));
  return icon;
}

}  // namespace quelmora
