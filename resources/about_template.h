// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resources/dialog_template.h"

namespace quelmora {

// Dialog template 133: the About box.
const DialogTemplate& AboutDialogTemplate();

}  // namespace quelmora
