// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quelmora {

// Injects the two actions into the focused application: each a press and a release, back to
// back, press first. Called only from the worker thread.
class ActionOutput {
 public:
  virtual ~ActionOutput() = default;
  virtual void SendLeftClick() = 0;
  virtual void SendEnterKey() = 0;
};

// 0 clicks the left button; every other value, -1 included, presses Enter.
void FireAction(ActionOutput& output, int32_t actionIndex);

}  // namespace quelmora
