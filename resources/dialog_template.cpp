// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialog_template.h"

namespace quelmora {

// Looks through the controls in template order, so the first of several with one id wins; the
// result points into the dialog's own array.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
  for (const ControlTemplate& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

}  // namespace quelmora
