// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/action_output.h"

namespace quelmora {

// Turns the stored action index into exactly one call on the given output.
void FireAction(ActionOutput& output, int32_t actionIndex) {
  if (actionIndex == 0) {
    output.SendLeftClick();
  } else {
    output.SendEnterKey();
  }
}

}  // namespace quelmora
