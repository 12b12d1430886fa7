// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_run.h"

#include <memory>
#include <optional>

#include "detect/detection_context.h"
#include "detect/detection_loop.h"
#include "detect/sample_frame_source.h"
#include "tools/replay/counting_action_output.h"

namespace quelmora {
namespace {

// Keeps the decision of the frame being stepped; the tracker takes at most one per frame.
class DecisionHolder final : public UtteranceObserver {
 public:
  void OnUtteranceEnded(const UtteranceDecision& decision) override { pending = decision; }
  std::optional<UtteranceDecision> pending;
};

// Counts the whole frames the loop takes, the start-up frame included.
class CountingFrameSource final : public FrameSource {
 public:
  explicit CountingFrameSource(FrameSource& source) : source_(source) {}
  bool ReadFrame(int16_t* frame) override {
    if (!source_.ReadFrame(frame)) return false;
    ++framesRead;
    return true;
  }
  int64_t framesRead = 0;

 private:
  FrameSource& source_;
};

// As the panel leaves the record after "Iniciar": defaults, then the user's fields, the
// scale before the position, and `running` last.
void ApplyOptions(const ReplayOptions& options, DetectionContext& context) {
  DetectionSettings& s = context.settings;
  ResetToDefaults(s);
  s.levelScale = options.LevelScale();
  s.thresholdPosition = options.thresholdPosition;
  s.acceptUnvoiced = options.acceptUnvoiced ? 1 : 0;
  s.acceptVoiced = options.acceptVoiced ? 1 : 0;
  s.durationLimitA = options.durationLimitA;
  s.actionIndex = options.actionIndex;
  s.durationLimitB = options.durationLimitB;
  s.allowDoubleClick = options.allowDoubleClick ? 1 : 0;
  s.noiseRemoval = options.noiseRemoval ? 1 : 0;
  context.levelMeter.SetRange(0, static_cast<int32_t>(options.LevelScale()));
  s.running = 1;
}

}  // namespace

ReplaySummary RunReplay(const ReplayOptions& options, FrameSource& frames, ReplayReport& report) {
  DetectionContext context;
  ApplyOptions(options, context);
  CountingFrameSource source(frames);
  CountingActionOutput output;
  DecisionHolder decisions;
  // A frame-by-frame report and a picture show every verdict; otherwise only the ones the tracker
  // reads are worth computing.
  const VerdictPolicy verdicts = options.reportFrames || !options.plotFile.empty()
                                     ? VerdictPolicy::kEveryFrame
                                     : VerdictPolicy::kWhenRead;
  auto loop = std::make_unique<DetectionLoop>(context, source, output, &decisions, verdicts);

  ReplaySummary summary;
  report.Begin();
  if (loop->Start()) {
    FrameReport frame{};
    while (loop->Step(&frame)) {
      ++summary.frames;
      report.Frame(summary.frames, frame);
      if (decisions.pending) {
        ++summary.utterances;
        report.Utterance(summary.frames, *decisions.pending);
        decisions.pending.reset();
      }
    }
    summary.openAtEnd = loop->Tracker().inSilence == 0;
  }
  summary.framesRead = source.framesRead;
  summary.actions = output.Total();
  report.End(summary);
  return summary;
}

ReplaySummary RunReplay(const ReplayOptions& options, std::span<const int16_t> samples,
                        ReplayReport& report) {
  SampleFrameSource source(samples);
  return RunReplay(options, source, report);
}

}  // namespace quelmora
