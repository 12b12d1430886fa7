// SPDX-License-Identifier: GPL-3.0-or-later
// The theme's icon files, as the build tool writes them, against the panel's own pictures.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/panel_icon.h"

namespace quelmora {
namespace {

class IconExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/quelmora-icons.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  int Export(const std::string& sizes) {
    return std::system(
        (std::string(QUELMORA_ICON_EXPORT) + " '" + dir_ + "' " + sizes + " 2>/dev/null").c_str());
  }

  std::string dir_;
};

TEST_F(IconExportTest, EveryThemeSizeIsAPanelPictureScaledByAWholeFactor) {
  struct Case {
    int size;
    const IconImage& picture;
  };
  const Case cases[] = {
      {16, PanelIconSmall()},
      {32, PanelIconLarge()},
      {48, PanelIconSmall()},
      {256, PanelIconLarge()},
  };
  ASSERT_EQ(Export("16 32 48 256"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const QImage image(QString::fromStdString(dir_ + "/" + std::to_string(c.size) + ".png"));
    ASSERT_EQ(image.width(), c.size);
    ASSERT_EQ(image.height(), c.size);
    const std::vector<uint32_t> pixels = IconPixelsArgb(c.picture);
    const int factor = c.size / c.picture.size;
    int mismatches = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const uint32_t expected =
            pixels[static_cast<size_t>((y / factor) * c.picture.size + x / factor)];
        const QRgb seen = image.pixel(x, y);
        // Transparent pixels may carry any colour.
        const bool same = qAlpha(seen) == 0 ? expected == 0 : seen == expected;
        mismatches += same ? 0 : 1;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The scalable icon, painted on the grid of the large picture, gives that picture back.
TEST_F(IconExportTest, ScalableIconPaintsTheLargePicture) {
  ASSERT_EQ(Export("32"), 0);
  QFile file(QString::fromStdString(dir_ + "/scalable.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const IconImage& large = PanelIconLarge();
  std::vector<uint32_t> painted(static_cast<size_t>(large.size * large.size), 0);
  QXmlStreamReader svg(&file);
  int rects = 0;
  while (svg.readNextStartElement()) {
    if (svg.name() == u"svg") {
      EXPECT_EQ(svg.attributes().value("viewBox"), u"0 0 32 32");
      continue;
    }
    ASSERT_EQ(svg.name(), u"rect");
    const auto a = svg.attributes();
    const int x = a.value("x").toInt(), y = a.value("y").toInt();
    const int width = a.value("width").toInt(), height = a.value("height").toInt();
    const uint32_t colour = 0xFF000000u | QColor(a.value("fill").toString()).rgb();
    ASSERT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= large.size &&
                y + height <= large.size);
    for (int row = y; row < y + height; ++row)
      for (int column = x; column < x + width; ++column)
        painted[static_cast<size_t>(row * large.size + column)] = colour;
    ++rects;
    svg.skipCurrentElement();
  }
  ASSERT_FALSE(svg.hasError()) << svg.errorString().toStdString();
  EXPECT_GT(rects, 0);
  EXPECT_EQ(painted, IconPixelsArgb(large));
}

TEST_F(IconExportTest, SizeNoPictureDividesIsRefused) {
  EXPECT_NE(Export("20"), 0);
  EXPECT_NE(Export("0"), 0);
}

}  // namespace
}  // namespace quelmora
