// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "detect/output/action_output.h"

namespace quelmora {

// Counts the actions the loop fires instead of injecting them.
class CountingActionOutput final : public ActionOutput {
 public:
  void SendLeftClick() override { ++clicks; }
  void SendEnterKey() override { ++enterKeys; }
  int64_t Total() const { return clicks + enterKeys; }

  int64_t clicks = 0;
  int64_t enterKeys = 0;
};

}  // namespace quelmora
