// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/icon_file.h"

#include <array>

#include "resources/panel_icon.h"

namespace quelmora {
namespace {

// Serialises the two icon pictures into the bytes of an icon file. The file header and one
// directory entry per picture come first, then the pictures in the same order. The entries state
// sizes and offsets before any picture is written, so ImageBytes must predict exactly what
// PutImage appends.
constexpr int kBitsPerPixel = 4;
constexpr int kColours = 16;
constexpr uint32_t kHeaderBytes = 6;
constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kBitmapInfoBytes = 40;
constexpr uint32_t kPaletteBytes = kColours * 4;

// Low byte first, as the format requires: 0x1234 becomes 34 12. Higher bits are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Bitmap rows are padded to whole 32-bit words.
uint32_t RowBytes(int size, int bitsPerPixel) {
  // 32 pixels at 4 bits are 128 bits, or 16 bytes; 16 pixels at 1 bit fill only 2 bytes but are
  // padded to 4.
  return static_cast<uint32_t>((size * bitsPerPixel + 31) / 32 * 4);
}

// For the 32-pixel picture 40 + 64 + 32 * 16 + 32 * 4 = 744 bytes, for the 16-pixel one 40 + 64 +
// 16 * 8 + 16 * 4 = 296.
uint32_t ImageBytes(const IconImage& image) {
  const auto rows = static_cast<uint32_t>(image.size);
  return kBitmapInfoBytes + kPaletteBytes + rows * RowBytes(image.size, kBitsPerPixel) +
         rows * RowBytes(image.size, 1);
}

// The bitmap header, the palette, the colour bits and the mask, each bitmap bottom row first.
void PutImage(std::vector<uint8_t>& out, const IconImage& image) {
  const auto size = static_cast<uint32_t>(image.size);
  Put32(out, kBitmapInfoBytes);
  Put32(out, size);
  Put32(out, size * 2);  // the colour bitmap and the mask, one above the other
  Put16(out, 1);         // planes
  Put16(out, kBitsPerPixel);
  Put32(out, 0);  // uncompressed
  Put32(out, ImageBytes(image) - kBitmapInfoBytes - kPaletteBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (uint32_t rgb : IconPalette())
    Put32(out, rgb);  // stored as blue, green, red, 0

  for (auto row = image.rows.rbegin(); row != image.rows.rend(); ++row) {
    std::vector<uint8_t> bits(RowBytes(image.size, kBitsPerPixel), 0);
    for (size_t x = 0; x < row->size(); ++x) {
      const int index = IconPaletteIndex((*row)[x]);
      // Transparent pixels get colour 0, black, so that combining them with the screen under a set
      // mask bit leaves the screen unchanged.
      const auto colour = static_cast<uint8_t>(index < 0 ? 0 : index);
      // Two pixels share a byte, the left one in the high half.
      bits[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? colour << 4 : colour);
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  for (auto row = image.rows.rbegin(); row != image.rows.rend(); ++row) {
    std::vector<uint8_t> mask(RowBytes(image.size, 1), 0);
    for (size_t x = 0; x < row->size(); ++x) {
      // A set bit means transparent, and the leftmost pixel is the highest bit: pixel 10 sets 0x20
      // in byte 1.
      if (IconPaletteIndex((*row)[x]) < 0) mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
}

}  // namespace

std::vector<uint8_t> PanelIconFile() {
  const std::array<const IconImage*, 2> images{&PanelIconLarge(), &PanelIconSmall()};
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, images.size());
  // The first picture starts at 6 + 2 * 16 = 38, the second at 38 + 744 = 782.
  uint32_t offset = kHeaderBytes + kEntryBytes * images.size();
  for (const IconImage* image : images) {
    // Width and height have one byte each, so a size must stay below 256.
    out.push_back(static_cast<uint8_t>(image->size));
    out.push_back(static_cast<uint8_t>(image->size));
    out.push_back(kColours);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, kBitsPerPixel);
    Put32(out, ImageBytes(*image));
    Put32(out, offset);
    offset += ImageBytes(*image);
  }
  for (const IconImage* image : images)
    PutImage(out, *image);
  return out;
}

}  // namespace quelmora
