// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor_state.h"

#include <cmath>
#include <limits>

namespace quelmora {
namespace {

// Supplies the starting values of the suppressor: the tuning parameters, then every array and
// counter of the state. The parameter defaults leave the sizes alone, so the caller sets those
// before initialising the state, which allocates from them and finishes by picking the kernels.
// Initialising again discards all history of earlier frames.
constexpr float kPriorSnrWeight = 0.9f;
constexpr float kEpsilon = 0.001f;
constexpr float kSnrRampLow = 0.01f;
constexpr float kSnrRampHigh = 1.0f;

constexpr float kInitialAveragingFactor = 0.7f;
constexpr float kInitialGainSmoothing = 0.1f;
constexpr int32_t kInitialSpeechRun = 2;
constexpr float kInitialNoisePower = 0.005f;
constexpr float kInitialNoiseBias = 3.0f;
constexpr float kInitialPostSnrMean = 1.0e9f;
constexpr float kLowBandMargin = 0.5f;
constexpr float kHighBandPostSnrMargin = 1.5f;
constexpr float kHighBandPriorSnrLimit = 1.0f;

// Written to 15 digits, slightly below 2 pi.
constexpr double kHannTwoPi = 6.28318530717958;

template <typename T>
void Fill(std::vector<T>& array, size_t size, T firstToLast) {
  // Replaces the old contents as well as the size, so nothing survives from an earlier set-up.
  // Element 0 stays zero, as the loop starts at 1.
  array.assign(size, T{});
  for (size_t i = 1; i < size; ++i)
    array[i] = firstToLast;
}

}  // namespace

void InitSuppressorParams(SuppressorParams& params) {
  params.priorSnrWeight = kPriorSnrWeight;
  params.epsilon = kEpsilon;
  params.snrRampLow = kSnrRampLow;
  params.snrRampHigh = kSnrRampHigh;
}

std::vector<float> MakeHannWindow(int32_t length) {
  std::vector<float> window(static_cast<size_t>(length));
  // Dividing by length - 1 makes the window symmetric, with both ends at or very near zero. For a
  // length of 5, i = 2 gives half a turn, a cosine of about -1 and so a peak of about 1.
  const double last = double(length - 1);
  for (int32_t i = 0; i < length; ++i) {
    window[size_t(i)] = static_cast<float>(0.5 * (1.0 - std::cos(double(i) * kHannTwoPi / last)));
  }
  return window;
}

void InitSuppressorState(const SuppressorParams& params, SuppressorState& state) {
  const size_t n = static_cast<size_t>(params.fftSize);
  // One element more than the transform size, so that index n is valid in arrays used from 1.
  const size_t size = n + 1;
  Fill(state.spectrum, size, 0.0);
  Fill(state.smoothedPower, size, 0.0f);
  Fill(state.slowPower, size, 0.0f);
  Fill(state.averagedPower, size, 0.0f);
  Fill(state.fastPower, size, 0.0f);
  Fill(state.averagingFactor, size, kInitialAveragingFactor);
  Fill(state.gainSmoothing, size, kInitialGainSmoothing);
  Fill(state.speechRun, size, kInitialSpeechRun);
  Fill(state.noiseRun, size, 0);
  Fill(state.noisePower, size, kInitialNoisePower);
  Fill(state.noisePowerPrev, size, kInitialNoisePower);
  Fill(state.noisePowerPrev2, size, kInitialNoisePower);
  Fill(state.rawGain, size, 0.0f);
  Fill(state.gain, size, 0.0f);
  Fill(state.gainPrev, size, 0.0f);
  Fill(state.synthesisSpectrum, size, 0.0);
  Fill(state.cleanSpectrum, size, 0.0f);
  state.overlapBuffer.assign(size, 0);
  state.window = MakeHannWindow(params.windowLength);
  Fill(state.noiseBias, size, kInitialNoiseBias);
  Fill(state.postSnr, size, 0.0f);
  Fill(state.postSnrMean, size, kInitialPostSnrMean);
  Fill(state.priorSnr, size, 0.0f);
  Fill(state.priorSnrAvg, size, 0.0f);
  Fill(state.absenceProb, size, 0.0f);
  Fill(state.lowSnrRun, size, 0);
  Fill(state.postSnrMargin, size, kHighBandPostSnrMargin);
  Fill(state.priorSnrLimit, size, kHighBandPriorSnrLimit);
  // Lowers both limits for the lowest bins, and has to follow the two fills above, which would
  // overwrite it. With n = 256 the integer division gives 25, so bins 1 to 25 get 0.5 and the
  // others keep 1.5 and 1.0.
  for (size_t l = 1; l <= n / 10; ++l) {
    state.postSnrMargin[l] = kLowBandMargin;
    state.priorSnrLimit[l] = kLowBandMargin;
  }
  state.slowPowerSum = 0.0f;
  state.spectralChange = 0.0f;
  state.stationaryRun = 0;
  state.frameNumber = 0;
  state.removeNoise = 0;

  // Has one value per bin instead of one per packed slot, hence half the length of the other
  // arrays.
  Fill(state.periodogram, n / 2 + 1, 0.0f);
  state.fftPlan = RealFftPlan(static_cast<uint32_t>(n));
  // The pick also reads params.hopSize, which sizes no array here but must be set before this
  // call.
  UseSuppressorKernels(BestSuppressorIsa(), params, state);
}

void AdvanceFrameNumber(SuppressorState& state) {
  if (state.frameNumber < std::numeric_limits<int32_t>::max()) ++state.frameNumber;
}

}  // namespace quelmora
