// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace quelmora {

// Icon 128 from the program's resources at `size` pixels square (the icon holds 32 x 32 and
// 16 x 16 pictures); shared, never destroyed.
HICON LoadPanelIcon(int size);

}  // namespace quelmora
