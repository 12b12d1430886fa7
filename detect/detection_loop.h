// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "detect/detection_context.h"
#include "detect/frame_level.h"
#include "detect/frame_source.h"
#include "detect/output/action_output.h"
#include "detect/utterance_tracker.h"
#include "detect/voicing/voicing_classifier.h"

namespace quelmora {

inline constexpr int kHistoryKept = kAnalysisLength - kFrameLength;

struct SuppressorParams;
struct SuppressorState;

// What one loop frame left behind, for reports and tests.
struct FrameReport {
  float level;    // the stored level
  int32_t meter;  // the level meter's held position
  int32_t bar;    // the duration bar's held position
  bool above;     // the duration bar's test of the threshold
  bool running;   // whether the frame was tracked
  bool voiced;    // the verdict; false when not running or not computed
};

// Which running frames get a verdict. The tracker reads a frame's verdict only while an
// utterance is open as the frame begins, so the others need not be classified; the DC
// blocker and the voicing history run on every running frame either way.
enum class VerdictPolicy {
  kWhenRead,    // classify only the frames whose verdict the tracker reads
  kEveryFrame,  // classify every running frame (frame-by-frame reports, tests)
};

// The worker's per-frame procedure: suppressor, level, meters and, while running, the DC
// blocker, the voicing test and the utterance tracker. Everything is allocated on
// construction; nothing per frame.
class DetectionLoop {
 public:
  DetectionLoop(DetectionContext& context, FrameSource& source, ActionOutput& output,
                UtteranceObserver* observer = nullptr,
                VerdictPolicy verdicts = VerdictPolicy::kWhenRead);
  ~DetectionLoop();
  DetectionLoop(const DetectionLoop&) = delete;
  DetectionLoop& operator=(const DetectionLoop&) = delete;

  // Reads the start-up frame and sets up the suppressor. False when the source has no frame.
  bool Start();
  // One frame; false, with nothing changed, when the source has ended.
  bool Step(FrameReport* report = nullptr);
  // Start, then frames until the source ends (a live source never does).
  void Run();

  // Read-only views for tests and tools.
  const std::array<int16_t, kAnalysisLength>& LevelHistory() const { return levelHistory_; }
  const std::array<float, kAnalysisLength>& VoicingHistory() const { return voicingHistory_; }
  const int16_t* SuppressorInput() const { return suppressorInput_.get(); }
  const UtteranceTracker& Tracker() const { return tracker_; }
  float Level() const { return level_; }

 private:
  void UpdateDurationBar(FrameReport& report);
  void BlockDc();

  DetectionContext& context_;
  FrameSource& source_;
  ActionOutput& output_;
  UtteranceObserver* observer_;
  VerdictPolicy verdicts_;

  std::array<float, kAnalysisLength> hammingWindow_{};
  std::array<int16_t, kFrameLength> frame_{};
  std::array<int16_t, kAnalysisLength> levelHistory_{};
  std::unique_ptr<SuppressorParams> params_;
  std::unique_ptr<SuppressorState> state_;
  std::unique_ptr<int16_t[]> suppressorInput_;
  std::unique_ptr<int16_t[]> cleanedFrame_;
  // The level's kernels, picked once for this processor.
  const FrameLevelKernels& levelKernels_;
  float level_ = 0.0f;
  float dcPrevInput_ = 0.0f;
  float dcPrevOutput_ = 0.0f;
  std::array<float, kAnalysisLength> voicingHistory_{};
  VoicingWorkspace voicingWorkspace_;
  UtteranceTracker tracker_;
  bool trackerStale_ = false;    // stale audio came, and the tracker has not started afresh since
  bool staleSoundOpen_ = false;  // the last stale frame was above the threshold
};

}  // namespace quelmora
