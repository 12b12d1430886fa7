// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resources/dialog_template.h"

namespace quelmora {

// The control panel's dialog template (kPanelDialogId), with the initial items of its action list.
const DialogTemplate& PanelDialogTemplate();

// The panel's menu bar (kPanelMenuId), a single command.
const MenuTemplate& PanelMenuTemplate();

}  // namespace quelmora
