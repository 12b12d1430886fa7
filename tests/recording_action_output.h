// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "detect/output/action_output.h"
#include "detect/utterance_tracker.h"

namespace quelmora::test_support {

// Records the actions it is asked to inject, in order: "click" or "enter".
class RecordingActionOutput final : public ActionOutput {
 public:
  void SendLeftClick() override { actions.push_back("click"); }
  void SendEnterKey() override { actions.push_back("enter"); }
  std::vector<std::string> actions;
};

class RecordingObserver final : public UtteranceObserver {
 public:
  void OnUtteranceEnded(const UtteranceDecision& decision) override {
    decisions.push_back(decision);
  }
  std::vector<UtteranceDecision> decisions;
};

}  // namespace quelmora::test_support
