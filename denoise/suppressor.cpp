// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor.h"

#include <cmath>
#include <vector>

#include "denoise/spectral_analysis.h"
#include "denoise/speech_presence.h"
#include "denoise/synthesis.h"

namespace quelmora {
namespace {

constexpr int32_t kFftSize = 512;
constexpr int32_t kWindowLength = 400;
constexpr int32_t kHopSize = 160;

template <typename T>
bool AllFinite(const std::vector<T>& values, size_t first, size_t last) {
  for (size_t i = first; i <= last; ++i) {
    if (!std::isfinite(double(values[i]))) return false;
  }
  return true;
}

}  // namespace

void SuppressFrame(SuppressorState& state, const SuppressorParams& params, const int16_t* input,
                   int16_t* output) {
  AnalyzeSpectrum(input, params, state);
  EstimateSnr(params, state);
  EstimateSpeechAbsence(params, state);
  ComputeGain(params, state);
  SmoothAcrossBins(state.rawGain.data(), state.gain.data(), params.fftSize);
  UpdateRunCounters(params, state);
  UpdateNoiseEstimate(params, state);
  ApplyGain(params, state, state.removeNoise);
  state.fftPlan.Transform(state.synthesisSpectrum.data(), -1);
  OverlapAdd(params, state, output);
}

void SetUpSuppressor(SuppressorParams& params, SuppressorState& state) {
  params = SuppressorParams{};
  state = SuppressorState{};
  InitSuppressorParams(params);
  params.fftSize = kFftSize;
  params.windowLength = kWindowLength;
  params.hopSize = kHopSize;
  InitSuppressorState(params, state);
  state.frameNumber = 0;
}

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

}  // namespace quelmora
