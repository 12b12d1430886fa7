// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/panel_icon.h"

#include <array>

namespace quelmora {
namespace {

// The standard 16-colour palette, in its usual order.
constexpr std::array<uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A blue microphone on its stand, sound waves, and the pointer that it clicks with.
constexpr std::array<std::string_view, 32> kLargeRows{
    "................................", "................................",
    "............4444................", "...........44cc44.......99......",
    "..........4eccccc4.......99.....", ".........44eccccc44.......9.....",
    ".........4e444444c4....9..99....", ".........4eecccccc4.....9..9....",
    ".........4eecccccc4.....9..9....", ".........4e444444c4.....9..9....",
    ".....08..4eecccccc4..80.9..9....", ".....08..4eecccccc4..809..99....",
    ".....08..4e444444c4..80...9.....", ".....08..4eecccccc4..80..99.....",
    ".....00..4eecccccc4..00.99......", "......8..4eecccccc40.8..........",
    "......80.44eccccc44008..........", "......00..4eccccc4.0f0..........",
    ".......00..44cc44..0ff0.........", "........80..4444..00fff0........",
    ".........08000000800ffff0.......", "...........008800..0fffff0......",
    "............0880...0ffffff0.....", "............0880...0fffffff0....",
    "............0880...0ffff0000....", "............0880...0ff0f0.......",
    "........000008800000f00ff0......", ".......07777777777700..0ff0.....",
    ".......08888888888800...0ff0....", ".......00000000000000....0ff0...",
    "..........................00....", "................................",
};

// Drawn separately rather than scaled down from the large picture, so a change to one has to be
// made in the other by hand.
constexpr std::array<std::string_view, 16> kSmallRows{
    "......44........", ".....4cc4...9...", "....4eccc4...9..", "....444444...9..",
    "....4eccc4...9..", "....4eccc4..9...", "..0.444444......", "..0.4eccc4.0....",
    "..00.4cc4.00....", "...0..44..0f0...", "....0000000ff0..", "......88..0fff0.",
    "......88..0ff00.", "......88..0f0f0.", "...000000000.00.", "................",
};

// The size must equal both the number of rows and the length of each row. PutImage sizes its row
// buffers from it but indexes them by the row's characters, so a longer row could write past the
// end.
constexpr IconImage kLarge{32, kLargeRows};
constexpr IconImage kSmall{16, kSmallRows};

}  // namespace

// Only lower-case letters count as digits: 'c' gives 12, while 'C' gives -1 like '.' and would
// leave a hole in the picture.
int IconPaletteIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fixed extent of 16 matches the indexes 0 to 15 that IconPaletteIndex can return, so a
// non-negative index needs no further check.
std::span<const uint32_t, 16> IconPalette() {
  return kPalette;
}

const IconImage& PanelIconLarge() {
  return kLarge;
}

const IconImage& PanelIconSmall() {
  return kSmall;
}

// Goes from the top row down, unlike the icon file, which stores the bottom row first.
std::vector<uint32_t> IconPixelsArgb(const IconImage& image) {
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(image.size * image.size));
  for (std::string_view row : image.rows) {
    for (char c : row) {
      const int index = IconPaletteIndex(c);
      // Opaque pixels get full alpha: '4' becomes 0xFF000080 and '0' becomes 0xFF000000, which
      // keeps opaque black distinct from the 0 of a transparent pixel.
      pixels.push_back(index < 0 ? 0u : 0xFF000000u | kPalette[static_cast<size_t>(index)]);
    }
  }
  return pixels;
}

}  // namespace quelmora
