// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/spectral_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelmora {
namespace {

// Single-precision 1/32000, slightly above it: 3.1250001e-05.
constexpr float kBandScale = 1.0f / 32000.0f;
constexpr double kLowBandEdge = 100.0;
constexpr double kMidBandEdge = 2200.0;
constexpr double kHighBandEdge = 16000.0;

constexpr double kSlowNewWeight = 0.2;
constexpr double kSlowOldWeight = 0.8;
constexpr double kFastNewWeight = 0.8;
constexpr double kFastOldWeight = 0.2;
constexpr int32_t kStartUpFrames = 5;
constexpr float kStartUpPostSnrMean = 10.0f;
// Keeps the spectral-change divisor positive when every slow power has decayed to zero.
constexpr float kSlowPowerSumFloor = std::numeric_limits<float>::min();

constexpr double kStationaryChange = 0.4;
constexpr int32_t kLowSnrRunForNoise = 5;
constexpr int32_t kStationaryRunForNoise = 15;
constexpr int32_t kSlowAdaptRuns = 5;
constexpr double kFastNoiseKeep = 0.95;
constexpr double kFastNoiseNew = 0.05;
constexpr double kSlowNoiseKeep = 0.99;
constexpr double kSlowNoiseNew = 0.01;
constexpr double kGainSmoothingMinimum = 0.4;
constexpr float kGainSmoothingFloor = 0.4f;
constexpr float kNoiseAveragingFactor = 0.7f;
constexpr double kBiasSnrStep = 0.5;
constexpr float kLowNoiseBias = 1.0f;
constexpr float kHighNoiseBias = 3.0f;
constexpr float kRestartPostSnrMean = 1.0f;
constexpr double kPostSnrMeanNew = 0.1;
constexpr double kPostSnrMeanKeep = 0.9;
constexpr float kSpeechPostSnrMean = 1.0e9f;
constexpr float kSpeechGainSmoothing = 0.9f;
constexpr float kSpeechAveragingFactor = 0.0f;
constexpr float kSpeechNoiseBias = 1.0f;
constexpr float kLowBinsSpeechNoiseBias = 10.0f;
constexpr int32_t kLowBiasBins = 5;
constexpr double kGainFloorTest = 0.01;
constexpr float kGainFloor = 0.01f;
// The float just above 0.01f (one ulp is 2^-30 there) is already above the double 0.01.
static_assert(double(kGainFloor) < kGainFloorTest &&
              kGainFloorTest < double(kGainFloor + 0x1p-30f));

// Float + float and float / small integer round the same whether done in float or in double
// and then stored, so the smoothing runs in float: the sum is still rounded after every addition.
inline void SmoothedMean(const float* source, float* destination, int32_t j, int32_t first,
                         int32_t last, int32_t m) {
  if (first < 1) first = 1;
  if (last > m) last = m;
  float sum = 0.0f;
  for (int32_t k = first; k <= last; ++k)
    sum += source[k];
  destination[j] = sum / float(last - first + 1);
}

// Bins from..to of a band whose taps j-reach..j+reach all lie in 1..m; tap by tap across the
// bins, so each bin still adds its taps in ascending order.
void SmoothedMeans(const float* __restrict source, float* __restrict destination, int32_t from,
                   int32_t to, int32_t reach) {
  const float count = float(2 * reach + 1);
  int32_t j = from;
#if defined(__SSE2__)
  // Four bins per register; lane by lane the same additions in the same order.
  const __m128 divisor = _mm_set1_ps(count);
  for (; j + 3 <= to; j += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int32_t k = -reach; k <= reach; ++k)
      sum = _mm_add_ps(sum, _mm_loadu_ps(source + j + k));
    _mm_storeu_ps(destination + j, _mm_div_ps(sum, divisor));
  }
#endif
  for (; j <= to; ++j) {
    float sum = 0.0f;
    for (int32_t k = -reach; k <= reach; ++k)
      sum += source[j + k];
    destination[j] = sum / count;
  }
}

// Bins first..last, each the mean of source bins j-below..j+above that lie in 1..m.
void SmoothBand(const float* source, float* destination, int32_t first, int32_t last, int32_t below,
                int32_t above, int32_t m) {
  if (below != above) {
    for (int32_t j = first; j <= last; ++j) {
      SmoothedMean(source, destination, j, j - below, j + above, m);
    }
    return;
  }
  const int32_t innerFirst = std::max(first, 1 + below);
  const int32_t innerLast = std::min(last, m - above);
  for (int32_t j = first; j <= last && j < innerFirst; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
  if (innerFirst <= innerLast) SmoothedMeans(source, destination, innerFirst, innerLast, below);
  for (int32_t j = std::max(first, innerLast + 1); j <= last; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
}

}  // namespace

void SaturatingIncrement(int32_t& count) {
  if (count < std::numeric_limits<int32_t>::max()) ++count;
}

void SmoothAcrossBins(const float* source, float* destination, int32_t n) {
  const double x = double(n) * double(kBandScale);
  const int32_t e1 = static_cast<int32_t>(x * kLowBandEdge);
  const int32_t e2 = static_cast<int32_t>(x * kMidBandEdge);
  const int32_t e3 = static_cast<int32_t>(x * kHighBandEdge);
  const int32_t m = n / 2;
  SmoothBand(source, destination, 1, e1, 0, 1, m);
  SmoothBand(source, destination, e1 + 1, e2, 2, 2, m);
  SmoothBand(source, destination, e2 + 1, e3, 4, 4, m);
}

void AnalyzeSpectrum(const int16_t* input, const SuppressorParams& params, SuppressorState& state) {
  const int32_t n = params.fftSize;
  const int32_t m = n / 2;
  const int32_t length = params.windowLength;
  double* spectrum = state.spectrum.data();
  const float* window = state.window.data();
  for (int32_t j = 0; j < length; ++j)
    spectrum[j + 1] = double(window[j]) * double(input[j]);
  for (int32_t j = length; j < n; ++j)
    spectrum[j + 1] = 0.0;
  state.fftPlan.Transform(spectrum, 1);

  float* periodogram = state.periodogram.data();
  for (int32_t l = 1; l <= m; ++l) {
    const double re = spectrum[2 * l - 1];
    const double im = spectrum[2 * l];
    periodogram[l] = static_cast<float>(re * re + im * im);
  }
  SmoothAcrossBins(periodogram, state.smoothedPower.data(), n);

  const float* smoothed = state.smoothedPower.data();
  float* slow = state.slowPower.data();
  float* averaged = state.averagedPower.data();
  float* fast = state.fastPower.data();
  const float* factor = state.averagingFactor.data();
  // The spectral-change sum rides along: only the start-up phase changes slowPower later on,
  // and it does not use the sum. Both float sums stay in bin order.
  float slowSum = 0.0f;
  float change = 0.0f;
  for (int32_t l = 1; l <= m; ++l) {
    const double power = smoothed[l];
    slow[l] = static_cast<float>(kSlowNewWeight * power + kSlowOldWeight * double(slow[l]));
    slowSum += slow[l];
    averaged[l] = static_cast<float>((1.0 - double(factor[l])) * power +
                                     double(factor[l]) * double(averaged[l]));
    fast[l] = static_cast<float>(kFastNewWeight * power + kFastOldWeight * double(fast[l]));
    change = static_cast<float>(double(change) + std::fabs(double(fast[l]) - double(slow[l])));
  }
  state.slowPowerSum = slowSum;

  for (int32_t j = 1; j <= n; ++j)
    state.synthesisSpectrum[j] = spectrum[j];

  float* noise = state.noisePower.data();
  const int32_t* speechRun = state.speechRun.data();
  const float* older = state.noisePowerPrev2.data();
  for (int32_t l = 1; l < m; ++l)
    noise[l] = speechRun[l] == 1 ? older[l] : noise[l];

  const int32_t frame = state.frameNumber;
  if (frame > kStartUpFrames) {
    const float divisor = slowSum > kSlowPowerSumFloor ? slowSum : kSlowPowerSumFloor;
    state.spectralChange = static_cast<float>(double(change) / double(divisor));
  } else {
    const double previous = double(frame - 1 > 1 ? frame - 1 : 1);
    for (int32_t l = 1; l <= m; ++l) {
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = kStartUpPostSnrMean;
      noise[l] =
          static_cast<float>((previous * double(noise[l]) + double(averaged[l])) / double(frame));
      slow[l] = noise[l];
    }
  }
}

void EstimateSnr(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double epsilon = params.epsilon;
  const double weight = params.priorSnrWeight;
  const double otherWeight = 1.0 - weight;
  const float* clean = state.cleanSpectrum.data();
  for (int32_t l = 1; l <= m; ++l) {
    const double divisor = double(state.noiseBias[l]) * double(state.noisePower[l]);
    state.postSnr[l] = static_cast<float>(double(state.averagedPower[l]) / divisor);
    double d = double(state.postSnr[l]) - 1.0;
    if (epsilon > d) d = epsilon;
    state.priorSnrAvg[l] =
        static_cast<float>((double(state.priorSnrAvg[l]) + double(state.priorSnr[l])) * 0.5);
    const double re = clean[2 * l - 1];
    const double im = clean[2 * l];
    state.priorSnr[l] =
        static_cast<float>(weight * (re * re + im * im) / divisor + otherWeight * d);
  }
}

void UpdateRunCounters(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  if (double(state.spectralChange) >= kStationaryChange) {
    state.stationaryRun = 0;
  } else {
    SaturatingIncrement(state.stationaryRun);
  }
  for (int32_t l = 1; l <= m; ++l) {
    if (state.priorSnr[l] >= state.priorSnrLimit[l]) {
      state.lowSnrRun[l] = 0;
    } else {
      SaturatingIncrement(state.lowSnrRun[l]);
    }
    if (!(double(state.postSnrMargin[l]) + double(state.postSnrMean[l]) >=
          double(state.postSnr[l]))) {
      state.lowSnrRun[l] = 0;
    }
  }
}

void UpdateNoiseEstimate(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const bool startUp = state.frameNumber <= kStartUpFrames;
  const bool stationary = state.stationaryRun > kStationaryRunForNoise;
  for (int32_t l = 1; l <= m; ++l) {
    state.noisePowerPrev2[l] = state.noisePowerPrev[l];
    state.noisePowerPrev[l] = state.noisePower[l];
    if ((!startUp && state.lowSnrRun[l] > kLowSnrRunForNoise) || stationary) {
      state.speechRun[l] = 0;
      const double noise = state.noisePower[l];
      const double averaged = state.averagedPower[l];
      float updated;
      if (state.noiseRun[l] >= kSlowAdaptRuns) {
        updated = static_cast<float>(kFastNoiseKeep * noise + kFastNoiseNew * averaged);
      } else {
        if (state.noiseRun[l] == 0) state.postSnrMean[l] = kRestartPostSnrMean;
        updated = static_cast<float>(kSlowNoiseKeep * noise + kSlowNoiseNew * averaged);
      }
      state.noisePower[l] = updated > kNoisePowerFloor ? updated : kNoisePowerFloor;
      const double smoothing = state.gainSmoothing[l];
      state.gain[l] = static_cast<float>((1.0 - smoothing) * double(state.gainPrev[l]) +
                                         smoothing * double(state.gain[l]));
      const double square = smoothing * smoothing;
      state.gainSmoothing[l] =
          square >= kGainSmoothingMinimum ? static_cast<float>(square) : kGainSmoothingFloor;
      state.averagingFactor[l] = kNoiseAveragingFactor;
      state.noiseBias[l] = double(state.postSnr[l]) - double(state.postSnrMean[l]) >= kBiasSnrStep
                               ? kLowNoiseBias
                               : kHighNoiseBias;
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = static_cast<float>(kPostSnrMeanNew * double(state.postSnr[l]) +
                                                kPostSnrMeanKeep * double(state.postSnrMean[l]));
    } else if (!startUp) {
      state.postSnrMean[l] = kSpeechPostSnrMean;
      SaturatingIncrement(state.speechRun[l]);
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

}  // namespace quelmora
