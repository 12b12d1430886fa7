// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tuning/tuning_analysis.h"

#include "tools/replay/replay_run.h"

namespace quelmora {
namespace {

// The replay tool's options for a recording from the microphone, its room part as long as the
// window asks for.
ReplayOptions MicrophoneOptions() {
  ReplayOptions options;
  options.file = "(micrófono)";
  options.noiseSeconds = kTuningRoomSeconds;
  return options;
}

}  // namespace

TuningAnalysis AnalyseRecording(std::span<const int16_t> samples) {
  TuningAnalysis analysis;
  analysis.suggestion = SuggestSettings(MicrophoneOptions(), samples, kTuningRoomFrames);
  analysis.shown = analysis.suggestion ? analysis.suggestion->options : MicrophoneOptions();
  // The picture's voiced strip needs every frame's verdict, as --plot's run has them.
  analysis.shown.reportFrames = true;
  RunReplay(analysis.shown, samples, analysis.trace);
  analysis.shown.reportFrames = false;
  analysis.outcome = CountOutcome(analysis.trace, kTuningRoomFrames);
  return analysis;
}

int64_t SoundsHeard(std::span<const int16_t> samples) {
  const auto suggestion = SuggestSettings(MicrophoneOptions(), samples, kTuningRoomFrames);
  return suggestion ? suggestion->sounds : 0;
}

}  // namespace quelmora
