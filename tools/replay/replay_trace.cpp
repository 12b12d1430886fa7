// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_trace.h"

namespace quelmora {

// Records a replay in memory and then hands each call to next_, if set. Begin empties both lists,
// so a reused trace starts again at loop frame 1.
void ReplayTrace::Begin() {
  frames.clear();
  utterances.clear();
  if (next_ != nullptr) next_->Begin();
}

void ReplayTrace::Frame(int64_t frame, const FrameReport& report) {
  frames.push_back({report.level, report.above, report.voiced});
  if (next_ != nullptr) next_->Frame(frame, report);
}

void ReplayTrace::Utterance(int64_t frame, const UtteranceDecision& decision) {
  // Ended on frame 12 with length 5: start is 7, covering 7 to 11.
  utterances.push_back({frame - decision.length, frame, decision});
  if (next_ != nullptr) next_->Utterance(frame, decision);
}

void ReplayTrace::End(const ReplaySummary& summary) {
  if (next_ != nullptr) next_->End(summary);
}

}  // namespace quelmora
