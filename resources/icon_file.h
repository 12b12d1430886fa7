// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace quelmora {

// Icon 128 as an icon file: the 32 x 32 and the 16 x 16 picture, 16 colours each, every one a
// 4-bit colour bitmap with the standard palette and a 1-bit mask of its transparent pixels.
std::vector<uint8_t> PanelIconFile();

}  // namespace quelmora
