// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>
#include <speex/speex_preprocess.h>

#include <cstring>
#include <string>
#include <vector>

#include "detect/detection_loop.h"
#include "test_support/raw_clip.h"

namespace quelmora {
namespace {

// 60 s: the 10 s speech-in-noise clip six times over.
const std::vector<int16_t>& MinuteOfSpeechInNoise() {
  // Built at the first call and then kept. An empty clip repeated six times is still empty, which
  // is what both benchmarks test for before they start.
  static const std::vector<int16_t> samples = [] {
    const std::vector<int16_t> clip =
        test_support::ReadRawClip(std::string(QUELMORA_SPEECH_CLIPS) + "/speech-noise.raw");
    std::vector<int16_t> minute;
    for (int i = 0; i < 6; ++i)
      minute.insert(minute.end(), clip.begin(), clip.end());
    return minute;
  }();
  return samples;
}

// Frames of the clip, over and over.
class CyclingSource final : public FrameSource {
 public:
  // Keeps a reference, not a copy, so the samples must outlive the source; here they are a
  // function's static vector.
  explicit CyclingSource(const std::vector<int16_t>& samples) : samples_(samples) {}
  bool ReadFrame(int16_t* frame) override {
    // Wraps before a frame that would run past the end, so a short tail is skipped: with 10
    // samples and frames of 4 it would read 0 to 3, 4 to 7, then 0 to 3 again. The samples must
    // hold at least one frame.
    if (next_ + kFrameLength > samples_.size()) next_ = 0;
    std::memcpy(frame, samples_.data() + next_, kFrameLength * sizeof(int16_t));
    next_ += kFrameLength;
    return true;
  }

 private:
  const std::vector<int16_t>& samples_;
  size_t next_ = 0;
};

// Adds clicks and key presses into one count, so a run sends no real input.
class CountingOutput final : public ActionOutput {
 public:
  void SendLeftClick() override { ++actions; }
  void SendEnterKey() override { ++actions; }
  int64_t actions = 0;
};

// The whole loop with every verdict computed (the worst case: noise that keeps an utterance
// open), or with only the verdicts the tracker reads.
void BM_DetectionLoopFrame(benchmark::State& state, VerdictPolicy verdicts) {
  const std::vector<int16_t>& samples = MinuteOfSpeechInNoise();
  if (samples.empty()) {
    state.SkipWithError("speech clip missing: build the denoise_speech_clips target");
    return;
  }
  DetectionContext context;
  context.levelMeter.SetRange(0, 30);
  context.settings.thresholdPosition = 0;  // the cleaned noise sits near level 25
  context.settings.running = 1;
  CyclingSource source(samples);
  CountingOutput output;
  DetectionLoop loop(context, source, output, nullptr, verdicts);
  loop.Start();
  // One Step per round, with the loop's state carried from round to round.
  for (auto _ : state)
    benchmark::DoNotOptimize(loop.Step());
  // The total over all rounds, not a rate, so it grows with the number of iterations the library
  // chooses.
  state.counters["actions"] = static_cast<double>(output.actions);
}
BENCHMARK_CAPTURE(BM_DetectionLoopFrame, EveryVerdict, VerdictPolicy::kEveryFrame);
BENCHMARK_CAPTURE(BM_DetectionLoopFrame, VerdictsRead, VerdictPolicy::kWhenRead);

// The peer for the loop benchmark: speexdsp alone on the same minute of audio, with denoising and
// voice detection on and gain control off.
void BM_SpeexPreprocessFrameOnTheLoopClip(benchmark::State& state) {
  const std::vector<int16_t>& samples = MinuteOfSpeechInNoise();
  if (samples.empty()) {
    state.SkipWithError("speech clip missing: build the denoise_speech_clips target");
    return;
  }
  SpeexPreprocessState* speex = speex_preprocess_state_init(kFrameLength, kSampleRate);
  int on = 1, off = 0;
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_VAD, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_AGC, &off);
  std::vector<int16_t> frame(kFrameLength);
  size_t next = 0;
  for (auto _ : state) {
    // The same wrap rule as CyclingSource, so both benchmarks step through the same frames.
    if (next + kFrameLength > samples.size()) next = 0;
    std::memcpy(frame.data(), samples.data() + next, kFrameLength * sizeof(int16_t));
    next += kFrameLength;
    benchmark::DoNotOptimize(speex_preprocess_run(speex, frame.data()));
  }
  speex_preprocess_state_destroy(speex);
}
BENCHMARK(BM_SpeexPreprocessFrameOnTheLoopClip);

}  // namespace
}  // namespace quelmora
