// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/output/action_output.h"

namespace quelmora {

// Left clicks at the pointer and Enter key presses, each as one pair of events handed to the
// system's input stream in a single call, so nothing can come between the press and the release.
class Win32ActionOutput final : public ActionOutput {
 public:
  void SendLeftClick() override;
  void SendEnterKey() override;
};

}  // namespace quelmora
