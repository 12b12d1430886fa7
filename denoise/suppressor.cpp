// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor.h"

#include "denoise/bin_smoothing.h"
#include "denoise/noise_tracking.h"
#include "denoise/signal_sizes.h"
#include "denoise/spectral_analysis.h"
#include "denoise/speech_presence.h"
#include "denoise/synthesis.h"

namespace quelmora {

// Turns one analysis window into hopSize output samples by running the stages in a fixed order,
// each leaving its results in the shared state. Set-up must come first, since it sizes the arrays.
// Frames then go through in order, because the overlap buffer carries samples into the next.
void SuppressFrame(SuppressorState& state, const SuppressorParams& params, const int16_t* input,
                   int16_t* output) {
  AnalyzeSpectrum(input, params, state);
  EstimateSnr(params, state);
  EstimateSpeechAbsence(params, state);
  ComputeGain(params, state);
  SmoothAcrossBins(state.rawGain.data(), state.gain.data(), params.fftSize,
                   state.kernels.smoothing);
  UpdateRunCounters(params, state);
  UpdateNoiseEstimate(params, state);
  ApplyGain(params, state, state.removeNoise);
  // Works in place: synthesisSpectrum holds a spectrum before this call and time samples after it,
  // so the gain has to be applied earlier and OverlapAdd has to follow.
  state.fftPlan.Transform(state.synthesisSpectrum.data(), -1);
  OverlapAdd(params, state, output);
}

void SuppressNextFrame(SuppressorState& state, const SuppressorParams& params, bool removeNoise,
                       const int16_t* input, int16_t* output) {
  state.removeNoise = removeNoise ? 1 : 0;
  AdvanceFrameNumber(state);
  SuppressFrame(state, params, input, output);
}

void SetUpSuppressor(SuppressorParams& params, SuppressorState& state) {
  params = SuppressorParams{};
  state = SuppressorState{};
  InitSuppressorParams(params);
  params.fftSize = kFftSize;
  params.windowLength = kAnalysisLength;
  params.hopSize = kFrameLength;
  // Needs the three sizes set above: they size the arrays and decide which wide kernels fit.
  InitSuppressorState(params, state);
  state.frameNumber = 0;
}

}  // namespace quelmora
