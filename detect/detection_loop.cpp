// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/detection_loop.h"

#include <algorithm>
#include <cstring>

#include "denoise/suppressor.h"
#include "detect/frame_level.h"

namespace quelmora {
namespace {

constexpr float kHistoryMeanFactor = 1.0f / kAnalysisLength;
static_assert(kHistoryMeanFactor == 0.0025f);
constexpr float kDcBlockerPole = 0.995f;

}  // namespace

DetectionLoop::DetectionLoop(DetectionContext& context, FrameSource& source, ActionOutput& output,
                             UtteranceObserver* observer, VerdictPolicy verdicts)
    : context_(context),
      source_(source),
      output_(output),
      observer_(observer),
      verdicts_(verdicts),
      params_(std::make_unique<SuppressorParams>()),
      state_(std::make_unique<SuppressorState>()),
      suppressorInput_(std::make_unique<int16_t[]>(kFftSize)),
      cleanedFrame_(std::make_unique<int16_t[]>(kFrameLength)),
      levelKernels_(PickFrameLevelKernels(BestFrameLevelIsa())) {
  MakeHammingWindow(kAnalysisLength, hammingWindow_.data());
}

DetectionLoop::~DetectionLoop() = default;

bool DetectionLoop::Start() {
  if (!source_.ReadFrame(frame_.data())) return false;
  SetUpSuppressor(*params_, *state_);
  std::copy(frame_.begin(), frame_.end(), levelHistory_.begin() + kFrameLength);
  return true;
}

bool DetectionLoop::Step(FrameReport* report) {
  // Read the frame, shift it into the level history and hand the window to the suppressor.
  if (!source_.ReadFrame(frame_.data())) return false;
  std::copy(levelHistory_.begin() + kFrameLength, levelHistory_.end(), levelHistory_.begin());
  std::copy(frame_.begin(), frame_.end(), levelHistory_.begin() + kHistoryKept);
  std::copy(levelHistory_.begin(), levelHistory_.end(), suppressorInput_.get());

  // The noise switch is read every frame.
  SuppressNextFrame(*state_, *params_, context_.settings.noiseRemoval != 0, suppressorInput_.get(),
                    cleanedFrame_.get());

  // Mean removal on the history; the changed values stay there.
  RemoveTruncatedMean(levelHistory_, kHistoryMeanFactor, levelKernels_);

  // The level from the cleaned frame, then both meters.
  FrameReport local{};
  FrameReport& out = report != nullptr ? *report : local;
  level_ = NextLevel(level_, cleanedFrame_.get(), levelKernels_);
  out.level = level_;
  out.meter = context_.levelMeter.SetPosition(static_cast<int32_t>(level_));
  UpdateDurationBar(out);

  // Nothing more while detection is stopped; stale audio is remembered even then, and whether
  // the level still carries a sound from it.
  const bool stale = source_.LastFrameStale();
  trackerStale_ = trackerStale_ || stale;
  if (stale) staleSoundOpen_ = out.above;
  out.running = context_.settings.running != 0;
  out.voiced = false;
  if (!out.running) return true;

  // DC blocker on the raw frame; the voicing test only when the tracker will read its verdict
  // (or every verdict is asked for); then the utterance tracker. A sound heard too late fires
  // nothing: the tracker forgets what it held from before and starts afresh on fresh audio, once
  // the level no longer carries a sound that began in the stale audio (a fresh frame below the
  // threshold, or stale audio that ended below it: a fresh sound right after it counts).
  BlockDc();
  if (verdicts_ == VerdictPolicy::kEveryFrame || (!trackerStale_ && tracker_.inSilence == 0)) {
    out.voiced = ClassifyVoicing(voicingHistory_.data(), hammingWindow_.data(), voicingWorkspace_);
  }
  if (trackerStale_) {
    if (stale || (staleSoundOpen_ && out.above)) return true;
    tracker_ = UtteranceTracker{};
    trackerStale_ = false;
    staleSoundOpen_ = false;
  }
  TrackFrame(tracker_, context_.settings, level_, out.voiced, output_, observer_);
  return true;
}

void DetectionLoop::UpdateDurationBar(FrameReport& report) {
  report.above = IsAboveThreshold(level_, context_.settings);
  MeterModel& bar = context_.durationBar;
  report.bar = report.above ? bar.SetPosition(bar.Position() + 1) : bar.SetPosition(0);
}

void DetectionLoop::BlockDc() {
  float* newest = voicingHistory_.data() + kHistoryKept;
  std::memmove(voicingHistory_.data(), voicingHistory_.data() + kFrameLength,
               sizeof(float) * kHistoryKept);
  // The state in locals: the history's stores could alias the members and force a reload of
  // both on every sample.
  float prevInput = dcPrevInput_;
  float prevOutput = dcPrevOutput_;
  for (int i = 0; i < kFrameLength; ++i) {
    const float x = frame_[i];
    const float y = static_cast<float>(double(x) - double(prevInput) +
                                       double(kDcBlockerPole) * double(prevOutput));
    prevOutput = y;
    prevInput = x;
    newest[i] = y;
  }
  dcPrevInput_ = prevInput;
  dcPrevOutput_ = prevOutput;
}

void DetectionLoop::Run() {
  if (!Start()) return;
  while (Step()) {
  }
}

}  // namespace quelmora
