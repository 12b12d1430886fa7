// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "denoise/signal_sizes.h"
#include "denoise/spectral_analysis.h"
#include "detect/frame_level.h"
#include "test_support/raw_clip.h"

// Counts every allocation of this test program, to show that frames allocate nothing.
std::atomic<long> allocationCount{0};

void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quelmora {
namespace {

constexpr size_t kFrame = kFrameLength;
constexpr size_t kM = kFftSize / 2;

template <typename T>
bool AllFinite(const std::vector<T>& values, size_t first, size_t last) {
  for (size_t i = first; i <= last; ++i) {
    if (!std::isfinite(double(values[i]))) return false;
  }
  return true;
}

// True when every per-bin estimate and scalar of the state is finite.
bool SuppressorEstimatesFinite(const SuppressorParams& params, const SuppressorState& state) {
  const size_t n = static_cast<size_t>(params.fftSize);
  const size_t m = n / 2;
  const std::vector<const std::vector<float>*> perBin = {
      &state.smoothedPower,   &state.slowPower,     &state.averagedPower, &state.fastPower,
      &state.averagingFactor, &state.gainSmoothing, &state.noisePower,    &state.noisePowerPrev,
      &state.noisePowerPrev2, &state.rawGain,       &state.gain,          &state.gainPrev,
      &state.noiseBias,       &state.postSnr,       &state.postSnrMean,   &state.priorSnr,
      &state.priorSnrAvg,     &state.absenceProb};
  for (const auto* values : perBin) {
    if (!AllFinite(*values, 1, m)) return false;
  }
  return AllFinite(state.spectrum, 1, n) && AllFinite(state.synthesisSpectrum, 1, n) &&
         AllFinite(state.cleanSpectrum, 1, n) && std::isfinite(state.slowPowerSum) &&
         std::isfinite(state.spectralChange);
}

std::vector<int16_t> LoadClip(const std::string& name) {
  return test_support::ReadRawClip(std::string(QUELMORA_SPEECH_CLIPS) + "/" + name);
}

std::vector<int16_t> Concatenate(std::vector<int16_t> first, const std::vector<int16_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The detection loop's level path around the suppressor: the 400-sample history with its
// per-frame mean removal, and the leaky log level of the mean-removed cleaned frame.
class LevelPath {
 public:
  explicit LevelPath(int32_t removeNoise) : removeNoise_(removeNoise) {
    SetUpSuppressor(params, state);
  }

  void Push(const int16_t* frame) {
    std::memmove(history_.data(), history_.data() + kFrame, 240 * sizeof(int16_t));
    std::memcpy(history_.data() + 240, frame, kFrame * sizeof(int16_t));
    std::memcpy(input_.data(), history_.data(), 400 * sizeof(int16_t));
    state.removeNoise = removeNoise_;
    AdvanceFrameNumber(state);
    SuppressFrame(state, params, input_.data(), cleaned.data());

    RemoveTruncatedMean(history_, 0.0025f);
    // The level takes the mean off its own copy: `cleaned` stays the suppressor's output.
    levelFrame_ = cleaned;
    level = NextLevel(level, levelFrame_.data());
    const bool above = level > 15.0f;
    if (above && !above_) ++crossings;
    above_ = above;
  }

  // Runs a whole signal; returns false as soon as an estimate is not finite.
  bool Run(const std::vector<int16_t>& signal) {
    bool finite = true;
    for (size_t at = 0; at + kFrame <= signal.size(); at += kFrame) {
      Push(signal.data() + at);
      finite = finite && SuppressorEstimatesFinite(params, state);
    }
    return finite;
  }

  SuppressorParams params{};
  SuppressorState state{};
  std::vector<int16_t> cleaned = std::vector<int16_t>(kFrame);
  float level = 0.0f;
  int crossings = 0;

 private:
  int32_t removeNoise_;
  std::vector<int16_t> history_ = std::vector<int16_t>(400);
  std::vector<int16_t> input_ = std::vector<int16_t>(512);
  std::vector<int16_t> levelFrame_ = std::vector<int16_t>(kFrame);
  bool above_ = false;
};

std::vector<int16_t> WhiteNoise(size_t samples, int amplitude, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> sample(-amplitude, amplitude);
  std::vector<int16_t> noise(samples);
  for (int16_t& v : noise)
    v = static_cast<int16_t>(sample(rng));
  return noise;
}

// Every estimate the next frame depends on; only the synthesis buffers may differ.
void ExpectSameEstimates(const SuppressorState& a, const SuppressorState& b) {
  EXPECT_EQ(a.spectrum, b.spectrum);
  EXPECT_EQ(a.smoothedPower, b.smoothedPower);
  EXPECT_EQ(a.slowPower, b.slowPower);
  EXPECT_EQ(a.averagedPower, b.averagedPower);
  EXPECT_EQ(a.fastPower, b.fastPower);
  EXPECT_EQ(a.noisePower, b.noisePower);
  EXPECT_EQ(a.gain, b.gain);
  EXPECT_EQ(a.rawGain, b.rawGain);
  EXPECT_EQ(a.cleanSpectrum, b.cleanSpectrum);
  EXPECT_EQ(a.postSnr, b.postSnr);
  EXPECT_EQ(a.priorSnr, b.priorSnr);
  EXPECT_EQ(a.priorSnrAvg, b.priorSnrAvg);
  EXPECT_EQ(a.absenceProb, b.absenceProb);
  EXPECT_EQ(a.noiseBias, b.noiseBias);
  EXPECT_EQ(a.postSnrMean, b.postSnrMean);
  EXPECT_EQ(a.lowSnrRun, b.lowSnrRun);
  EXPECT_EQ(a.speechRun, b.speechRun);
  EXPECT_EQ(a.noiseRun, b.noiseRun);
  EXPECT_EQ(a.spectralChange, b.spectralChange);
  EXPECT_EQ(a.stationaryRun, b.stationaryRun);
}

TEST(SuppressFrameTest, TogglingRemoveNoiseChangesThatCallsOutputAndNoEstimate) {
  const std::vector<int16_t> signal = LoadClip("speech-noise.raw");
  LevelPath steady(1);
  LevelPath toggled(1);
  int changedOutputs = 0;
  for (size_t frame = 0; frame < 300; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame + 1));
    const bool off = frame % 20 >= 10;
    toggled.state.removeNoise = off ? 0 : 1;
    std::vector<int16_t> input(512, 0);
    // Drive both suppressors directly so the flag set above is the one used.
    std::memcpy(input.data(), signal.data() + frame * kFrame, 400 * sizeof(int16_t));
    for (LevelPath* path : {&steady, &toggled})
      AdvanceFrameNumber(path->state);
    SuppressFrame(steady.state, steady.params, input.data(), steady.cleaned.data());
    SuppressFrame(toggled.state, toggled.params, input.data(), toggled.cleaned.data());
    ExpectSameEstimates(steady.state, toggled.state);
    if (frame % 20 == 10) {
      EXPECT_NE(steady.cleaned, toggled.cleaned);
      ++changedOutputs;
    }
    if (HasFailure()) return;
  }
  EXPECT_EQ(changedOutputs, 15);
}

TEST(SuppressFrameTest, SteadyWhiteNoiseSettlesAtTheGainFloor) {
  const std::vector<int16_t> noise = WhiteNoise(200 * kFrame, 3000, 3);
  LevelPath on(1);
  LevelPath off(0);
  for (size_t at = 0; at < noise.size(); at += kFrame) {
    on.Push(noise.data() + at);
    off.Push(noise.data() + at);
    if (at / kFrame < 100) continue;
    for (size_t l = 1; l <= kM; ++l)
      ASSERT_EQ(on.state.gain[l], 0.01f) << "bin " << l;
    // A hundred times quieter in amplitude, within the truncation of the contributions.
    for (size_t k = 0; k < kFrame; ++k) {
      ASSERT_NEAR(on.cleaned[k], off.cleaned[k] / 100.0, 4.0) << "sample " << k;
    }
  }
}

// Sixty seconds of exact zeros used to drive the noise estimate to zero and the SNRs to
// infinity and NaN for good. The floors keep every estimate finite, and speech afterwards
// crosses the default threshold as often as without the zeros.
TEST(SuppressFrameTest, DigitalSilenceLeavesEveryEstimateFiniteAndSpeechUnchanged) {
  const std::vector<int16_t> zeros(60 * 16000, 0);
  for (const std::string clip : {"speech.raw", "speech-noise.raw"}) {
    SCOPED_TRACE(clip);
    const std::vector<int16_t> speech = LoadClip(clip);
    ASSERT_EQ(speech.size(), 160000u);
    LevelPath plain(1);
    ASSERT_TRUE(plain.Run(speech));
    LevelPath afterZeros(1);
    ASSERT_TRUE(afterZeros.Run(zeros));
    for (size_t l = 1; l <= kM; ++l)
      ASSERT_GE(afterZeros.state.noisePower[l], kNoisePowerFloor);
    EXPECT_TRUE(afterZeros.Run(speech));
    EXPECT_GE(plain.crossings, 6);
    EXPECT_EQ(afterZeros.crossings, plain.crossings);
  }
}

// Clipping, full-scale tones, DC offsets and silence: the estimates stay finite and speech
// that follows crosses the threshold as often as it does on a fresh suppressor.
TEST(SuppressFrameTest, HostileInputKeepsEstimatesFiniteAndDetectionAlive) {
  const std::vector<int16_t> speech = LoadClip("speech-noise.raw");
  // Without removal the noise alone sits above the threshold: follow with clean speech.
  const std::vector<int16_t> followers[] = {LoadClip("speech.raw"), speech};
  std::vector<int16_t> clipped(speech.size());
  for (size_t i = 0; i < speech.size(); ++i) {
    clipped[i] = static_cast<int16_t>(std::max(-32768, std::min(32767, speech[i] * 100)));
  }
  std::vector<int16_t> square(5 * 16000);
  for (size_t i = 0; i < square.size(); ++i)
    square[i] = i % 2 ? int16_t{-32768} : int16_t{32767};
  std::vector<int16_t> offset(speech.size());
  for (size_t i = 0; i < speech.size(); ++i)
    offset[i] = static_cast<int16_t>(speech[i] + 20000);
  const struct {
    std::string name;
    std::vector<int16_t> before;
  } cases[] = {
      {"clipped speech", clipped},
      {"full-scale Nyquist tone", square},
      {"negative full scale held", std::vector<int16_t>(5 * 16000, -32768)},
      {"DC offset of 20000", offset},
      {"silence then full scale", Concatenate(std::vector<int16_t>(30 * 16000, 0), square)},
  };
  for (const auto& [name, before] : cases) {
    SCOPED_TRACE(name);
    for (int32_t removeNoise : {0, 1}) {
      LevelPath path(removeNoise);
      ASSERT_TRUE(path.Run(before));
      const int crossingsBefore = path.crossings;
      const std::vector<int16_t> after =
          Concatenate(std::vector<int16_t>(16000, 0), followers[removeNoise]);
      ASSERT_TRUE(path.Run(after));
      LevelPath fresh(removeNoise);
      fresh.Run(after);
      EXPECT_GE(fresh.crossings, 6);
      EXPECT_EQ(path.crossings - crossingsBefore, fresh.crossings) << "removeNoise " << removeNoise;
    }
  }
}

TEST(SuppressFrameTest, FramesAllocateNothing) {
  const std::vector<int16_t> signal = LoadClip("speech-noise.raw");
  SuppressorParams params{};
  SuppressorState state{};
  SetUpSuppressor(params, state);
  std::vector<int16_t> input(512, 0);
  std::vector<int16_t> output(kFrame);
  const long before = allocationCount.load();
  for (size_t frame = 0; frame < 300; ++frame) {
    std::memcpy(input.data(), signal.data() + frame * kFrame, 400 * sizeof(int16_t));
    state.removeNoise = frame % 2;
    AdvanceFrameNumber(state);
    SuppressFrame(state, params, input.data(), output.data());
  }
  EXPECT_EQ(allocationCount.load(), before);
}

TEST(SuppressFrameTest, SaturatedFrameNumberStaysPastStartUp) {
  LevelPath path(1);
  path.Run(WhiteNoise(50 * kFrame, 1000, 9));
  path.state.frameNumber = std::numeric_limits<int32_t>::max() - 2;
  ASSERT_TRUE(path.Run(WhiteNoise(50 * kFrame, 1000, 10)));
  EXPECT_EQ(path.state.frameNumber, std::numeric_limits<int32_t>::max());
  for (size_t l = 1; l <= kM; ++l)
    ASSERT_NE(path.state.postSnrMean[l], 10.0f);
}

}  // namespace
}  // namespace quelmora
