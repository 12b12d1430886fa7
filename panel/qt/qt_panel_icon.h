// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace quelmora {

// The panel's icon with its 32 x 32 and 16 x 16 pictures.
QIcon PanelIcon();

}  // namespace quelmora
