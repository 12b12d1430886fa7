// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "tools/replay/replay_report.h"

namespace quelmora {

// One loop frame as the trace keeps it.
struct TracedFrame {
  float level;
  bool above;
  bool voiced;
};

// One ended utterance: it covered loop frames start to end - 1 and ended on loop frame end.
struct TracedUtterance {
  int64_t start;
  int64_t end;
  UtteranceDecision decision;
};

// Keeps every frame and utterance of a replay (frames[i] is loop frame i + 1), and passes
// everything on to another report when one is given.
class ReplayTrace final : public ReplayReport {
 public:
  explicit ReplayTrace(ReplayReport* next = nullptr) : next_(next) {}

  void Begin() override;
  void Frame(int64_t frame, const FrameReport& report) override;
  void Utterance(int64_t frame, const UtteranceDecision& decision) override;
  void End(const ReplaySummary& summary) override;

  std::vector<TracedFrame> frames;
  std::vector<TracedUtterance> utterances;

 private:
  ReplayReport* next_;
};

}  // namespace quelmora
