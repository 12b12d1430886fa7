// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/noise_tracking.h"

#include <algorithm>
#include <limits>

#include "denoise/spectral_constants.h"

namespace quelmora {
namespace {

using namespace spectral;

// Tracks the noise power of bins 1..fftSize/2 from frame to frame, leaving index 0 alone. Run
// counters record how long the spectrum has been steady and how long each bin has had a low SNR;
// the estimate then reads them to choose between adapting a bin to noise and resetting it for
// speech. Both per-bin loops are reached through the kernel table in the state, and the plain
// versions stand here.
void UpdateLowSnrRuns(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  for (int32_t l = 1; l <= m; ++l) {
    if (state.priorSnr[l] >= state.priorSnrLimit[l]) {
      state.lowSnrRun[l] = 0;
    } else {
      SaturatingIncrement(state.lowSnrRun[l]);
    }
    // Runs after the count so that it can cancel it. The negated >= also resets the run when a
    // value is NaN.
    if (!(double(state.postSnrMargin[l]) + double(state.postSnrMean[l]) >=
          double(state.postSnr[l]))) {
      state.lowSnrRun[l] = 0;
    }
  }
}

// A bin is adapted, reset for speech or, during start-up without a stationary run, given only the
// history shift and the gain floor.
void UpdateNoiseEstimateBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const bool startUp = state.frameNumber <= kStartUpFrames;
  const bool stationary = state.stationaryRun > kStationaryRunForNoise;
  for (int32_t l = 1; l <= m; ++l) {
    // Oldest first: each copy must be taken before its source is overwritten.
    state.noisePowerPrev2[l] = state.noisePowerPrev[l];
    state.noisePowerPrev[l] = state.noisePower[l];
    if ((!startUp && state.lowSnrRun[l] > kLowSnrRunForNoise) || stationary) {
      state.speechRun[l] = 0;
      const double noise = state.noisePower[l];
      const double averaged = state.averagedPower[l];
      float updated;
      // noiseRun is tested before this frame is counted, so a run starting at 0 takes the slow
      // weights for its first kSlowAdaptRuns updates.
      if (state.noiseRun[l] >= kSlowAdaptRuns) {
        updated = static_cast<float>(kFastNoiseKeep * noise + kFastNoiseNew * averaged);
      } else {
        if (state.noiseRun[l] == 0) state.postSnrMean[l] = kRestartPostSnrMean;
        updated = static_cast<float>(kSlowNoiseKeep * noise + kSlowNoiseNew * averaged);
      }
      // A NaN fails the comparison and is replaced by the floor.
      state.noisePower[l] = updated > kNoisePowerFloor ? updated : kNoisePowerFloor;
      const double smoothing = state.gainSmoothing[l];
      state.gain[l] = static_cast<float>((1.0 - smoothing) * double(state.gainPrev[l]) +
                                         smoothing * double(state.gain[l]));
      const double square = smoothing * smoothing;
      // Squaring shrinks the new gain's weight each frame, 0.5 to 0.25 to 0.0625, until the
      // minimum stops it.
      state.gainSmoothing[l] =
          square >= kGainSmoothingMinimum ? static_cast<float>(square) : kGainSmoothingFloor;
      state.averagingFactor[l] = kNoiseAveragingFactor;
      // Uses the mean from before this frame's update below; moving that update up would change
      // the choice.
      state.noiseBias[l] = double(state.postSnr[l]) - double(state.postSnrMean[l]) >= kBiasSnrStep
                               ? kLowNoiseBias
                               : kHighNoiseBias;
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = static_cast<float>(kPostSnrMeanNew * double(state.postSnr[l]) +
                                                kPostSnrMeanKeep * double(state.postSnrMean[l]));
    } else if (!startUp) {
      state.postSnrMean[l] = kSpeechPostSnrMean;
      SaturatingIncrement(state.speechRun[l]);
      // A zero run makes the next noise frame restart postSnrMean.
      state.noiseRun[l] = 0;
      state.gainSmoothing[l] = kSpeechGainSmoothing;
      state.averagingFactor[l] = kSpeechAveragingFactor;
      state.noiseBias[l] = l <= kLowBiasBins ? kLowBinsSpeechNoiseBias : kSpeechNoiseBias;
    }
    // No float lies between 0.01f and the double 0.01, so "gain >= 0.01, else 0.01f" is
    // max(0.01f, gain), NaN included (it yields 0.01f).
    state.gain[l] = std::max(kGainFloor, state.gain[l]);
  }
}

}  // namespace

const NoiseTrackingKernels& PlainNoiseTrackingKernels() {
  static constexpr NoiseTrackingKernels plain = {UpdateLowSnrRuns, UpdateNoiseEstimateBins};
  return plain;
}

// Stopping at the largest value avoids signed overflow, which is undefined.
void SaturatingIncrement(int32_t& count) {
  if (count < std::numeric_limits<int32_t>::max()) ++count;
}

void UpdateRunCounters(const SuppressorParams& params, SuppressorState& state) {
  if (double(state.spectralChange) >= kStationaryChange) {
    state.stationaryRun = 0;
  } else {
    SaturatingIncrement(state.stationaryRun);
  }
  state.kernels.noiseTracking.updateLowSnrRuns(params, state);
}

// Decides on the counts UpdateRunCounters last left, so for the current frame's counts that must
// run first.
void UpdateNoiseEstimate(const SuppressorParams& params, SuppressorState& state) {
  state.kernels.noiseTracking.updateNoiseEstimate(params, state);
}

}  // namespace quelmora
