// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resources/dialog_template.h"

namespace quelmora {

// The About box's dialog template (kAboutDialogId).
const DialogTemplate& AboutDialogTemplate();

}  // namespace quelmora
