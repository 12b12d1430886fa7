// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/spectral_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "denoise/spectral_constants.h"

namespace quelmora {
namespace {

using namespace spectral;

// Turns one frame of samples into a packed spectrum, per-bin powers and SNRs, with the loops
// reached through a kernel table held in the state. AnalyzeSpectrum windows, transforms and
// smooths the frame, updates the running powers, then adjusts the noise estimate that EstimateSnr
// divides by. Arrays count from 1, and bin l owns spectrum slots 2l - 1 and 2l.
void WindowInput(const int16_t* input, const float* window, double* spectrum, int32_t length,
                 int32_t n) {
  for (int32_t j = 0; j < length; ++j)
    spectrum[j + 1] = double(window[j]) * double(input[j]);
  // The transform works in place, so these slots still hold the last spectrum until cleared.
  for (int32_t j = length; j < n; ++j)
    spectrum[j + 1] = 0.0;
}

// Bin 1 holds the packed DC and Nyquist values, so its power is the sum of both squares; bin 2, in
// slots 3 and 4, is frequency 1.
void Periodogram(const double* spectrum, float* periodogram, int32_t m) {
  for (int32_t l = 1; l <= m; ++l) {
    const double re = spectrum[2 * l - 1];
    const double im = spectrum[2 * l];
    periodogram[l] = static_cast<float>(re * re + im * im);
  }
}

// The spectral-change sum rides along: only the start-up phase changes slowPower later on, and
// it does not use the sum. Both float sums stay in bin order.
PowerSums UpdatePowers(const float* smoothed, const float* factor, float* slow, float* averaged,
                       float* fast, int32_t m) {
  PowerSums sums{0.0f, 0.0f};
  for (int32_t l = 1; l <= m; ++l) {
    const double power = smoothed[l];
    slow[l] = static_cast<float>(kSlowNewWeight * power + kSlowOldWeight * double(slow[l]));
    sums.slowSum += slow[l];
    averaged[l] = static_cast<float>((1.0 - double(factor[l])) * power +
                                     double(factor[l]) * double(averaged[l]));
    fast[l] = static_cast<float>(kFastNewWeight * power + kFastOldWeight * double(fast[l]));
    // Uses the new fast and slow values after their rounding to float, and rounds the sum again at
    // each bin.
    sums.change =
        static_cast<float>(double(sums.change) + std::fabs(double(fast[l]) - double(slow[l])));
  }
  return sums;
}

// A speech run of exactly 1 puts the older estimate back; longer runs and 0 keep the current one.
// Bin m is not visited.
void RestoreNoise(const int32_t* speechRun, const float* older, float* noise, int32_t m) {
  for (int32_t l = 1; l < m; ++l)
    noise[l] = speechRun[l] == 1 ? older[l] : noise[l];
}

void EstimateSnrBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double epsilon = params.epsilon;
  const double weight = params.priorSnrWeight;
  const double otherWeight = 1.0 - weight;
  const float* clean = state.cleanSpectrum.data();
  for (int32_t l = 1; l <= m; ++l) {
    const double divisor = double(state.noiseBias[l]) * double(state.noisePower[l]);
    state.postSnr[l] = static_cast<float>(double(state.averagedPower[l]) / divisor);
    double d = double(state.postSnr[l]) - 1.0;
    // Written so that a NaN d fails the comparison and stays NaN.
    if (epsilon > d) d = epsilon;
    // Must precede the priorSnr update below, because it averages in the value from the previous
    // call.
    state.priorSnrAvg[l] =
        static_cast<float>((double(state.priorSnrAvg[l]) + double(state.priorSnr[l])) * 0.5);
    const double re = clean[2 * l - 1];
    const double im = clean[2 * l];
    // With weight 0.98, a clean power of 4 times the divisor and postSnr 3, d is 2 and the result
    // 3.92 + 0.04 = 3.96.
    state.priorSnr[l] =
        static_cast<float>(weight * (re * re + im * im) / divisor + otherWeight * d);
  }
}

}  // namespace

const SpectralKernels& PlainSpectralKernels() {
  static constexpr SpectralKernels plain = {WindowInput, Periodogram, UpdatePowers, RestoreNoise,
                                            EstimateSnrBins};
  return plain;
}

void AnalyzeSpectrum(const int16_t* input, const SuppressorParams& params, SuppressorState& state) {
  const SpectralKernels& kernels = state.kernels.spectral;
  const int32_t n = params.fftSize;
  const int32_t m = n / 2;
  double* spectrum = state.spectrum.data();
  kernels.windowInput(input, state.window.data(), spectrum, params.windowLength, n);
  state.fftPlan.Transform(spectrum, 1);

  float* periodogram = state.periodogram.data();
  kernels.periodogram(spectrum, periodogram, m);
  SmoothAcrossBins(periodogram, state.smoothedPower.data(), n, state.kernels.smoothing);

  float* slow = state.slowPower.data();
  float* averaged = state.averagedPower.data();
  const PowerSums sums =
      kernels.updatePowers(state.smoothedPower.data(), state.averagingFactor.data(), slow, averaged,
                           state.fastPower.data(), m);
  state.slowPowerSum = sums.slowSum;

  std::copy(spectrum + 1, spectrum + n + 1, state.synthesisSpectrum.begin() + 1);

  float* noise = state.noisePower.data();
  kernels.restoreNoise(state.speechRun.data(), state.noisePowerPrev2.data(), noise, m);

  const int32_t frame = state.frameNumber;
  if (frame > kStartUpFrames) {
    // The floor bounds the division when the slow powers are near zero.
    const float divisor = sums.slowSum > kSlowPowerSumFloor ? sums.slowSum : kSlowPowerSumFloor;
    state.spectralChange = static_cast<float>(double(sums.change) / double(divisor));
  } else {
    // A running mean: frame 5 gives (4 * noise + averaged) / 5. frame is also the divisor, so it
    // has to count from 1.
    const double previous = double(frame - 1 > 1 ? frame - 1 : 1);
    for (int32_t l = 1; l <= m; ++l) {
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = kStartUpPostSnrMean;
      noise[l] =
          static_cast<float>((previous * double(noise[l]) + double(averaged[l])) / double(frame));
      // slowPowerSum keeps the sum taken before this overwrite.
      slow[l] = noise[l];
    }
  }
}

// Reads averagedPower and noisePower, so AnalyzeSpectrum has to run first for the same frame.
void EstimateSnr(const SuppressorParams& params, SuppressorState& state) {
  state.kernels.spectral.estimateSnr(params, state);
}

}  // namespace quelmora
