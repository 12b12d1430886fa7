// SPDX-License-Identifier: GPL-3.0-or-later
// Every wide kernel of the suppressor's per-bin loops against the plain loops, to the bit:
// stage by stage on states drawn at random (every branch of every bin taken), and frame by
// frame through whole recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "denoise/spectral_analysis.h"
#include "denoise/speech_presence.h"
#include "denoise/suppressor.h"
#include "denoise/synthesis.h"
#include "test_support/raw_clip.h"
#include "tests/eight_lane_kernels.h"

namespace quelmora {
namespace {

template <typename T>
void ExpectSameBits(const std::vector<T>& expected, const std::vector<T>& actual,
                    const char* name) {
  ASSERT_EQ(expected.size(), actual.size()) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::memcmp(&expected[i], &actual[i], sizeof(T)) != 0) {
      ADD_FAILURE() << name << "[" << i << "]: " << expected[i] << " vs " << actual[i];
      return;
    }
  }
}

void ExpectSameBits(float expected, float actual, const char* name) {
  EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(float)), 0)
      << name << ": " << expected << " vs " << actual;
}

void ExpectSameState(const SuppressorState& a, const SuppressorState& b) {
#define QUELMORA_SAME(field) ExpectSameBits(a.field, b.field, #field)
  QUELMORA_SAME(spectrum);
  QUELMORA_SAME(smoothedPower);
  QUELMORA_SAME(slowPower);
  QUELMORA_SAME(slowPowerSum);
  QUELMORA_SAME(averagedPower);
  QUELMORA_SAME(fastPower);
  QUELMORA_SAME(averagingFactor);
  QUELMORA_SAME(gainSmoothing);
  QUELMORA_SAME(spectralChange);
  QUELMORA_SAME(speechRun);
  QUELMORA_SAME(noiseRun);
  QUELMORA_SAME(noisePower);
  QUELMORA_SAME(noisePowerPrev);
  QUELMORA_SAME(noisePowerPrev2);
  QUELMORA_SAME(rawGain);
  QUELMORA_SAME(gain);
  QUELMORA_SAME(gainPrev);
  QUELMORA_SAME(synthesisSpectrum);
  QUELMORA_SAME(cleanSpectrum);
  QUELMORA_SAME(overlapBuffer);
  QUELMORA_SAME(noiseBias);
  QUELMORA_SAME(postSnr);
  QUELMORA_SAME(postSnrMean);
  QUELMORA_SAME(priorSnr);
  QUELMORA_SAME(priorSnrAvg);
  QUELMORA_SAME(absenceProb);
  QUELMORA_SAME(lowSnrRun);
  QUELMORA_SAME(postSnrMargin);
  QUELMORA_SAME(priorSnrLimit);
  QUELMORA_SAME(periodogram);
#undef QUELMORA_SAME
  EXPECT_EQ(a.stationaryRun, b.stationaryRun);
  EXPECT_EQ(a.frameNumber, b.frameNumber);
}

std::vector<Isa> WideKernels() {
  std::vector<Isa> kernels = SuppressorIsas();
  kernels.erase(kernels.begin());
  return kernels;
}

std::string KernelName(Isa kernel) {
  return "kernel " + std::string(IsaName(kernel));
}

// Every wide table for the worker's sizes: the processor's, and the eight-lane schedule on
// emulated lanes, which runs where the processor has no AVX-512.
struct WideTable {
  std::string name;
  SuppressorKernels kernels;
};

std::vector<WideTable> WideTables() {
  SuppressorParams params{};
  SuppressorState state{};
  SetUpSuppressor(params, state);
  std::vector<WideTable> tables;
  for (Isa kernel : WideKernels())
    tables.push_back({KernelName(kernel), PickSuppressorKernels(kernel, params)});
  tables.push_back({"eight emulated lanes", EightLaneSuppressorKernels()});
  return tables;
}

// A state in which every bin's values are drawn independently: powers and ratios over many
// decades (zero included), counters on both sides of every threshold, run lengths near the
// saturation point, so that each lane of a vector takes its own branch.
void Randomize(SuppressorState& state, std::mt19937_64& rng, int32_t frameNumber) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> decade(-12, 12);
  auto positive = [&]() {
    return unit(rng) < 0.05 ? 0.0f : float(unit(rng) * std::pow(10.0, decade(rng)));
  };
  auto fraction = [&]() {
    return unit(rng) < 0.1 ? (unit(rng) < 0.5 ? 0.0f : 1.0f) : float(unit(rng));
  };
  std::uniform_int_distribution<int32_t> run(0, 20);
  auto counter = [&]() { return unit(rng) < 0.05 ? INT32_MAX - int32_t(run(rng) % 2) : run(rng); };
  auto fill = [&](std::vector<float>& v, const std::function<float()>& f) {
    for (size_t i = 1; i < v.size(); ++i)
      v[i] = f();
  };
  for (size_t i = 1; i < state.spectrum.size(); ++i) {
    state.spectrum[i] = (unit(rng) - 0.5) * std::pow(10.0, decade(rng) / 2 + 3);
    state.synthesisSpectrum[i] = (unit(rng) - 0.5) * std::pow(10.0, decade(rng) / 2 + 3);
  }
  for (auto* v : {&state.smoothedPower, &state.slowPower, &state.averagedPower, &state.fastPower,
                  &state.noisePower, &state.noisePowerPrev, &state.noisePowerPrev2, &state.postSnr,
                  &state.postSnrMean, &state.priorSnr, &state.priorSnrAvg, &state.cleanSpectrum}) {
    fill(*v, positive);
  }
  for (size_t i = 1; i < state.cleanSpectrum.size(); ++i)
    if (unit(rng) < 0.5) state.cleanSpectrum[i] = -state.cleanSpectrum[i];
  for (size_t i = 1; i < state.noisePower.size(); ++i)
    if (state.noisePower[i] == 0.0f) state.noisePower[i] = kNoisePowerFloor;
  for (auto* v : {&state.averagingFactor, &state.gainSmoothing, &state.rawGain, &state.gain,
                  &state.gainPrev, &state.absenceProb}) {
    fill(*v, fraction);
  }
  // A few unordered and infinite values where the compares and floors decide. The NaN is the
  // processor's own default one, the only kind arithmetic makes, so no operand order can pick
  // another payload.
  const float defaultNan = std::bit_cast<float>(0xFFC00000u);
  for (auto* v : {&state.averagedPower, &state.noisePower, &state.postSnr, &state.postSnrMean,
                  &state.priorSnr, &state.gain}) {
    for (size_t i = 1; i < v->size(); ++i) {
      const double u = unit(rng);
      if (u < 0.01) (*v)[i] = defaultNan;
      if (u >= 0.01 && u < 0.02) (*v)[i] = std::numeric_limits<float>::infinity();
    }
  }
  fill(state.noiseBias, [&]() { return unit(rng) < 0.5 ? 1.0f : 3.0f; });
  for (auto* v : {&state.speechRun, &state.noiseRun, &state.lowSnrRun}) {
    for (size_t i = 1; i < v->size(); ++i)
      (*v)[i] = counter();
  }
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (int16_t& s : state.overlapBuffer)
    s = int16_t(sample(rng));
  state.spectralChange = fraction();
  state.stationaryRun = counter();
  state.frameNumber = frameNumber;
}

struct Stage {
  const char* name;
  std::function<void(const SuppressorParams&, SuppressorState&)> run;
};

TEST(SuppressorKernelsTest, EveryStageMatchesThePlainLoopOnRandomStates) {
  SuppressorParams params{};
  SuppressorState fresh{};
  SetUpSuppressor(params, fresh);
  std::mt19937_64 rng(515);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int16_t> input(params.windowLength);
  std::vector<int16_t> output(params.hopSize);
  const std::vector<Stage> stages = {
      {"AnalyzeSpectrum",
       [&](const SuppressorParams& p, SuppressorState& s) { AnalyzeSpectrum(input.data(), p, s); }},
      {"EstimateSnr", EstimateSnr},
      {"EstimateSpeechAbsence", EstimateSpeechAbsence},
      {"ComputeGain", ComputeGain},
      {"UpdateRunCounters", UpdateRunCounters},
      {"UpdateNoiseEstimate", UpdateNoiseEstimate},
      {"ApplyGain, removing noise",
       [](const SuppressorParams& p, SuppressorState& s) { ApplyGain(p, s, 1); }},
      {"ApplyGain, keeping noise",
       [](const SuppressorParams& p, SuppressorState& s) { ApplyGain(p, s, 0); }},
      {"OverlapAdd",
       [&](const SuppressorParams& p, SuppressorState& s) { OverlapAdd(p, s, output.data()); }},
      {"SuppressFrame",
       [&](const SuppressorParams& p, SuppressorState& s) {
         SuppressFrame(s, p, input.data(), output.data());
       }},
  };
  for (const WideTable& table : WideTables()) {
    for (int trial = 0; trial < 300; ++trial) {
      for (int16_t& s : input)
        s = int16_t(trial % 7 == 0 ? 0 : sample(rng) >> (trial % 16));
      SuppressorState drawn = fresh;
      Randomize(drawn, rng, trial % 9);
      for (const Stage& stage : stages) {
        SCOPED_TRACE(table.name + ", " + stage.name + ", trial " + std::to_string(trial));
        SuppressorState plain = drawn;
        SuppressorState wide = drawn;
        UseSuppressorKernels(Isa::kPlain, params, plain);
        wide.kernels = table.kernels;
        stage.run(params, plain);
        const std::vector<int16_t> plainOutput = output;
        stage.run(params, wide);
        ExpectSameState(plain, wide);
        EXPECT_EQ(plainOutput, output);
        if (HasFailure()) return;
      }
    }
  }
}

// The frame's mean decides between "no speech anywhere" and the per-bin terms. Here the mean
// of the bins summed in order rounds below the ramp's low end, while any other order of the
// same sum rounds to it: a kernel that sums in lanes or in a tree gives a different absence.
TEST(SuppressorKernelsTest, TheFrameSumRunsInBinOrder) {
  SuppressorParams params{};
  SuppressorState state{};
  SetUpSuppressor(params, state);
  const int32_t m = params.fftSize / 2;
  const float low = params.snrRampLow;
  const float below = std::nextafter(low, 0.0f);
  // Three bins bring the sum one ulp under m times the midpoint between `below` and `low`; each
  // of the other bins adds less than half an ulp, so in order they all vanish, but any few of
  // them added before the three carry the sum to the midpoint.
  const double midpointSum = double(m) * ((double(below) + double(low)) / 2.0);
  const double ulp = std::nextafter(midpointSum, 1.0e300) - midpointSum;
  const float first = float(m) * below;
  const float second = std::nextafter(float(m) * (low - below) / 2.0f, 0.0f);
  const float third = float(midpointSum - ulp - double(first) - double(second));
  ASSERT_EQ(double(first) + double(second) + double(third), midpointSum - ulp);
  const float tiny = float(ulp / 4.0);
  std::vector<float>& average = state.priorSnrAvg;
  average[1] = first;
  average[2] = second;
  average[3] = third;
  for (int32_t l = 4; l <= m; ++l)
    average[l] = tiny;

  double inOrder = 0.0;
  for (int32_t l = 1; l <= m; ++l)
    inOrder += double(average[l]);
  const double tinyFirst =
      double(tiny) + double(tiny) + double(third) + double(second) + double(first);
  ASSERT_EQ(float(inOrder / m), below);
  ASSERT_EQ(float(tinyFirst / m), low);

  SuppressorState plain = state;
  UseSuppressorKernels(Isa::kPlain, params, plain);
  EstimateSpeechAbsence(params, plain);
  EXPECT_EQ(plain.absenceProb[1], 1.0f);
  for (const WideTable& table : WideTables()) {
    SCOPED_TRACE(table.name);
    SuppressorState wide = state;
    wide.kernels = table.kernels;
    EstimateSpeechAbsence(params, wide);
    ExpectSameBits(plain.absenceProb, wide.absenceProb, "absenceProb");
  }
}

// Whole recordings frame by frame, the state compared after every frame; noise removal
// switched on and off along the way.
TEST(SuppressorKernelsTest, WholeRecordingsMatchThePlainLoopFrameByFrame) {
  const std::string clips = QUELMORA_SPEECH_CLIPS;
  std::vector<std::vector<int16_t>> recordings;
  for (const char* name : {"speech.raw", "noise.raw", "speech-noise.raw"})
    recordings.push_back(test_support::ReadRawClip(clips + "/" + name));
  // Silence, full-scale clipping and a DC step: the floors and the extremes.
  std::vector<int16_t> extremes(300 * 160, 0);
  for (size_t i = 100 * 160; i < 200 * 160; ++i)
    extremes[i] = (i / 40) % 2 ? 32767 : -32768;
  for (size_t i = 200 * 160; i < extremes.size(); ++i)
    extremes[i] = 20000;
  recordings.push_back(extremes);

  for (const WideTable& table : WideTables()) {
    // The SSE2 table is the plain one but for the smoothing, which the tests above cover bit
    // for bit: whole recordings on it would only lengthen the sanitizer run.
    if (table.kernels.isa == Isa::kSse2) continue;
    for (size_t r = 0; r < recordings.size(); ++r) {
      SCOPED_TRACE(table.name + ", recording " + std::to_string(r));
      const std::vector<int16_t>& signal = recordings[r];
      SuppressorParams params{};
      SuppressorState plain{};
      SetUpSuppressor(params, plain);
      UseSuppressorKernels(Isa::kPlain, params, plain);
      SuppressorState wide = plain;
      wide.kernels = table.kernels;
      std::vector<int16_t> plainOutput(160);
      std::vector<int16_t> wideOutput(160);
      for (size_t frame = 0; (frame + 3) * 160 <= signal.size(); ++frame) {
        const int16_t* input = signal.data() + frame * 160;
        for (SuppressorState* state : {&plain, &wide}) {
          state->removeNoise = frame % 60 < 45 ? 1 : 0;
          AdvanceFrameNumber(*state);
        }
        SuppressFrame(plain, params, input, plainOutput.data());
        SuppressFrame(wide, params, input, wideOutput.data());
        ASSERT_EQ(plainOutput, wideOutput) << "frame " << frame;
        ExpectSameState(plain, wide);
        if (HasFailure()) return;
      }
    }
  }
}

// Sizes the wide loops were not written for: each group whose vectors the sizes do not fill
// is refused at set-up and runs the plain loops, so a wide kernel never reads or writes past
// the state's arrays and every frame still gives the plain loops' bits.
struct SizeCase {
  int32_t fftSize;
  int32_t windowLength;
  int32_t hopSize;
  bool spectralWide;
  bool presenceWide;
  bool synthesisWide;
};

const SizeCase kSizeCases[] = {
    {512, 400, 160, true, true, true},     // the worker's sizes
    {256, 200, 80, false, false, false},   // a window that fills no whole vector
    {256, 192, 96, true, false, false},    // fewer bins than the presence loops take
    {1024, 800, 320, true, false, false},  // more bins than they take
    {512, 392, 160, false, true, true},    // a window that is not whole vectors
    {512, 400, 100, true, true, false},    // a hop that is not whole sixteen-sample blocks
    {512, 400, 528, true, true, false},    // a hop past the transform
};

SuppressorParams ParamsOfSize(const SizeCase& size) {
  SuppressorParams params{};
  InitSuppressorParams(params);
  params.fftSize = size.fftSize;
  params.windowLength = size.windowLength;
  params.hopSize = size.hopSize;
  return params;
}

TEST(SuppressorKernelsTest, SizesTheWideLoopsDoNotTakeAreRefusedAtSetUp) {
  for (Isa kernel : WideKernels()) {
    for (const SizeCase& size : kSizeCases) {
      SCOPED_TRACE(KernelName(kernel) + ", fftSize " + std::to_string(size.fftSize) + ", window " +
                   std::to_string(size.windowLength) + ", hop " + std::to_string(size.hopSize));
      // A group the sizes fit is the kernel's own, as at the worker's sizes; one they do not
      // fit is the plain loops. The smoothing takes any size.
      const SuppressorKernels picked = PickSuppressorKernels(kernel, ParamsOfSize(size));
      const SuppressorKernels own = PickSuppressorKernels(kernel, ParamsOfSize(kSizeCases[0]));
      EXPECT_EQ(picked.spectral.updatePowers, size.spectralWide
                                                  ? own.spectral.updatePowers
                                                  : PlainSpectralKernels().updatePowers);
      EXPECT_EQ(picked.noiseTracking.updateNoiseEstimate,
                size.spectralWide ? own.noiseTracking.updateNoiseEstimate
                                  : PlainNoiseTrackingKernels().updateNoiseEstimate);
      EXPECT_EQ(picked.presence.computeGain,
                size.presenceWide ? own.presence.computeGain : PlainPresenceKernels().computeGain);
      EXPECT_EQ(picked.synthesis.overlapAdd,
                size.synthesisWide ? own.synthesis.overlapAdd : PlainSynthesisKernels().overlapAdd);
      EXPECT_EQ(picked.smoothing.smoothedMeans, own.smoothing.smoothedMeans);
    }
  }
}

TEST(SuppressorKernelsTest, OtherSizesRunFrameByFrameLikeThePlainLoops) {
  std::mt19937_64 rng(2048);
  std::normal_distribution<double> noise(0.0, 2000.0);
  for (Isa kernel : WideKernels()) {
    for (const SizeCase& size : kSizeCases) {
      if (size.hopSize > size.windowLength) continue;  // frames overlap in the window
      SCOPED_TRACE(KernelName(kernel) + ", fftSize " + std::to_string(size.fftSize) + ", window " +
                   std::to_string(size.windowLength) + ", hop " + std::to_string(size.hopSize));
      const SuppressorParams params = ParamsOfSize(size);
      SuppressorState plain{};
      InitSuppressorState(params, plain);
      UseSuppressorKernels(Isa::kPlain, params, plain);
      SuppressorState wide = plain;
      UseSuppressorKernels(kernel, params, wide);
      std::vector<int16_t> input(size_t(params.windowLength));
      std::vector<int16_t> plainOutput(size_t(params.hopSize));
      std::vector<int16_t> wideOutput(size_t(params.hopSize));
      for (int frame = 0; frame < 40; ++frame) {
        // Noise, then a tone in it: both the noise and the speech updates.
        for (size_t i = 0; i < input.size(); ++i) {
          const double tone = frame >= 20 ? 8000.0 * std::sin(0.07 * double(frame * 160 + i)) : 0;
          input[i] = int16_t(std::clamp(noise(rng) + tone, -32768.0, 32767.0));
        }
        const bool removeNoise = frame % 10 < 7;
        SuppressNextFrame(plain, params, removeNoise, input.data(), plainOutput.data());
        SuppressNextFrame(wide, params, removeNoise, input.data(), wideOutput.data());
        ASSERT_EQ(plainOutput, wideOutput) << "frame " << frame;
        ExpectSameState(plain, wide);
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace quelmora
