// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resources/dialog_template.h"

namespace quelmora {

// Dialog template 102: the control panel, with the initial items of its action list.
const DialogTemplate& PanelDialogTemplate();

// Menu 132: the panel's menu bar, a single command.
const MenuTemplate& PanelMenuTemplate();

}  // namespace quelmora
