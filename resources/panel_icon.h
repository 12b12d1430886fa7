// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelmora {

// One picture of the panel's icon in 16 colours: one character a pixel, a hex digit naming a colour
// of the 16-colour palette, or '.' where the picture is transparent.
struct IconImage {
  int size;  // width and height in pixels
  std::span<const std::string_view> rows;
};

// The palette index of one character of a picture; -1 where it is transparent.
int IconPaletteIndex(char c);

// The 16-colour palette, as 0xRRGGBB.
std::span<const uint32_t, 16> IconPalette();

// The panel's icon (kPanelIconId): its window icon and its notification-area icon.
const IconImage& PanelIconLarge();  // 32 x 32
const IconImage& PanelIconSmall();  // 16 x 16

// The picture as 0xAARRGGBB pixels, row by row; transparent pixels are 0.
std::vector<uint32_t> IconPixelsArgb(const IconImage& image);

}  // namespace quelmora
